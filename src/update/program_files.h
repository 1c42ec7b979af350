// The Ledgora+ program files that the update replaces, and the repair of a replacement of them
// that was cut off.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "update/file_swap.h"

namespace ledg::update {

// A program file and the resource that carries it. The network folder and the program folder
// get the same files: resource names are found without regard to letter case, so one name
// serves both.
struct ProgramFile {
    const wchar_t* target;
    const wchar_t* resource;
};

// In the order written. A new program file goes here (and into the payload,
// resources/payload.cmake): it is replaced all or nothing with the others, checked by /verify,
// and its side copies are recovered with theirs.
inline constexpr ProgramFile kProgramFiles[] = {
    {L"ini.txt", L"INITXT"},      {L"ini_data.txt", L"INIDATATXT"}, {L"ledgprg.exe", L"LEDGPRG"},
    {L"ledgprg.chm", L"LEDGCHM"}, {L"uzem.chm", L"UZEMCHM"},
};

// The names of kProgramFiles, in their order.
std::vector<std::wstring> program_file_names();

// Finishes or undoes an update of the program files in folder (ending in a backslash) that a
// kill or a power loss cut off, so that the folder holds one version of the program. Nothing
// when another run is updating the folder now (it is left alone). Every file moved or removed
// is told to events.
std::optional<Recovery> recover_interrupted_update(const std::wstring& folder,
                                                   SwapEvents* events = nullptr);

}  // namespace ledg::update
