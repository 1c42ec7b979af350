#include "platform/gui/application.h"

#include <cstring>
#include <stdexcept>

#include "platform/error_text.h"
#include "platform/failure.h"
#include "platform/gui/control.h"
#include "platform/gui/form.h"
#include "platform/gui/popup_menu.h"

namespace ledg::gui {

namespace {
// The application of the process: set by its constructor, cleared by its destructor.
Application* g_application = nullptr;

// The plain message box's text: report_text, its lines as the message box breaks them.
std::wstring plain_message(const std::wstring& report) {
    std::wstring text = report;
    for (auto& c : text)
        if (c == L'\r') c = L'\n';
    return text;
}

// The last resort when not even the error's words could be put together (no memory left): its
// what() as it stands, converted in a buffer of its own.
void show_what(std::exception_ptr error, const wchar_t* caption) noexcept {
    wchar_t text[1024] = L"Váratlan hiba történt.";
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const char* what = e.what();
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, what,
                                            static_cast<int>(::strnlen(what, 1000)), text, 1023);
        if (n > 0) text[n] = L'\0';
    } catch (...) {
    }
    ::MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR);
}
}  // namespace

Application::Application() : Component(nullptr) {
    if (g_application) throw std::logic_error("Only one application object may exist");
    g_application = this;
}

Application::~Application() {
    // Forms go first, while the application that they report to still exists.
    while (component_count() > 0) free_component(component(component_count() - 1));
    g_application = nullptr;
}

Application* Application::current() { return g_application; }

void Application::report_exception(std::exception_ptr error) noexcept {
    try {
        if (g_application) {
            g_application->show_exception(error);
            return;
        }
        ::MessageBoxW(nullptr, plain_message(report_text(error)).c_str(), L"Hiba",
                      MB_OK | MB_ICONERROR);
    } catch (...) {
        if (g_application)
            g_application->report_plainly(error, std::current_exception());
        else
            show_what(error, L"Hiba");
    }
}

void Application::report_plainly(std::exception_ptr error, std::exception_ptr failure) noexcept {
    went_on_past(log, L"a hibajelentés megjelenítése", failure);
    try {
        show_plainly(report_text(error));
    } catch (...) {
        went_on_past(log, L"a hiba szövegének naplózása");
        if (unattended_)
            terminate_from_error_report();
        else
            show_what(error, title_.c_str());
    }
}

void Application::show_exception(std::exception_ptr error) {
    last_reported_ = error;
    const std::wstring text = report_text(error);
    // An error while the handler reports another one is shown plainly instead of stacking
    // reports; so is every error when the program has set no handler. Unattended, no handler
    // runs.
    if (!unattended_ && on_exception && reporting_ == 0) {
        ++reporting_;
        struct Leave {
            int& n;
            ~Leave() { --n; }
        } leave{reporting_};
        on_exception(error);
        return;
    }
    show_plainly(text);
}

void Application::show_plainly(const std::wstring& text) {
    if (unattended_)
        terminate_from_error_report();
    else
        ::MessageBoxW(nullptr, plain_message(text).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
    message_answered(text, unattended_ ? kReportClosed : L"OK");
}

void Application::set_title(const std::wstring& title) { title_ = title; }

void Application::form_created(Form& form) {
    if (!main_form_) main_form_ = &form;
}

void Application::form_destroyed(Form& form) {
    // Once this is null, the next form created takes over as the main form.
    if (main_form_ == &form) main_form_ = nullptr;
}

void Application::run() {
    if (main_form_) {
        try {
            main_form_->show();
        } catch (...) {
            report_exception(std::current_exception());
        }
    }
    while (!terminated_ && handle_message()) {
    }
}

bool Application::handle_message() {
    MSG msg;
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT and -1 for a failure; in both cases msg holds nothing to
    // dispatch.
    if (got == 0 || got == -1) {
        terminated_ = true;
        return false;
    }
    dispatch(msg);
    return !terminated_;
}

void Application::process_messages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            terminated_ = true;
            // Leave it for the loop that owns the program's end.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        dispatch(msg);
    }
}

void Application::terminate() {
    // A repeated call posts no second WM_QUIT. The exit code is read now, so a later set_exit_code
    // does not change the posted value.
    if (!terminated_) ::PostQuitMessage(exit_code_);
    terminated_ = true;
}

void Application::set_screen_cursor(Cursor cursor) {
    // The cursor shown already is the one asked for: a wait that asks for the hourglass again
    // and again does not ask the window under the mouse each time.
    if (cursor == screen_cursor_) return;
    screen_cursor_ = cursor;
    refresh_cursor();
}

void Application::dispatch(MSG& msg) {
    try {
        // Menu shortcuts come before the dialog keys and the focused control, which never see a
        // key that a menu took.
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && route_shortcut(msg))
            return;
        HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
        // A message that IsDialogMessageW takes, such as Tab, is already fully processed and must
        // not be dispatched again.
        if (root && Control::from_handle(root) && ::IsDialogMessageW(root, &msg)) return;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    } catch (...) {
        report_exception(std::current_exception());
    }
}

bool Application::route_shortcut(const MSG& msg) {
    ShortCut sc = static_cast<ShortCut>(msg.wParam) & 0xFFu;
    if (::GetKeyState(VK_SHIFT) < 0) sc |= kShift;
    if (::GetKeyState(VK_CONTROL) < 0) sc |= kCtrl;
    // Alt: the key state, or the context bit of a system key message (also when it was posted).
    if (::GetKeyState(VK_MENU) < 0 || (msg.message == WM_SYSKEYDOWN && (msg.lParam & (1 << 29))))
        sc |= kAlt;
    Control* c = nullptr;
    for (HWND w = msg.hwnd; w && !c; w = ::GetParent(w)) c = Control::from_handle(w);
    for (; c; c = c->parent())
        if (PopupMenu* menu = c->popup_menu(); menu && menu->run_shortcut(sc)) return true;
    return false;
}

int ask_operator(const std::wstring& text, int default_answer, const std::function<int()>& show,
                 const std::function<std::wstring(int answer)>& answer_name) {
    const Application* app = Application::current();
    const int answer = app && app->unattended() ? default_answer : show();
    if (app) app->message_answered(text, answer_name(answer));
    return answer;
}

void process_messages() {
    if (Application* app = Application::current()) {
        app->process_messages();
        return;
    }
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void set_screen_cursor(Cursor cursor) {
    if (Application* app = Application::current())
        app->set_screen_cursor(cursor);
    else
        ::SetCursor(::LoadCursorW(nullptr, cursor == Cursor::HourGlass ? IDC_WAIT : IDC_ARROW));
}

void refresh_cursor() {
    POINT pt;
    if (!::GetCursorPos(&pt)) return;
    HWND w = ::WindowFromPoint(pt);
    // A window that has no Control is left with the cursor it shows.
    if (w && Control::from_handle(w)) {
        // The window answers with the cursor it wants; the arrow when it wants none.
        if (!::SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)))
            ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
}

}  // namespace ledg::gui
