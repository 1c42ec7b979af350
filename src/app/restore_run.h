// /restore: the previous version of the program files, kept by the last update, brought back.
// Found as the update finds the installation; no database session and no main window, only the
// messages for the operator (answered at once and logged under /verysilent).
#pragma once

#include "app/run_mode.h"

namespace ledg::app {

// Restores the installation's previous version; the exit code: 0 it is back, 1 nothing was
// changed (nothing kept, a kept file changed, the program running, a file held, no
// installation), 2 ended from the error report.
RunEnd run_restore(const CommandLine& command, const UpdateLog& log);

}  // namespace ledg::app
