#include "app/run_mode.h"

#include <windows.h>

namespace ledg::app {

RunMode run_mode(const std::vector<std::wstring>& params) {
    if (params.empty()) return RunMode::Interactive;
    std::wstring first = params[0];
    if (!first.empty()) ::CharLowerBuffW(first.data(), static_cast<DWORD>(first.size()));
    if (first == L"/?") return RunMode::Help;
    if (first == L"/silent") return RunMode::Silent;
    if (first == L"/verysilent") return RunMode::VerySilent;
    if (first == L"/verify") return RunMode::Verify;
    return RunMode::Interactive;
}

const wchar_t* mode_name(RunMode mode) {
    switch (mode) {
        case RunMode::Help:
            return L"/?";
        case RunMode::Silent:
            return L"/silent";
        case RunMode::VerySilent:
            return L"/verysilent";
        case RunMode::Verify:
            return L"/verify";
        default:
            return L"kézi";
    }
}

}  // namespace ledg::app
