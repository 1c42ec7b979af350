#include "support/dialog_closer.h"

#include <chrono>

namespace ledg::test {

// thread_ is declared last in the class, so the mutex, the flag and the lists are already built
// when run starts using them.
DialogCloser::DialogCloser(DWORD pid, std::vector<std::wstring> ignore)
    : pid_(pid ? pid : ::GetCurrentProcessId()),
      ignore_(std::move(ignore)),
      thread_([this] { run(); }) {}

DialogCloser::DialogCloser(HWND main_window)
    : pid_(::GetCurrentProcessId()), main_window_(main_window), thread_([this] { run(); }) {}

DialogCloser::~DialogCloser() {
    stop_ = true;
    thread_.join();
}

std::vector<std::wstring> DialogCloser::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::wstring DialogCloser::joined() const {
    std::wstring all;
    // messages() hands back a copy, so the lock is not held while the text is put together.
    for (const auto& m : messages()) all += m + L"\n";
    return all;
}

std::size_t DialogCloser::count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void DialogCloser::run() {
    while (!stop_) {
        for (HWND w : process_windows(pid_)) {
            if (!::IsWindowVisible(w) || !::IsWindowEnabled(w)) continue;
            if (w == main_window_ || answered_.count(w)) continue;
            // A window too busy to tell its caption (the main window while it copies) is
            // looked at again later.
            const auto caption = window_text_within(w, std::chrono::milliseconds(200));
            if (!caption) continue;
            bool skip = false;
            for (const auto& i : ignore_)
                if (caption->rfind(i, 0) == 0) skip = true;
            if (skip) continue;
            std::wstring text = *caption;
            for (HWND c : child_windows(w)) text += L"|" + window_text(c);
            {
                std::lock_guard lock(mutex_);
                messages_.push_back(text);
            }
            answered_.insert(w);
            if (class_name(w) == L"#32770")
                ::PostMessageW(w, WM_COMMAND, IDOK, 0);
            else
                ::PostMessageW(w, WM_KEYDOWN, VK_F10, 0);
        }
        // Windows that went away may come back with the same handle.
        for (auto it = answered_.begin(); it != answered_.end();)
            it = ::IsWindow(*it) && ::IsWindowVisible(*it) ? std::next(it) : answered_.erase(it);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace ledg::test
