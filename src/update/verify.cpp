/*
 * Compares the program files of a folder with the embedded ones and turns the findings into an
 * answer and log lines. verify_folder() fills a Verification in three steps: the state of each
 * file, the traces of a pending update, and, if a usable record is there, whether each file is as
 * recorded. answer() works from those fields alone, and verdict() and describe() put them into
 * words, so they must run on a filled Verification. The failures met on the way are kept as states
 * and texts in it, not raised.
 */
#include "update/verify.h"

#include <windows.h>

#include "platform/win/files.h"
#include "platform/win/win32_error.h"
#include "update/file_staging.h"
#include "update/folder_names.h"
#include "update/installed_record.h"
#include "update/payload.h"
#include "update/program_files.h"
#include "update/swap_journal.h"

namespace ledg::update {

namespace {

FileCheck check_file(const std::wstring& path, const ProgramFile& file) {
    FileCheck c;
    c.path = path;
    c.name = file.target;
    c.expected_size = resource_data(file.resource).size();
    c.expected = expected_sha256(file.resource);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        // Both codes mean that nothing is there, and c still has its initial state, Missing. Any
        // other code, such as a denied access, must not pass for a missing file and is kept with
        // its number as Unreadable.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return c;
        c.state = FileCheck::State::Unreadable;
        c.error = code;
        return c;
    }
    // Tested before the read, so that a folder in the file's place is told as one and not as a
    // failed read with an error code.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        c.state = FileCheck::State::Folder;
        return c;
    }
    FileFacts found;
    if (const DWORD code = read_facts(path, found); code != ERROR_SUCCESS) {
        c.state = FileCheck::State::Unreadable;
        c.error = code;
        return c;
    }
    c.found_size = found.size;
    c.found = found.sha256;
    c.state = c.found_size == c.expected_size && c.found == c.expected ? FileCheck::State::Matches
                                                                       : FileCheck::State::Differs;
    return c;
}

std::wstring facts(std::uint64_t size, const Sha256Digest& digest) {
    return std::to_wstring(size) + L" bájt, SHA-256 " + win::from_utf8(to_hex(digest));
}

// The record of the version installed, read as it is: one that is not the journal of a swap
// that went through, or that names anything but the program files, each once, is not taken.
// Nothing is removed: the check changes nothing.
std::optional<std::vector<JournalEntry>> read_record(Verification& v, const std::wstring& folder) {
    // Set before anything can fail, because describe() names this path when the record is refused.
    v.record_path = installed_record_path(folder);
    std::string text;
    const DWORD code = read_small_file(v.record_path, text);
    // Having no record is an ordinary case: record_refused stays unset and describe() says nothing
    // of it.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    if (code != ERROR_SUCCESS) {
        v.record_refused = L"nem olvasható: " + win::system_message(code);
        return std::nullopt;
    }
    // The text must parse before its entries can be judged; a text that does not parse gets a
    // fixed reason, so fault is set in both cases and record is safe to dereference below.
    const auto record = parse_journal(text);
    const auto names = program_file_names();
    const auto fault = record ? installed_record_fault(*record, names)
                              : std::optional<std::wstring>(L"nem egy csere naplója, vagy csonka");
    if (fault) {
        v.record_refused = *fault;
        return std::nullopt;
    }
    return record->entries;
}

// Whether the file is as the record names it; a file the record does not name (or names as
// dropped) is as recorded when it is missing.
bool as_recorded(const FileCheck& f, const std::vector<JournalEntry>& record) {
    // Compares with the record, not with the embedded files: a file that Differs from this version
    // is as recorded when its size and hash are the entry's. The three states excluded here have
    // no found size and hash to compare. A dropped entry leaves the loop for the last line, where
    // the file has to be missing.
    for (const auto& e : record) {
        if (e.name != f.name) continue;
        if (e.dropped) break;
        return f.state != FileCheck::State::Missing && f.state != FileCheck::State::Folder &&
               f.state != FileCheck::State::Unreadable && f.found_size == e.size &&
               f.found == e.sha256;
    }
    return f.state == FileCheck::State::Missing;
}

const wchar_t* state_word(FileCheck::State state) {
    switch (state) {
        case FileCheck::State::Matches:
            return L"egyezik";
        case FileCheck::State::Differs:
            return L"eltér";
        case FileCheck::State::Missing:
            return L"hiányzik";
        default:
            return L"nem olvasható";
    }
}

// "eltér: a, b; hiányzik: c" of the files that take: each state's files, in the files' order.
std::wstring grouped(const std::vector<FileCheck>& files, bool (*take)(const FileCheck&)) {
    // For a that differs, b that is a folder and c that is missing, all taken, the result is
    // "eltér: a; hiányzik: c; nem olvasható: b". A state without files leaves no heading, and with
    // nothing taken the text is empty.
    std::wstring out;
    for (const auto state :
         {FileCheck::State::Differs, FileCheck::State::Missing, FileCheck::State::Unreadable}) {
        std::wstring names;
        for (const auto& f : files) {
            // A folder in a file's place cannot be read; a file of this version where the
            // record names another differs from the record.
            auto s = f.state == FileCheck::State::Folder ? FileCheck::State::Unreadable : f.state;
            if (s == FileCheck::State::Matches) s = FileCheck::State::Differs;
            if (s == state && take(f)) names += (names.empty() ? L"" : L", ") + f.name;
        }
        if (!names.empty())
            out += (out.empty() ? L"" : L"; ") + std::wstring(state_word(state)) + L": " + names;
    }
    return out;
}

}  // namespace

Verification::Answer Verification::answer() const {
    std::size_t current = 0, recorded_files = 0;
    for (const auto& f : files) {
        if (f.state == FileCheck::State::Matches) ++current;
        if (f.as_recorded) ++recorded_files;
    }
    // Comes first: even when every file matches, a journal, lock, staged or side file in the
    // folder makes the answer NeedsUpdate.
    if (!pending.empty()) return Answer::NeedsUpdate;
    if (current == files.size()) return Answer::Current;
    // With a record, the number of current files does not matter, since two versions may share
    // files. If 2 of 5 files match this version and all 5 are as recorded, the folder holds
    // another version whole and needs the update; without a record the same 2 of 5 count as
    // damage, and 0 of 5 as an older or other version.
    if (recorded) return recorded_files == files.size() ? Answer::NeedsUpdate : Answer::Damaged;
    return current == 0 ? Answer::NeedsUpdate : Answer::Damaged;
}

Verification verify_folder(const std::wstring& folder) {
    Verification v;
    for (const auto& f : kProgramFiles) v.files.push_back(check_file(folder + f.target, f));
    // What a run that was cut off (or one that runs now) leaves in the folder.
    const std::wstring journal = kJournalName;
    // The journal is looked for under its staged name too, as a run may have been cut off before
    // it got its final name.
    for (const std::wstring& name : {journal, journal + kStagedSuffix, std::wstring(kLockName)})
        if (win::path_exists(folder + name)) v.pending.push_back(folder + name);
    for (const auto& f : kProgramFiles)
        for (const wchar_t* suffix : {kStagedSuffix, kSideSuffix})
            if (win::path_exists(folder + f.target + suffix))
                v.pending.push_back(folder + f.target + suffix);
    if (const auto record = read_record(v, folder)) {
        v.recorded = true;
        // Without a usable record this loop is skipped and as_recorded stays false throughout,
        // which is why answer() looks at recorded before it relies on that count.
        for (auto& f : v.files) f.as_recorded = as_recorded(f, *record);
    }
    return v;
}

std::vector<std::wstring> describe(const Verification& v, const std::wstring& folder) {
    std::vector<std::wstring> lines;
    for (const auto& f : v.files) {
        switch (f.state) {
            case FileCheck::State::Matches:
                lines.push_back(L"egyezik: " + f.path + L" (" + facts(f.found_size, f.found) +
                                L")");
                break;
            case FileCheck::State::Differs:
                lines.push_back(L"eltér: " + f.path + L" (várt " +
                                facts(f.expected_size, f.expected) + L"; talált " +
                                facts(f.found_size, f.found) + L")");
                break;
            case FileCheck::State::Missing:
                lines.push_back(L"hiányzik: " + f.path);
                break;
            case FileCheck::State::Folder:
                lines.push_back(L"nem olvasható: " + f.path + L" (mappa, nem fájl)");
                break;
            case FileCheck::State::Unreadable:
                lines.push_back(L"nem olvasható: " + f.path + L" (" + win::system_message(f.error) +
                                L")");
                break;
        }
    }
    for (const auto& p : v.pending)
        lines.push_back(L"függő frissítés nyoma, érintetlenül hagyva: " + p);
    if (v.record_refused)
        lines.push_back(L"a telepített változat leírása nem vehető figyelembe (" +
                        *v.record_refused + L"), érintetlenül hagyva: " + v.record_path);
    lines.push_back(L"ellenőrzés eredménye: " + folder + L" — " + verdict(v));
    return lines;
}

std::wstring verdict(const Verification& v) {
    std::size_t current = 0;
    for (const auto& f : v.files)
        if (f.state == FileCheck::State::Matches) ++current;
    // Captures nothing, so it converts to the plain function pointer that grouped() takes; a
    // capture would not compile there.
    const auto not_current = [](const FileCheck& f) {
        return f.state != FileCheck::State::Matches;
    };
    switch (v.answer()) {
        case Verification::Answer::Current:
            return L"rendben: mind a " + std::to_wstring(v.files.size()) + L" programfájl egyezik";
        case Verification::Answer::NeedsUpdate:
            // The reasons are tried in the order answer() uses, so the text fits the answer. Past
            // both tests there is neither a pending file nor a record, and NeedsUpdate can then
            // only mean that no file matched.
            if (!v.pending.empty())
                return L"frissítésre vár: félbeszakadt vagy most futó frissítés nyoma a mappában "
                       L"(" +
                       std::to_wstring(v.pending.size()) + L" fájl)";
            if (v.recorded)
                return L"frissítésre vár: a mappában egy másik változat van, épen; ettől " +
                       grouped(v.files, not_current);
            return L"frissítésre vár: egyik programfájl sem ennek a változatnak a fájlja";
        case Verification::Answer::Damaged:
            // Lists the files that depart from the record, which can include one that matches this
            // version; grouped() puts that one under "eltér".
            if (v.recorded)
                return L"sérült: a telepített változattól " +
                       grouped(v.files, [](const FileCheck& f) { return !f.as_recorded; });
            return L"sérült: csak " + std::to_wstring(current) +
                   L" programfájl ennek a "
                   L"változatnak a fájlja; " +
                   grouped(v.files, not_current);
    }
    return {};
}

}  // namespace ledg::update
