/*
 * Polls the top-level windows of one process about every 50 ms on a thread of its own, which
 * starts in the constructor and ends in the destructor. Each new window has its texts recorded
 * before its answer is posted, so a message can be read even after its window is gone. The worker
 * shares messages_ with the reading methods under mutex_, while answered_ belongs to the worker
 * alone and needs no lock.
 */
#include "support/dialog_closer.h"

#include <chrono>

namespace ledg::test {

std::wstring window_text(HWND wnd) {
    wchar_t buf[4096] = {};
    DWORD_PTR got = 0;
    // Unlike GetWindowText, a sent WM_GETTEXT also fetches the text of controls in another
    // process. The timeout keeps a hung window from blocking the caller: it yields an empty text.
    if (!::SendMessageTimeoutW(wnd, WM_GETTEXT, std::size(buf), reinterpret_cast<LPARAM>(buf),
                               SMTO_ABORTIFHUNG, 2000, &got))
        return {};
    return buf;
}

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
    struct Ctx {
        DialogCloser* self;
        std::vector<HWND> found;
    };
    while (!stop_) {
        Ctx ctx{this, {}};
        ::EnumWindows(
            [](HWND w, LPARAM lp) CALLBACK -> BOOL {
                auto& c = *reinterpret_cast<Ctx*>(lp);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(w, &pid);
                // An owner window disabled by its modal dialog is passed over until that dialog
                // has closed.
                if (pid == c.self->pid_ && ::IsWindowVisible(w) && ::IsWindowEnabled(w))
                    c.found.push_back(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&ctx));
        for (HWND w : ctx.found) {
            if (w == main_window_ || answered_.count(w)) continue;
            // A window too busy to tell its caption (the main window while it copies) is
            // looked at again later.
            wchar_t buf[512] = {};
            DWORD_PTR got = 0;
            if (!::SendMessageTimeoutW(w, WM_GETTEXT, std::size(buf), reinterpret_cast<LPARAM>(buf),
                                       SMTO_ABORTIFHUNG, 200, &got))
                continue;
            const std::wstring caption = buf;
            bool skip = false;
            // Only the start of the caption has to match, so an entry "Ledg" would also skip
            // "Ledgora+ 2".
            for (const auto& i : ignore_)
                if (caption.rfind(i, 0) == 0) skip = true;
            if (skip) continue;
            wchar_t cls[64] = {};
            ::GetClassNameW(w, cls, 64);
            std::wstring text = caption;
            std::vector<HWND> children;
            ::EnumChildWindows(
                w,
                [](HWND c, LPARAM lp) CALLBACK -> BOOL {
                    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(c);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&children));
            for (HWND c : children) text += L"|" + window_text(c);
            {
                std::lock_guard lock(mutex_);
                messages_.push_back(text);
            }
            // A window may stay visible for several rounds after its answer; being listed here
            // keeps it from being recorded and answered twice.
            answered_.insert(w);
            if (std::wstring(cls) == L"#32770")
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
