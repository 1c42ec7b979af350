/*
 * Turns WM_TIMER messages of a hidden window, one for each Timer, into on_timer calls. The
 * window's user data holds the Timer pointer, by which the static window_proc finds its object.
 * Changes of interval or state go through update, which restarts the system timer.
 */
#include "platform/gui/timer.h"

#include "platform/gui/application.h"
#include "platform/win/win32_error.h"

namespace ledg::gui {

namespace {

constexpr wchar_t kTimerClass[] = L"LedgTimer";

void register_timer_class(WNDPROC proc) {
    // The static registers the class once per process; if registration throws, it stays
    // uninitialised and the next Timer tries again.
    static const ATOM atom = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kTimerClass;
        const ATOM a = ::RegisterClassExW(&wc);
        if (!a) win::throw_last_error(L"RegisterClassEx LedgTimer");
        return a;
    }();
    (void)atom;
}

}  // namespace

Timer::Timer(Component* owner, unsigned interval_ms) : Component(owner), interval_(interval_ms) {
    register_timer_class(window_proc);
    // A message-only window carries the ticks.
    wnd_.reset(::CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr));
    if (!wnd_) win::throw_last_error(L"CreateWindowEx LedgTimer");
    ::SetWindowLongPtrW(wnd_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    update();
}

Timer::~Timer() {
    // wnd_ itself is destroyed only after this body, so the pointer is cleared while the window
    // still exists.
    if (wnd_) {
        ::KillTimer(wnd_.get(), 1);
        ::SetWindowLongPtrW(wnd_.get(), GWLP_USERDATA, 0);
    }
}

void Timer::set_interval(unsigned ms) {
    interval_ = ms;
    update();
}

void Timer::set_enabled(bool on) {
    enabled_ = on;
    update();
}

void Timer::update() {
    ::KillTimer(wnd_.get(), 1);
    if (enabled_ && interval_ > 0) ::SetTimer(wnd_.get(), 1, interval_, nullptr);
}

LRESULT CALLBACK Timer::window_proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
        auto* self = reinterpret_cast<Timer*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
        // KillTimer leaves WM_TIMER messages already posted in the queue, so a tick can arrive
        // after disabling.
        if (self && self->enabled_ && self->on_timer) {
            try {
                self->on_timer();
            } catch (...) {
                // An exception must not unwind through the system's message dispatch.
                Application::report_exception(std::current_exception());
            }
        }
        return 0;
    }
    return ::DefWindowProcW(wnd, msg, wp, lp);
}

}  // namespace ledg::gui
