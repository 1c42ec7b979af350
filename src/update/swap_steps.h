// The renames and removals of a replacement and of the previous version it keeps: each waits
// while another program holds its file and tells the events what it did.
#pragma once

#include <windows.h>

#include <string>

#include "update/file_swap.h"

namespace ledg::update {

// A rename, waited for while another program holds either name (named: the target's name, the
// one the operator knows; need: as for a removal). The Win32 code of the last try.
DWORD move_file(const std::wstring& from, const std::wstring& to, bool replace,
                const std::wstring& named, SwapEvents* events,
                win::HoldNeed need = win::HoldNeed::Needed);

struct SwapSteps {
    SwapEvents* events;
    // named: the file's own name (not the temporary or side name).
    bool move(const std::wstring& from, const std::wstring& to, bool replace,
              const std::wstring& named, win::HoldNeed need = win::HoldNeed::Needed) const;
    // A file still held when its wait ran out is told as left behind. need: Leftover for a
    // temporary file, a side copy or a journal that a later start may as well remove.
    bool remove(const std::wstring& path, win::HoldNeed need = win::HoldNeed::Leftover) const;
};

}  // namespace ledg::update
