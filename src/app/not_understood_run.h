// The runner of a command line not understood (a parameter that begins with "/" and is no
// switch, or two modes at once): nothing is done, the log says which parameter, and the
// operator's message with the parameter list closes itself, so that no script waits for a
// person; with /verysilent on the line no window appears at all.
#pragma once

#include <cstdint>

#include "app/run_mode.h"

namespace ledg::app {

// How long the message waits before it answers itself.
inline constexpr std::uint16_t kNotUnderstoodSeconds = 10;

RunEnd run_not_understood(const CommandLine& command, const UpdateLog& log);

}  // namespace ledg::app
