// The updater's entry: the command line read (app/run_mode.h), the run's log chosen, the mode
// run between the log's first and last lines, and the process's exit code.
#include <windows.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "app/log_option.h"
#include "app/run_mode.h"
#include "app/update_log.h"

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
    const app::CommandLine command = app::read_command_line(command_line_params());
    const app::LogChoice log_choice =
        app::choose_log(command.params, app::UpdateLog::default_path());
    const app::UpdateLog log(log_choice.path);
    if (!log_choice.refusal.empty()) log.write(log_choice.refusal);
    log.write(app::start_line(command, ::GetCommandLineW()));
    const app::RunEnd end = app::run(command, log);
    log.write(app::end_line(end));
    return end.code;
}
