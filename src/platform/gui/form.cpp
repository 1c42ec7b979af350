/*
 * Runs top-level windows, plain and modal. For a plain form, close() asks on_close_query, hides
 * the window and, for the main form, ends the application. For a modal form it only records
 * mrCancel; the loop in show_modal() sees any result other than mrNone and asks the question
 * through close_modal(). active_control_ remembers the focus while the form is inactive, and both
 * show() and WM_ACTIVATE give it back.
 */
#include "platform/gui/form.h"

#include <vector>

#include "platform/gui/application.h"

namespace ledg::gui {

namespace {

// The form's frame: fixed size, dialog border, title bar with the system menu.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

// Returns TRUE to keep the enumeration going. Windows that are already disabled are left out, so a
// nested modal form does not enable what an outer one disabled.
BOOL CALLBACK collect_enabled_window(HWND w, LPARAM lp) {
    auto& list = *reinterpret_cast<std::vector<HWND>*>(lp);
    if (::IsWindowVisible(w) && ::IsWindowEnabled(w)) list.push_back(w);
    return TRUE;
}

}  // namespace

Form::Form(Component* owner) : Control(owner, nullptr) {
    set_color(button_face_color());
    create_window(control_class(), kFormStyle, kFormExStyle);
    if (Application* app = Application::current()) {
        ::SetWindowTextW(handle(), app->title().c_str());
        // Only forms of the application take part in the choice of the main form.
        if (owner == app) app->form_created(*this);
    }
}

Form::~Form() {
    if (Application* app = Application::current()) app->form_destroyed(*this);
}

void Form::set_client_size(int width, int height) {
    RECT r{0, 0, width, height};
    ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrW(handle(), GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(handle(), GWL_EXSTYLE)));
    // The adjusted rectangle starts at negative coordinates because of the frame, so the outer
    // size is the difference of its edges.
    set_bounds(left(), top(), r.right - r.left, r.bottom - r.top);
}

void Form::center_on_screen() {
    const int sw = ::GetSystemMetrics(SM_CXSCREEN);
    const int sh = ::GetSystemMetrics(SM_CYSCREEN);
    set_bounds((sw - width()) / 2, (sh - height()) / 2, width(), height());
}

void Form::show() {
    if (position_ == FormPosition::ScreenCenter) center_on_screen();
    ::ShowWindow(handle(), SW_SHOW);
    ::SetForegroundWindow(handle());
    Control* focus = active_control_;
    if (!focus) {
        // Without a starting control the search yields the first tab stop.
        HWND first = ::GetNextDlgTabItem(handle(), nullptr, FALSE);
        focus = Control::from_handle(first);
    }
    if (focus && focus->can_focus()) ::SetFocus(focus->handle());
    ::UpdateWindow(handle());
    // Raised last, when the window is visible and painted; a handler may already set the modal
    // result.
    if (on_show) on_show();
}

void Form::hide() { ::ShowWindow(handle(), SW_HIDE); }

bool Form::close_query() {
    bool can_close = true;
    if (on_close_query) on_close_query(can_close);
    return can_close;
}

void Form::close() {
    if (modal_) {
        modal_result_ = mrCancel;
        return;
    }
    if (!close_query()) return;
    hide();
    Application* app = Application::current();
    if (app && app->main_form() == this) app->terminate();
}

// A refusal resets the result to mrNone, so that the modal loop goes on and a later result is
// noticed.
bool Form::close_modal() {
    if (close_query()) return true;
    modal_result_ = mrNone;
    return false;
}

int Form::show_modal() {
    Application* app = Application::current();
    // Every other window of the program waits for this one.
    std::vector<HWND> disabled;
    ::EnumThreadWindows(::GetCurrentThreadId(), collect_enabled_window,
                        reinterpret_cast<LPARAM>(&disabled));
    std::erase(disabled, handle());
    HWND previous_focus = ::GetFocus();
    for (HWND w : disabled) ::EnableWindow(w, FALSE);
    // Restores on every way out, exceptions included. The other windows are enabled before the
    // form is hidden, because Windows would otherwise find none of them fit for activation and
    // could bring another program to the front.
    struct Restore {
        std::vector<HWND>& windows;
        HWND focus;
        Form& form;
        ~Restore() {
            for (HWND w : windows)
                if (::IsWindow(w)) ::EnableWindow(w, TRUE);
            form.hide();
            form.modal_ = false;
            if (focus && ::IsWindow(focus)) ::SetFocus(focus);
        }
    } restore{disabled, previous_focus, *this};

    // Both are set before show(), so that close() or a result from on_show already counts for this
    // run.
    modal_ = true;
    modal_result_ = mrNone;
    show();
    while (true) {
        if (modal_result_ != mrNone && close_modal()) break;
        // Once the application has terminated, a refused close no longer holds the loop:
        // close_modal() left mrNone, which becomes mrCancel here. Without an application there are
        // no messages to handle, so the loop ends at once.
        if (!app || app->terminated()) {
            if (modal_result_ == mrNone) modal_result_ = mrCancel;
            break;
        }
        if (!app->handle_message()) {
            if (modal_result_ == mrNone) modal_result_ = mrCancel;
            break;
        }
    }
    return modal_result_;
}

void Form::set_cursor(Cursor cursor) {
    cursor_ = cursor;
    refresh_cursor();
}

void Form::scale_by(int multiplier, int divisor) {
    // Only the client area is scaled; set_client_size() adds the unscaled frame at the end. At
    // 120/96 a client width of 400 becomes 500. The form's position stays as it is, unlike that of
    // its children.
    const int cw = ::MulDiv(client_width(), multiplier, divisor);
    const int ch = ::MulDiv(client_height(), multiplier, divisor);
    Font f = font();
    f.height = ::MulDiv(f.height, multiplier, divisor);
    set_font(f);
    for (Control* c : controls()) c->scale_by(multiplier, divisor);
    set_client_size(cw, ch);
}

LRESULT Form::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CLOSE:
            close();
            return 0;
        case WM_COMMAND:
            // Enter from the dialog manager presses the focused button; Esc is left to the
            // form's menu shortcuts.
            if (lp == 0 || Control::from_handle(reinterpret_cast<HWND>(lp)) == nullptr) {
                if (LOWORD(wp) == IDOK)
                    if (Control* c = Control::from_handle(::GetFocus())) c->press();
                // Only notifications from a known control go on to Control::handle_message.
                return 0;
            }
            break;
        case WM_ACTIVATE:
            // On deactivation the focus is noted only if it lies within this form.
            if (LOWORD(wp) == WA_INACTIVE) {
                if (Control* c = Control::from_handle(::GetFocus()); c && c->form() == this)
                    active_control_ = c;
            } else if (active_control_ && active_control_->can_focus()) {
                ::SetFocus(active_control_->handle());
                // Skips the default handling, which would move the focus to the form's own window.
                return 0;
            }
            break;
        // Reports no default push button, so Enter arrives as IDOK in the WM_COMMAND case.
        case DM_GETDEFID:
            return 0;
        default:
            break;
    }
    return Control::handle_message(msg, wp, lp);
}

}  // namespace ledg::gui
