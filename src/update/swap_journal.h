// The record of a replacement of several files in one folder, written before the first old file
// is moved aside: what a later start needs to finish the replacement or to undo it after the
// process was killed or the power was lost.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sha256.h"
#include "update/folder_names.h"

namespace ledg::update {

struct JournalEntry {
    std::wstring name;       // file name in the folder (printable ASCII, no spaces)
    bool had_old = false;    // an old file of that name was there before
    std::uint64_t size = 0;  // the new file's size and SHA-256
    Sha256Digest sha256{};
    // The new version has no file of that name (a version brought back that did not have it):
    // the old one goes aside and nothing takes its place.
    bool dropped = false;
};

struct Journal {
    // Commit: every new file was staged and checked, the swap may be finished. RollBack: the
    // swap failed and the old files are being put back.
    enum class State { Commit, RollBack };
    State state = State::Commit;
    std::vector<JournalEntry> entries;
    // The old files are kept as the previous version (update/kept_version.h) once the new ones
    // are in, instead of being removed.
    bool keep = false;
};

std::string format_journal(const Journal& journal);
// Nothing for a text that is not a whole journal (torn, foreign, another version).
std::optional<Journal> parse_journal(std::string_view text);

// The record of a kept previous version: per file whether the version had it (had_old) and, when
// it did, its size and SHA-256. The same lines as the journal's, under a heading of its own.
std::string format_kept_record(const std::vector<JournalEntry>& files);
std::optional<std::vector<JournalEntry>> parse_kept_record(std::string_view text);

// Why a journal read from a folder may not be acted on, or nothing when it may. The journal lies
// in a folder that every workstation can write: it may name only files of names (the program
// files of that folder, by their exact names, no paths), each once.
std::optional<std::wstring> journal_fault(const Journal& journal,
                                          std::span<const std::wstring> names);
// Why a journal kept as the record of the installed version (update/installed_record.h) may not
// be taken, or nothing when it may: it lies where others can write too, so as journal_fault, and
// it must be the journal of a swap that went through.
std::optional<std::wstring> installed_record_fault(const Journal& record,
                                                   std::span<const std::wstring> names);

}  // namespace ledg::update
