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

namespace ledg::app {

// The journal's file name in the folder whose files are replaced.
inline constexpr wchar_t kJournalName[] = L"javit.~upd";

struct JournalEntry {
    std::wstring name;       // file name in the folder (printable ASCII, no spaces)
    bool had_old = false;    // an old file of that name was there before
    std::uint64_t size = 0;  // the new file's size and SHA-256
    Sha256Digest sha256{};
};

struct Journal {
    // Commit: every new file was staged and checked, the swap may be finished. RollBack: the
    // swap failed and the old files are being put back.
    enum class State { Commit, RollBack };
    State state = State::Commit;
    std::vector<JournalEntry> entries;
};

std::string format_journal(const Journal& journal);
// Nothing for a text that is not a whole journal (torn, foreign, another version).
std::optional<Journal> parse_journal(std::string_view text);

// Why a journal read from a folder may not be acted on, or nothing when it may. The journal lies
// in a folder that every workstation can write: it may name only files of names (the program
// files of that folder, by their exact names, no paths), each once.
std::optional<std::wstring> journal_fault(const Journal& journal,
                                          std::span<const std::wstring> names);

}  // namespace ledg::app
