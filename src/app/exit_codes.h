// The process's exit code, for the scripts that run the updater with /silent.
#pragma once

namespace ledg::gui {
class Application;
}

namespace ledg::app {

class TAbl_konv;

// 0: the update completed (with or without the TB message), or the parameter list was shown.
constexpr int kExitCompleted = 0;
// 1: the program ended without a completed update (the window was closed, Esc, a failure
//    message was acknowledged and the window then closed).
constexpr int kExitNotCompleted = 1;
// 2: the program was ended from the error report after an unexpected error.
constexpr int kExitErrorReport = 2;

int exit_code(const TAbl_konv& main_window, const gui::Application& app);

}  // namespace ledg::app
