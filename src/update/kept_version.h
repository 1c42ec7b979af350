// The previous version of the program files, kept in the subfolder elozo of the folder an update
// wrote so that /restore can bring it back: the old files that the last replacement moved aside,
// under their own names, and a record of which files the version had, with their sizes and
// SHA-256. Without its record, what elozo holds is no version: a restore never takes it, and the
// next start removes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "update/file_digests.h"
#include "update/swap_journal.h"
#include "update/swap_steps.h"

namespace ledg::update {

// folder + "elozo\".
std::wstring kept_folder(const std::wstring& folder);
// Makes folder's elozo when it is not there; raises the create error of what is in its way (a
// link there is refused, never followed: platform/win/own_files.h).
void make_kept_folder(const std::wstring& folder);

// Keeps the side copies of a replacement that is complete (its journal still in the folder) as
// the previous version, in place of the one kept before: the old record goes first, each side
// copy is moved into elozo over its namesake, what the version did not have is removed from
// elozo, and the new record is written whole or not at all. Safe to run again after a kill at
// any point of it. What became of them: not kept, with the reason, leaves elozo without any part
// of the version (and the version kept before stays whole only when its record could not be
// removed). known: the old files' sizes and SHA-256 read while they were still in place, by
// their names; a file without one there is read in elozo.
Keeping keep_side_copies(const std::wstring& folder, const Journal& journal, const SwapSteps& steps,
                         FileDigests* known = nullptr);

// Without a journal: an elozo without its record holds no version, and its program files of
// names (and a record never put in place) go.
void clear_half_kept(const std::wstring& folder, std::span<const std::wstring> names,
                     const SwapSteps& steps);

// What elozo holds now.
struct KeptCheck {
    enum class State {
        None,     // nothing kept
        Intact,   // every file the record names is there with its size and SHA-256
        Differs,  // a kept file is missing or differs from the record (path, found)
        Damaged,  // the record cannot be read or names anything but the program files (why)
        Held,     // another program held a kept file (path) for longer than the wait
        NotOwn,   // a link or a device stands at elozo, the record or a kept file (path, why)
    };
    State state = State::None;
    std::vector<JournalEntry> files;          // as recorded, in the program files' order
    std::wstring path;                        // Differs: the kept file; Damaged: the record
    std::wstring why;                         // Damaged, NotOwn: what is wrong
    std::optional<std::uint64_t> found_size;  // Differs: what is there (nothing: missing)
    Sha256Digest found{};
};

// Reads the record of folder's elozo and checks every kept file against it (reads only). A file
// that another program holds is waited for as events allow (they hear of the wait); without
// events, silently within the usual budget.
KeptCheck check_kept(const std::wstring& folder, win::HoldEvents* events = nullptr);

// The log line of a check.
std::wstring describe_kept(const KeptCheck& check, const std::wstring& folder);

}  // namespace ledg::update
