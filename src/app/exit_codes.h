// The process's exit code, for the scripts that run the updater with /silent or /verysilent.
#pragma once

namespace ledg::gui {
class Application;
}

namespace ledg::app {

class TAbl_konv;

// 0: the update completed, or the parameter list was shown.
constexpr int kExitCompleted = 0;
// 1: the program ended without a completed update (a failure message, the operator closed the
//    window, the installation was not found, another run was updating the folder).
constexpr int kExitNotCompleted = 1;
// 2: the program was ended from the error report (an unexpected error, the database session
//    failing at start-up).
constexpr int kExitErrorReport = 2;
// 3: the update completed, but a TB package could not be written.
constexpr int kExitCompletedWithoutPackages = 3;

// 5: the update completed in the local program folder, but the network folder that indit.ini
//    names was not reached (missing, or its year folder could not be made); the workstations
//    that start the program from the share keep the old version.
constexpr int kExitCompletedLocallyOnly = 5;

int exit_code(const TAbl_konv& main_window, const gui::Application& app);

}  // namespace ledg::app
