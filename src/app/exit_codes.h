// The process's exit code, for the scripts and deployment tools that run the updater: each code
// with its meaning, as the parameter list and the README give them.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "app/run_mode.h"
#include "update/engine.h"

namespace ledg::app {

// 0: the update completed, or the parameter list was shown; /verify: every program file is this
//    version's; /restore: the previous version is back.
constexpr int kExitCompleted = 0;
// 1: the program ended without a completed update (a failure message, the operator closed the
//    window, the installation was not found, another run was updating the folder); /restore
//    changed nothing.
constexpr int kExitNotCompleted = 1;
// 2: the program was ended from the error report (an unexpected error, the database session
//    failing at start-up).
constexpr int kExitErrorReport = 2;
// 3: the update completed, but a TB package could not be written.
constexpr int kExitCompletedWithoutPackages = 3;
// 4: /verify: the installation needs the update: it is at another version, or an update is
//    pending in the folder.
constexpr int kExitNotIntact = 4;
// 5: the update completed in the local program folder, but the network folder that indit.ini
//    names was not reached (missing, or its year folder could not be made); the workstations
//    that start the program from the share keep the old version.
constexpr int kExitCompletedLocallyOnly = 5;
// 6: /verify: the installation is damaged: a program file differs from the version installed,
//    or is missing.
constexpr int kExitDamaged = 6;
// 7: the command line was not understood (a parameter that is no switch, two modes at once):
//    nothing was done.
constexpr int kExitNotUnderstood = 7;

struct ExitCodeMeaning {
    int code;
    const wchar_t* meaning;  // the parameter list's words
};

// Every exit code, in order.
std::span<const ExitCodeMeaning> exit_codes();

// How a run of the main window ended: the outcome of its last update (nothing when none ended)
// and why it ended so (update::Progress::ended; the cause of the last attempt that updated
// nothing, else empty), whether the parameter list was shown, and the error that the program
// was ended with from the error report (nothing when it was not).
RunEnd main_window_end(const std::optional<update::Outcome>& outcome, const std::wstring& why,
                       bool help_shown, const std::optional<std::wstring>& ended_by_error);

}  // namespace ledg::app
