// /restore: the previous version kept by the last update (update/kept_version.h) swapped back
// into the folder the update writes, all or nothing, through the same staging, journal,
// recovery and waits as the update; the version it replaces becomes the kept one, so a second
// restore returns to it.
#pragma once

#include <chrono>
#include <string>

#include "install/settings.h"
#include "platform/win/file_holds.h"
#include "update/engine.h"
#include "update/file_swap.h"
#include "update/kept_version.h"

namespace ledg::update {

enum class RestoreOutcome {
    Restored,     // the previous version is back, the replaced one kept
    NothingKept,  // no previous version kept (or its record unusable): nothing changed
    KeptDiffers,  // a kept file is missing or changed since it was kept: nothing changed
    Busy,         // another run is updating the folder: nothing changed
    Blocked,      // the program cannot be replaced (running, held open, read-only)
    Held,         // another program held a file (a kept one too) for longer than the wait:
                  // nothing changed
    Refused,      // a link or a device stands where a file or folder of the program's should
                  // be: nothing was done through it, nothing changed
    Failed,       // a file could not be put in place (full disk, no right): nothing changed
};

// Swaps the kept version of folder (its files as check_kept read them, Intact) back in, keeping
// what it replaces (what became of that is returned). Raises as replace_files does, after every
// file was put back.
Keeping restore_folder(const std::wstring& folder, const KeptCheck& kept, SwapEvents* events);

// The whole restore of the installation, told through progress (messages and log lines).
RestoreOutcome restore_previous(const install::InstallationSettings& installation,
                                Progress& progress,
                                std::chrono::milliseconds hold_budget = win::kHoldBudget);

}  // namespace ledg::update
