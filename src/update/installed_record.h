// The record of the version installed in a program folder: the journal of the swap that put it
// in place, which names each file with its size and SHA-256, kept in elozo once the swap went
// through. The next update that keeps the replaced files takes a file's size and SHA-256 from it
// instead of reading the file, when the file still has the recorded size and was last changed
// (its change time, which a copy that keeps its source's time or an editor cannot set back, as
// they set back the last write) no later than the record was put in place; any other file is
// read as before, and so is every file of a version
// that an older program installed (it left no record). The record lies where every workstation
// can write: one that is not the journal of a swap that went through, or that names anything but
// the program files, each once, is refused (removed and told), never acted on. What is taken
// from it only goes into the kept version's record, which /restore checks against the kept files
// before it swaps anything, so a record that lies makes /restore refuse, never restore other
// bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "update/file_staging.h"
#include "update/swap_journal.h"
#include "update/swap_steps.h"

namespace ledg::update {

struct InstalledRecord {
    std::vector<JournalEntry> files;  // as the journal named them
    // The record's last change (its move into elozo, after every file it names was put in
    // place), as Windows keeps the time.
    std::uint64_t changed = 0;

    // The size and SHA-256 that the record gives the file of that name, when the open file still
    // has the recorded size and was last changed no later than the record; nothing otherwise
    // (the file must be read).
    std::optional<FileFacts> facts_of(const std::wstring& name, HANDLE file) const;
};

// folder + "elozo\" + the record's name.
std::wstring installed_record_path(const std::wstring& folder);

// The record of the version installed in folder (ending in a backslash); names: the program
// files. Nothing when there is none or it cannot be read now (another program holds it: it is
// not waited for); a record refused is removed and told to steps' events.
std::optional<InstalledRecord> read_installed_record(const std::wstring& folder,
                                                     std::span<const std::wstring> names,
                                                     const SwapSteps& steps);

// A swap of folder went through: its journal, still in the folder, becomes the record of the
// installed version, moved into elozo over the record before it. Should that fail, the journal
// goes as before, and so does the record before it, which no longer tells what is installed.
void record_installed(const std::wstring& folder, const SwapSteps& steps);

}  // namespace ledg::update
