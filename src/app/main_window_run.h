// The runner of the modes with the main window: the operator's (no switch), /?, /silent and
// /verysilent. The window locates the installation, opens the database session and runs the
// update (app/U_conv.h); the run ends when it closes.
#pragma once

#include "app/run_mode.h"

namespace ledg::app {

RunEnd run_main_window(const CommandLine& command, const UpdateLog& log);

}  // namespace ledg::app
