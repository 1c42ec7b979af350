// How the program was started: only the first command-line parameter counts, in any case.
#pragma once

#include <string>
#include <vector>

namespace ledg::app {

enum class RunMode {
    Interactive,  // the operator starts the update
    Help,         // /?: the parameter list
    Silent,       // /silent: at once, without the success message
    VerySilent,   // /verysilent: as /silent, and no message waits for a person
    Verify,       // /verify: the installation checked, nothing changed, no window
    Restore,      // /restore: the previous version kept by the last update brought back
};

RunMode run_mode(const std::vector<std::wstring>& params);
// A parameter after the mode is /verysilent (any letter case): no message waits for a person.
bool unattended_after_mode(const std::vector<std::wstring>& params);
// "kézi", "/?", "/silent", "/verysilent", "/verify", "/restore"
const wchar_t* mode_name(RunMode mode);

}  // namespace ledg::app
