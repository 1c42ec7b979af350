#include "update/installed_record.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/win/files.h"
#include "platform/win/own_files.h"
#include "platform/win/win32_error.h"
#include "update/folder_names.h"
#include "update/kept_version.h"

namespace ledg::update {

std::optional<FileFacts> InstalledRecord::facts_of(const std::wstring& name, HANDLE file) const {
    const auto e = std::find_if(files.begin(), files.end(),
                                [&](const JournalEntry& f) { return f.name == name; });
    if (e == files.end() || e->dropped) return std::nullopt;
    const auto now = stamp_of(file);
    if (!now || now->size != e->size || now->changed == 0 || now->changed > changed)
        return std::nullopt;
    return FileFacts{e->size, e->sha256};
}

std::wstring installed_record_path(const std::wstring& folder) {
    return kept_folder(folder) + kInstalledRecordName;
}

std::optional<InstalledRecord> read_installed_record(const std::wstring& folder,
                                                     std::span<const std::wstring> names,
                                                     const SwapSteps& steps) {
    const std::wstring path = installed_record_path(folder);
    std::string text;
    FileStamp stamp;
    // Not there, held or unreadable now: the files are read instead, and a record stays for
    // later.
    const DWORD code =
        read_small_file(path, text, std::chrono::milliseconds(0), &stamp, steps.root);
    // A link or a device in its place is told and left as it is: the files are read.
    tell_in_the_way(steps.events, code, path, steps.root);
    if (code != ERROR_SUCCESS && code != ERROR_FILE_TOO_LARGE) return std::nullopt;
    const auto journal = code == ERROR_SUCCESS ? parse_journal(text) : std::nullopt;
    const auto fault = journal ? installed_record_fault(*journal, names)
                               : std::optional<std::wstring>(L"nem egy csere naplója, vagy csonka");
    if (fault) {
        if (steps.events) steps.events->record_refused(path, *fault);
        steps.remove(path);
        return std::nullopt;
    }
    return InstalledRecord{journal->entries, stamp.changed};
}

void record_installed(const std::wstring& folder, const SwapSteps& steps) {
    const std::wstring journal = folder + kJournalName, record = installed_record_path(folder);
    try {
        make_kept_folder(folder);
        if (steps.move(journal, record, true, journal, win::HoldNeed::Leftover) == ERROR_SUCCESS)
            return;
    } catch (const win::Win32Error&) {
        // No elozo to be had (a file or a link in its way): no record, as before there was one.
    }
    steps.remove(journal);
    if (win::refusal_of(win::look_at(record, steps.root), win::Shape::File) == ERROR_SUCCESS)
        steps.remove(record);
}

}  // namespace ledg::update
