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
};

RunMode run_mode(const std::vector<std::wstring>& params);
// "kézi", "/?", "/silent", "/verysilent", "/verify"
const wchar_t* mode_name(RunMode mode);

}  // namespace ledg::app
