/*
 * Lists windows by having the system's enumeration append each handle to a vector passed through
 * the LPARAM, then narrows the top-level ones by process and thread id. Text is read in two ways:
 * window_text_within asks the window's own thread by message with a time limit, and window_text
 * turns a missing answer into an empty string, while kept_caption sends no message. Nothing is
 * remembered between calls, so a window may be gone by the time its handle is used.
 */
#include "support/windows.h"

#include <iterator>

namespace ledg::test {

namespace {

// A window procedure's calling convention (stdcall on 32-bit): a plain function, not a lambda.
BOOL CALLBACK collect(HWND w, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
    // FALSE would end the enumeration at this window.
    return TRUE;
}

// The top-level windows whose thread and process are these (0: any thread).
std::vector<HWND> top_windows(DWORD pid, DWORD thread) {
    std::vector<HWND> all;
    ::EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
    std::vector<HWND> windows;
    for (HWND w : all) {
        DWORD owner = 0;
        const DWORD of_thread = ::GetWindowThreadProcessId(w, &owner);
        if (owner == pid && (thread == 0 || of_thread == thread)) windows.push_back(w);
    }
    return windows;
}

}  // namespace

std::vector<HWND> process_windows(DWORD pid) {
    // Only thread 0 is a wildcard in top_windows, so pid 0 has to become a real id first.
    return top_windows(pid ? pid : ::GetCurrentProcessId(), 0);
}

std::vector<HWND> thread_windows() {
    return top_windows(::GetCurrentProcessId(), ::GetCurrentThreadId());
}

std::vector<HWND> child_windows(HWND window) {
    std::vector<HWND> children;
    ::EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&children));
    return children;
}

std::wstring class_name(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

std::optional<std::wstring> window_text_within(HWND window, std::chrono::milliseconds wait) {
    const auto ask = [&](UINT msg, WPARAM wp, LPARAM lp) -> std::optional<DWORD_PTR> {
        DWORD_PTR result = 0;
        // The wait holds for each message, so the two together may take twice as long.
        if (!::SendMessageTimeoutW(window, msg, wp, lp, SMTO_ABORTIFHUNG,
                                   static_cast<UINT>(wait.count()), &result))
            return std::nullopt;
        return result;
    };
    const auto length = ask(WM_GETTEXTLENGTH, 0, 0);
    if (!length) return std::nullopt;
    // WM_GETTEXT counts the terminating null in the size it is given.
    std::wstring text(*length + 1, L'\0');
    const auto got = ask(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (!got) return std::nullopt;
    // The text may change between the two messages: with a length of 5 the buffer is 6, an answer
    // of 3 leaves 3 characters, and 6 or more leaves 5.
    text.resize(*got < text.size() ? *got : text.size() - 1);
    return text;
}

std::wstring window_text(HWND window) {
    return window_text_within(window, std::chrono::seconds(2)).value_or(L"");
}

std::wstring kept_caption(HWND window) {
    wchar_t text[512] = {};
    ::InternalGetWindowText(window, text, static_cast<int>(std::size(text)));
    return text;
}

}  // namespace ledg::test
