// The check of an installation: do the program files of a folder match the files this program
// carries (size and the SHA-256 recorded when the payload was embedded), is an update of the
// folder pending, and, where they do not match, does the folder hold another version whole (it
// needs the update) or a damaged one? The record of the version installed (elozo, see
// update/installed_record.h) tells which: without it, a folder with none of this version's files
// needs the update and one with some of them is damaged. It reads only: nothing is recovered,
// locked, written or removed, and a record that may not be taken is left where it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sha256.h"

namespace ledg::update {

struct FileCheck {
    enum class State { Matches, Differs, Missing, Folder, Unreadable };
    std::wstring path;
    std::wstring name;  // the program file's name
    State state = State::Missing;
    std::uint64_t expected_size = 0, found_size = 0;
    Sha256Digest expected{}, found{};
    std::uint32_t error = 0;  // Unreadable: the Win32 code of the failed open or read
    // The file is as the record of the version installed names it (or, where the record names
    // no such file, it is missing too); false without a record.
    bool as_recorded = false;
};

struct Verification {
    enum class Answer {
        Current,      // every program file is this version's, and no update is pending
        NeedsUpdate,  // another version whole (as recorded, or none of this one's files), or
                      // an update pending in the folder
        Damaged,      // a file differs from the version recorded or is missing; without a
                      // record, some but not all files are this version's
    };

    std::vector<FileCheck> files;       // one per program file, in their order
    std::vector<std::wstring> pending;  // journal, lock, staged or side files found
    // The record of the version installed was there and taken.
    bool recorded = false;
    // The record was there but could not be taken (why, and where): the files are judged as
    // without one.
    std::optional<std::wstring> record_refused;
    std::wstring record_path;

    Answer answer() const;
    // Every program file matches and no update is pending.
    bool intact() const { return answer() == Answer::Current; }
};

// Checks the program files in folder (ending in a backslash).
Verification verify_folder(const std::wstring& folder);

// The log lines of a check: one per file, one per pending file, the record when it could not be
// taken, then the summary.
std::vector<std::wstring> describe(const Verification& verification, const std::wstring& folder);
// The answer in a few words, with the files that make it ("sérült: a telepített változattól
// eltér: uzem.chm"): the summary's, and the log's last line.
std::wstring verdict(const Verification& verification);

}  // namespace ledg::update
