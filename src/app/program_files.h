// The Ledgora+ program files that the update replaces, and the repair of a replacement of them
// that was cut off.
#pragma once

#include <optional>
#include <string>

#include "app/file_swap.h"

namespace ledg::app {

struct ProgramFile {
    const wchar_t* target;
    const wchar_t* network_resource;
    const wchar_t* local_resource;
};

// In the order written.
inline constexpr ProgramFile kProgramFiles[] = {
    {L"ini.txt", L"INITXT", L"initxt"},       {L"ini_data.txt", L"INIDATATXT", L"inidatatxt"},
    {L"ledgprg.exe", L"ledgprg", L"ledgprg"}, {L"ledgprg.chm", L"ledgchm", L"ledgchm"},
    {L"uzem.chm", L"uzemchm", L"uzemchm"},
};

// Finishes or undoes an update of the program files in folder (ending in a backslash) that a
// kill or a power loss cut off, so that the folder holds one version of the program. Nothing
// when another run is updating the folder now (it is left alone). Every file moved or removed
// is told to events.
std::optional<Recovery> recover_interrupted_update(const std::wstring& folder,
                                                   SwapEvents* events = nullptr);

}  // namespace ledg::app
