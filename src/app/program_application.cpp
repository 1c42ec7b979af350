#include "app/program_application.h"

#include "app/update_log.h"
#include "platform/crash/error_report.h"
#include "platform/error_text.h"
#include "platform/gui/screen.h"

namespace ledg::app {

std::unique_ptr<gui::Application> make_application(const CommandLine& command,
                                                   const UpdateLog& log) {
    // Before the application and its first form: the windows are laid out by it.
    gui::compute_screen_scale();
    auto app = std::make_unique<gui::Application>();
    app->set_title(L"Ledgora frissítés");
    app->set_unattended(command.unattended);
    app->log = [&log](const std::wstring& line) { log.write(line); };
    app->on_message = [&log](const std::wstring& text, const std::wstring& answer) {
        log.write(L"üzenet: " + text + L" — válasz: " + answer);
    };
    // An error that leaves an event handler goes to the error report (unattended: to the log).
    gui::Application& reporting = *app;
    app->on_exception = [&reporting](std::exception_ptr error) {
        crash::report_error(reporting, error);
    };
    return app;
}

std::optional<std::wstring> ended_by_error(const gui::Application& app) {
    if (!app.ended_from_error_report()) return std::nullopt;
    return operator_summary(app.last_reported_error());
}

}  // namespace ledg::app
