// Answers the message windows of a process from a second thread, as an operator would:
// notes each window's texts and presses its OK (Enter on the system's message box, F10 on
// the program's message window).
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/windows.h"

namespace ledg::test {

class DialogCloser {
  public:
    // pid 0: this process. Windows whose caption is in ignore are left alone (main windows).
    explicit DialogCloser(DWORD pid = 0,
                          std::vector<std::wstring> ignore = {L"Ledgora+ verzió frissítés"});
    // This process's windows but main_window, whatever its caption says (the index check
    // writes the table's name there).
    explicit DialogCloser(HWND main_window);
    ~DialogCloser();
    DialogCloser(const DialogCloser&) = delete;
    DialogCloser& operator=(const DialogCloser&) = delete;

    // The texts of every window answered so far: caption, then the texts of its children.
    std::vector<std::wstring> messages() const;
    // All of a message's texts joined with "|" (for simple contains-checks).
    std::wstring joined() const;
    std::size_t count() const;

  private:
    void run();
    DWORD pid_;
    std::vector<std::wstring> ignore_;
    HWND main_window_ = nullptr;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::wstring> messages_;
    std::set<HWND> answered_;
    std::thread thread_;
};

}  // namespace ledg::test
