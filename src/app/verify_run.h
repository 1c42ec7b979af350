// /verify: is the installation at this version and intact? Found as the update finds it, the
// folder the update would write is checked against the files this program carries; nothing is
// changed, no database session is opened and no window appears.
#pragma once

#include <string>
#include <vector>

#include "app/run_mode.h"
#include "install/locator.h"

namespace ledg::app {

class UpdateLog;

// The installation as the update finds it, for a run without the main window: the registry key
// is read, never created. Its settings go to the log, or why there is none.
install::Location find_installation(const std::vector<std::wstring>& params, const UpdateLog& log);

// Checks the installation, writes each file and the summary to log; the exit code: 0 every
// program file is this version's, 4 the installation needs the update (another version, or an
// update pending), 6 it is damaged, 1 no installation.
RunEnd run_verify(const CommandLine& command, const UpdateLog& log);

}  // namespace ledg::app
