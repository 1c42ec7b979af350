// The application object: title, main form, the message loop with shortcut routing, the
// screen-wide cursor and the catch-all that hands an escaped exception to the program's error
// handler (the error report).
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/gui/component.h"
#include "platform/gui/types.h"

namespace ledg::gui {

class Form;

// The answer the log is told for an error that ended the program: the error report's Close,
// which an unattended run answers by itself.
inline constexpr wchar_t kReportClosed[] = L"Bezárás";

class Application : public Component {
  public:
    // The program makes one, before any form; it is the owner of every form.
    Application();
    ~Application() override;

    // The application of this process, or nullptr before it exists.
    static Application* current();
    // The catch-all of every window procedure, timer and loop: reports the exception
    // through the current application (a plain message box when there is none). When the
    // report itself fails (its window cannot be made), the error's own words are shown in a
    // plain message box all the same (unattended: none), and both reach the log.
    static void report_exception(std::exception_ptr error) noexcept;

    const std::wstring& title() const { return title_; }
    void set_title(const std::wstring& title);

    // The first form created becomes the main form; closing it ends the program.
    Form* main_form() const { return main_form_; }
    void form_created(Form& form);
    void form_destroyed(Form& form);

    // Shows the main form and runs the message loop until the program is terminated.
    void run();
    // Dispatches every message that is waiting, then returns.
    void process_messages();
    // Waits for one message and dispatches it; false once the program is terminating.
    bool handle_message();
    // Asks the program to end when control returns to the message loop.
    void terminate();
    bool terminated() const { return terminated_; }
    // Ends the program from the error report (the exit code tells the scripts).
    void terminate_from_error_report() {
        ended_from_error_report_ = true;
        terminate();
    }
    bool ended_from_error_report() const { return ended_from_error_report_; }
    // The last error reported (to the error report, a plain message or, unattended, the log).
    std::exception_ptr last_reported_error() const { return last_reported_; }

    Cursor screen_cursor() const { return screen_cursor_; }
    void set_screen_cursor(Cursor cursor);

    // The error handler: the program sets the error report here. An error raised while the
    // handler runs, and every error when none is set, is shown in a plain message box. An
    // unattended run calls no handler: every error is answered with closing the program.
    std::function<void(std::exception_ptr)> on_exception;

    // Unattended runs: no message waits for a person; each is answered at once with its
    // default (ask_operator), and an error report with closing the program.
    bool unattended() const { return unattended_; }
    void set_unattended(bool unattended) { unattended_ = unattended; }
    // The run's log, for the failures that the application goes on past (an error report
    // that could not be shown).
    FailureLog log;
    // Told of every message shown to the operator (the error report too), with the answer.
    std::function<void(const std::wstring& text, const std::wstring& answer)> on_message;
    void message_answered(const std::wstring& text, const std::wstring& answer) const {
        if (on_message) on_message(text, answer);
    }

    // The process's exit code, set by the program before it ends.
    int exit_code() const { return exit_code_; }
    void set_exit_code(int code) { exit_code_ = code; }

  private:
    void dispatch(MSG& msg);
    bool route_shortcut(const MSG& msg);
    void show_exception(std::exception_ptr error);
    void report_plainly(std::exception_ptr error, std::exception_ptr failure) noexcept;
    // The error in a plain message box and its answer in the log; nobody at the screen: no box,
    // and the program ends as the report's Close would end it.
    void show_plainly(const std::wstring& text);

    std::wstring title_;
    Form* main_form_ = nullptr;
    bool terminated_ = false;
    Cursor screen_cursor_ = Cursor::Default;
    int exit_code_ = 0;
    int reporting_ = 0;
    bool ended_from_error_report_ = false;
    bool unattended_ = false;
    std::exception_ptr last_reported_;
};

// Every message to the operator is answered here, by one rule: show puts it on the screen and
// returns the operator's answer; when nobody waits at the screen (Application::unattended), the
// message's default answers at once instead and nothing is shown. Either way the application's
// on_message is told the text and the answer's name.
int ask_operator(const std::wstring& text, int default_answer, const std::function<int()>& show,
                 const std::function<std::wstring(int answer)>& answer_name);

// Lets the application dispatch its pending window messages (waits keep the window live).
void process_messages();
// The screen-wide mouse cursor (hourglass during long work).
void set_screen_cursor(Cursor cursor);
// Shows the cursor that a window asks for now, without waiting for the mouse to move.
void refresh_cursor();

}  // namespace ledg::gui
