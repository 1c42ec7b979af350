/*
 * Maps the first parameter to a RunMode and a RunMode back to its text, comparing in lower case so
 * that /Silent equals /silent.
 */
#include "app/run_mode.h"

#include <windows.h>

namespace ledg::app {

namespace {

std::wstring lower(std::wstring text) {
    // Changes the buffer in place; text is a copy, so the caller's parameter keeps its case.
    if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

RunMode run_mode(const std::vector<std::wstring>& params) {
    if (params.empty()) return RunMode::Interactive;
    const std::wstring first = lower(params[0]);
    if (first == L"/?") return RunMode::Help;
    if (first == L"/silent") return RunMode::Silent;
    if (first == L"/verysilent") return RunMode::VerySilent;
    if (first == L"/verify") return RunMode::Verify;
    if (first == L"/restore") return RunMode::Restore;
    // Any other first parameter, /log= included, also means Interactive, even when a mode follows
    // it.
    return RunMode::Interactive;
}

bool unattended_after_mode(const std::vector<std::wstring>& params) {
    // Index 0 is the mode itself: /restore /VERYSILENT gives true, /verysilent alone false.
    for (std::size_t i = 1; i < params.size(); ++i)
        if (lower(params[i]) == L"/verysilent") return true;
    return false;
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
        case RunMode::Restore:
            return L"/restore";
        default:
            return L"kézi";
    }
}

}  // namespace ledg::app
