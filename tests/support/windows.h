// The windows of the programs under test as the system lists them, by one rule: a process's or
// this thread's top-level windows (hidden ones too, front to back) and a window's child windows
// at every level; what a test keeps of them (the visible ones, a class) is its own filter. And
// a window's class and text, asked of the window or, for a thread that may be stuck, read from
// what the system keeps.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ledg::test {

// The top-level windows of a process (0: this one).
std::vector<HWND> process_windows(DWORD pid = 0);
// The top-level windows of this thread.
std::vector<HWND> thread_windows();
// The child windows of a window, at every level.
std::vector<HWND> child_windows(HWND window);

// A window's class ("#32770": the system's message box).
std::wstring class_name(HWND window);
// A window's text as the window tells it (WM_GETTEXT: an edit box's whole text too); nothing
// when its thread does not answer within the wait.
std::optional<std::wstring> window_text_within(HWND window, std::chrono::milliseconds wait);
// The same, empty when the window does not answer within two seconds.
std::wstring window_text(HWND window);
// The caption as the system keeps it, asked of no thread: for a window whose thread may be
// stuck (an edit box's text is not kept there).
std::wstring kept_caption(HWND window);

}  // namespace ledg::test
