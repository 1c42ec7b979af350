// The renames and removals of a replacement and of the previous version it keeps: each goes
// through the own-file rule (platform/win/own_files.h: a link, a device or a folder at the name is
// refused, never followed), waits while another program holds its file and tells the events what
// it did. Each returns the Win32 code it met.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win/own_files.h"
#include "update/file_swap.h"

namespace ledg::update {

// A rename of an own file of root (the folder of the installation, ending in a backslash),
// waited for while another program holds either name (named: the target's name, the one the
// operator knows; need: as for a removal). A link, a device or a folder at either name is
// refused at once and told to events. The Win32 code of the last try.
DWORD move_file(const std::wstring& from, const std::wstring& to, bool replace,
                const std::wstring& named, SwapEvents* events,
                win::HoldNeed need = win::HoldNeed::Needed, const win::OwnRoot& root = {});

struct SwapSteps {
    SwapEvents* events;
    win::OwnRoot root;  // the folder of the installation the steps work in
    // named: the file's own name (not the temporary or side name). Told to events as moved.
    DWORD move(const std::wstring& from, const std::wstring& to, bool replace,
               const std::wstring& named, win::HoldNeed need = win::HoldNeed::Needed) const;
    // A file still held when its wait ran out is told as left behind. need: Leftover for a
    // temporary file, a side copy or a journal that a later start may as well remove.
    DWORD remove(const std::wstring& path, win::HoldNeed need = win::HoldNeed::Leftover) const;
};

// Tells events of a refusal of what stands at path (a link, a device, a folder where a file
// should be), with what it is; nothing for any other code.
void tell_in_the_way(SwapEvents* events, DWORD code, const std::wstring& path,
                     const win::OwnRoot& root);

}  // namespace ledg::update
