// What a process shows on the screen, in words, for a test's failure message: its top-level
// windows with their class, caption, thread, visibility and controls. Reads no text through a
// message, so it can look at a thread that is stuck.
#pragma once

#include <windows.h>

#include <string>

namespace ledg::test {

// pid 0: this process.
std::string describe_windows(DWORD pid = 0);

}  // namespace ledg::test
