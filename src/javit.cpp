// The updater's entry: the start-up sequence and the process's exit code.
#include <windows.h>

#include <cstdlib>

#include <optional>
#include <string>
#include <vector>

#include "app/U_conv.h"
#include "app/exit_codes.h"
#include "app/log_option.h"
#include "app/restore_run.h"
#include "app/run_mode.h"
#include "app/update_log.h"
#include "app/verify_run.h"
#include "data/U_Data.h"
#include "platform/crash/error_report.h"
#include "platform/gui/application.h"
#include "platform/gui/screen.h"

namespace {

// The command-line parameters after the program's name, as the C runtime split them (the
// shell's splitter would load the shell before the window is on screen).
std::vector<std::wstring> command_line_params() {
    std::vector<std::wstring> params;
    for (int i = 1; __wargv && i < __argc; ++i) params.emplace_back(__wargv[i]);
    return params;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace ledg;
    const std::vector<std::wstring> params = command_line_params();
    const app::RunMode mode = app::run_mode(params);
    const app::LogChoice log_choice = app::choose_log(params, app::UpdateLog::default_path());
    const app::UpdateLog log(log_choice.path);
    if (!log_choice.refusal.empty()) log.write(log_choice.refusal);
    const std::wstring started = L"indítás: " + std::wstring(app::kMainCaption) + L", mód " +
                                 app::mode_name(mode) + L", parancssor: " + ::GetCommandLineW();
    // The check opens no window and no database session.
    if (mode == app::RunMode::Verify) {
        log.write(started);
        const int code = app::run_verify(params, log);
        log.write(L"vége, kilépési kód " + std::to_wstring(code));
        return code;
    }
    gui::compute_screen_scale();
    // The data module outlives the windows that use its session.
    std::optional<data::TData_Fo> data_module;
    gui::Application app;
    app.set_title(L"Ledgora frissítés");
    app.set_unattended(mode == app::RunMode::VerySilent ||
                       (mode == app::RunMode::Restore && app::unattended_after_mode(params)));
    app.on_message = [&log](const std::wstring& text, const std::wstring& answer) {
        log.write(L"üzenet: " + text + L" — válasz: " + answer);
    };
    // An error that leaves an event handler goes to the error report (unattended: to the log).
    app.on_exception = [&app](std::exception_ptr error) { crash::report_error(app, error); };
    // The restore opens no main window and no database session: only its messages.
    if (mode == app::RunMode::Restore) {
        log.write(started);
        int code = app::kExitErrorReport;
        try {
            code = app::run_restore(params, log);
        } catch (...) {
            gui::Application::report_exception(std::current_exception());
        }
        log.write(L"vége, kilépési kód " + std::to_wstring(code));
        return code;
    }
    auto& main_window = app.create<app::TAbl_konv>(params);
    main_window.set_log(&log);
    log.write(started);
    data_module.emplace();
    main_window.set_data_module(&*data_module);
    app.run();
    const int code = app::exit_code(main_window.outcome(), main_window.help_shown(),
                                    app.ended_from_error_report());
    log.write(L"vége, kilépési kód " + std::to_wstring(code));
    return code;
}
