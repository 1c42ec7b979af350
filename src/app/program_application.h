// The application object of a run with windows, set up as every mode needs it: the screen's
// scale first, the title, whether anybody waits at the screen, each message and its answer in
// the log, and the error report for an error that leaves an event handler.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/run_mode.h"
#include "platform/gui/application.h"

namespace ledg::app {

class UpdateLog;

std::unique_ptr<gui::Application> make_application(const CommandLine& command,
                                                   const UpdateLog& log);

// The error that the program was ended with from the error report, in a few words; nothing
// when it was not ended so.
std::optional<std::wstring> ended_by_error(const gui::Application& app);

}  // namespace ledg::app
