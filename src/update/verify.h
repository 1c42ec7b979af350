// The check of an installation: do the program files of a folder match the files this program
// carries (size and the SHA-256 recorded when the payload was embedded), and is an update of the
// folder pending? It reads only: nothing is recovered, locked, written or removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sha256.h"

namespace ledg::update {

struct FileCheck {
    enum class State { Matches, Differs, Missing, Folder, Unreadable };
    std::wstring path;
    State state = State::Missing;
    std::uint64_t expected_size = 0, found_size = 0;
    Sha256Digest expected{}, found{};
    std::uint32_t error = 0;  // Unreadable: the Win32 code of the failed open or read
};

struct Verification {
    std::vector<FileCheck> files;       // one per program file, in their order
    std::vector<std::wstring> pending;  // journal, lock, staged or side files found

    // Every program file matches and no update is pending.
    bool intact() const;
};

// Checks the program files in folder (ending in a backslash).
Verification verify_folder(const std::wstring& folder);

// The log lines of a check: one per file, one per pending file, then the summary.
std::vector<std::wstring> describe(const Verification& verification, const std::wstring& folder);

}  // namespace ledg::update
