/*
 * Compares the program files of a folder with the embedded payload and looks for traces of a
 * pending update. verify_folder collects one result per program file and the paths of the traces,
 * describe turns them into lines, and intact gives the verdict that picks the summary. A file that
 * cannot be read becomes a state of its result, so the check goes on with the next one.
 */
#include "update/verify.h"

#include <windows.h>

#include "platform/win/files.h"
#include "platform/win/win32_error.h"
#include "update/file_staging.h"
#include "update/folder_names.h"
#include "update/payload.h"
#include "update/program_files.h"

namespace ledg::update {

namespace {

FileCheck check_file(const std::wstring& path, const ProgramFile& file) {
    FileCheck c;
    c.path = path;
    // The expected values are set before the first return, so that every result carries them
    // whatever its state.
    c.expected_size = resource_data(file.resource).size();
    c.expected = expected_sha256(file.resource);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // The code is fetched at once, since a later Win32 call could overwrite it.
        const DWORD code = ::GetLastError();
        // The state is still Missing, its initial value, so nothing needs setting. Other codes,
        // such as a denied access, do not prove that the file is absent and count as Unreadable.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return c;
        c.state = FileCheck::State::Unreadable;
        c.error = code;
        return c;
    }
    // A folder under the file's name has attributes too, so it is sorted out before the attempt to
    // read it.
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
    // The found values are stored even when they differ, because describe prints them beside the
    // expected ones.
    c.found_size = found.size;
    c.found = found.sha256;
    c.state = c.found_size == c.expected_size && c.found == c.expected ? FileCheck::State::Matches
                                                                       : FileCheck::State::Differs;
    return c;
}

std::wstring facts(std::uint64_t size, const Sha256Digest& digest) {
    return std::to_wstring(size) + L" bájt, SHA-256 " + win::from_utf8(to_hex(digest));
}

}  // namespace

bool Verification::intact() const {
    // One trace is enough to deny the verdict, even when every program file matches.
    if (!pending.empty()) return false;
    for (const auto& f : files)
        if (f.state != FileCheck::State::Matches) return false;
    return true;
}

Verification verify_folder(const std::wstring& folder) {
    Verification v;
    // The name is appended directly, so folder must bring its own trailing backslash.
    for (const auto& f : kProgramFiles) v.files.push_back(check_file(folder + f.target, f));
    // What a run that was cut off (or one that runs now) leaves in the folder.
    const std::wstring journal = kJournalName;
    // The journal is also looked for under its staged name, where a run cut off while writing it
    // may have left it.
    for (const std::wstring& name : {journal, journal + kStagedSuffix, std::wstring(kLockName)})
        if (win::path_exists(folder + name)) v.pending.push_back(folder + name);
    for (const auto& f : kProgramFiles)
        for (const wchar_t* suffix : {kStagedSuffix, kSideSuffix})
            if (win::path_exists(folder + f.target + suffix))
                v.pending.push_back(folder + f.target + suffix);
    return v;
}

std::vector<std::wstring> describe(const Verification& v, const std::wstring& folder) {
    std::vector<std::wstring> lines;
    std::size_t bad = 0;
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
        // Missing, folder and unreadable files count here as well, not only those that differ.
        if (f.state != FileCheck::State::Matches) ++bad;
    }
    for (const auto& p : v.pending)
        lines.push_back(L"függő frissítés nyoma, érintetlenül hagyva: " + p);
    std::wstring summary = L"ellenőrzés eredménye: " + folder + L" — ";
    // Matching files with one trace left take the second form, which then counts 0 bad files and 1
    // trace.
    if (v.intact())
        summary += L"mind a " + std::to_wstring(v.files.size()) + L" programfájl egyezik";
    else
        summary += std::to_wstring(bad) + L" programfájl eltér vagy hiányzik, " +
                   std::to_wstring(v.pending.size()) + L" függő frissítés nyoma";
    lines.push_back(summary);
    return lines;
}

}  // namespace ledg::update
