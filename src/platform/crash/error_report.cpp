#include "platform/crash/error_report.h"

#include <memory>

#include "platform/error_text.h"
#include "platform/gui/application.h"
#include "platform/gui/button.h"
#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/label.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"

namespace ledg::crash {

namespace {

// The report's choices: its buttons, and the answer that the log is told.
constexpr struct {
    const wchar_t* name;
    const wchar_t* caption;
    const wchar_t* answer;
    ReportChoice choice;
} kChoices[] = {{L"BtnContinue", L"&Folytatás", L"Folytatás", ReportChoice::Continue},
                {L"BtnRestart", L"Ú&jraindítás", L"Újraindítás", ReportChoice::Restart},
                {L"BtnClose", L"&Bezárás", gui::kReportClosed, ReportChoice::Close}};

const wchar_t* answer_of(ReportChoice choice) {
    for (const auto& c : kChoices)
        if (c.choice == choice) return c.answer;
    return L"-";
}

// What failed in the operator's words first; the details below are for support.
std::wstring details_text(std::exception_ptr error) {
    std::wstring text = operator_text(error);
    for (std::size_t at = 0; (at = text.find(L'\r', at)) != std::wstring::npos; at += 2)
        text.insert(at + 1, L"\n");
    return text + L"\r\n\r\nRészletek:\r\nHiba osztálya: " + error_class(error) + L"\r\n\r\n" +
           error_message(error);
}

// The error window: what failed in the operator's words, then the class and the message, in a
// read-only box; three choices.
class ReportForm : public gui::Form {
  public:
    ReportForm(gui::Component* owner, const std::wstring& title, std::exception_ptr error)
        : gui::Form(owner) {
        set_name(L"ErrorReport");
        set_caption(title.empty() ? L"Hiba" : title + L" - hiba");
        set_client_size(460, 250);
        auto& info = create<gui::Label>(this);
        info.set_name(L"LblInfo");
        info.set_text(L"A program futása közben hiba történt:");
        info.set_bounds(12, 12, 0, 0);
        info.adjust_size();
        auto& details =
            create<gui::Memo>(this, gui::MemoOptions{true, true, gui::ScrollBars::Vertical});
        details.set_name(L"MemoDetails");
        details.set_bounds(12, 34, 436, 160);
        details.set_text(details_text(error));
        add_choices();
        center_on_screen();
    }
    ReportChoice choice() const { return choice_; }

  private:
    void add_choices() {
        int x = 12;
        for (const auto& c : kChoices) {
            auto& button = create<gui::Button>(this);
            button.set_name(c.name);
            button.set_text(c.caption);
            button.set_bounds(x, 206, 140, 30);
            const ReportChoice choice = c.choice;
            button.on_click = [this, choice] {
                choice_ = choice;
                set_modal_result(gui::mrOk);
            };
            if (choice == ReportChoice::Continue) set_active_control(&button);
            x += 148;
        }
    }

    // Stays Continue when the window closes without one of the buttons.
    ReportChoice choice_ = ReportChoice::Continue;
};

void restart_program() {
    std::wstring command_line = ::GetCommandLineW();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &si, &pi))
        win::throw_last_error(L"CreateProcess");
    const win::UniqueKernelHandle thread(pi.hThread), process(pi.hProcess);
}

// Shows the report modally and carries out the choice: Continue returns, Restart starts the
// program again with the same command line and ends this one, Close ends the program.
ReportChoice show_error_report(std::exception_ptr error, gui::Application& app) {
    auto form = std::make_unique<ReportForm>(nullptr, app.title(), error);
    form->show_modal();
    const ReportChoice choice = form->choice();
    form.reset();
    // The start comes before the end of this process: if it fails, the exception leaves here
    // without reaching the termination call.
    if (choice == ReportChoice::Restart) restart_program();
    if (choice != ReportChoice::Continue) app.terminate_from_error_report();
    return choice;
}

}  // namespace

void report_error(gui::Application& app, std::exception_ptr error) {
    const std::wstring text = report_text(error);
    const ReportChoice choice = show_error_report(error, app);
    app.message_answered(text, answer_of(choice));
}

}  // namespace ledg::crash
