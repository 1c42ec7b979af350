// The process's exit code, for the scripts that run the updater with /silent or /verysilent.
#pragma once

#include <optional>

#include "update/engine.h"

namespace ledg::app {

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
// 4: /verify: the installation needs the update: it is at another version, or an update is
//    pending in the folder.
constexpr int kExitNotIntact = 4;
// 6: /verify: the installation is damaged: a program file differs from the version installed,
//    or is missing.
constexpr int kExitDamaged = 6;

// The code of a run: the outcome of its update (nothing when none ended), whether the parameter
// list was shown, and whether the program was ended from the error report.
int exit_code(const std::optional<update::Outcome>& outcome, bool help_shown,
              bool ended_from_error_report);

}  // namespace ledg::app
