#include "app/log_option.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "platform/text.h"
#include "platform/win/files.h"
#include "platform/win/handle.h"
#include "platform/win/own_files.h"
#include "platform/win/win32_error.h"
#include "update/folder_names.h"
#include "update/program_files.h"

namespace ledg::app {

namespace {

constexpr wchar_t kOption[] = L"/log=";
// Must stay the length of kOption: "/LOG=D:\a.txt" cut at 5 leaves "D:\a.txt".
constexpr std::size_t kOptionLength = 5;

// A full path: a drive's root ("C:\...") or a share ("\\server\share\...").
bool is_full_path(const std::wstring& path) {
    // The size test guards the indexing; "C:a.txt" fails, as it depends on the drive's current
    // folder.
    const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    const bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
    return (drive || share) && !::PathIsRelativeW(path.c_str());
}

// The names of the program's own files, in any folder: a log under one of them would take its
// place.
bool own_name(const std::wstring& name) {
    std::vector<std::wstring> names = update::program_file_names();
    for (const auto& n : update::program_file_names()) {
        names.push_back(n + update::kStagedSuffix);
        names.push_back(n + update::kSideSuffix);
    }
    for (const wchar_t* n : {update::kJournalName, update::kLockName, update::kKeptRecordName,
                             update::kInstalledRecordName, L"sys.ini", L"ledg.ini", L"indit.ini"})
        names.emplace_back(n);
    names.push_back(std::wstring(update::kJournalName) + update::kStagedSuffix);
    const std::wstring lower = text::ascii_lower(name);
    for (const auto& n : names)
        if (text::ascii_lower(n) == lower) return true;
    return false;
}

// A folder that the update empties: the "temp" folder of a program folder (one that holds
// sys.ini or ledg.ini).
bool emptied_by_the_update(const std::wstring& folder) {
    const auto slash = folder.find_last_of(L'\\');
    if (slash == std::wstring::npos || text::ascii_lower(folder.substr(slash + 1)) != L"temp")
        return false;
    const std::wstring program = folder.substr(0, slash + 1);
    return win::file_exists(program + L"sys.ini") || win::file_exists(program + L"ledg.ini");
}

// Why path cannot be the log; empty when it can (its folder made, the file opened for
// appending).
std::wstring refusal(const std::wstring& path) {
    if (path.empty()) return L"üres útvonal";
    if (!is_full_path(path)) return L"nem teljes útvonal (meghajtóval vagy \\\\szerver\\ kezdve)";
    if (path.size() >= MAX_PATH) return L"túl hosszú útvonal";
    if (path.back() == L'\\') return L"mappa, nem fájl";
    const auto slash = path.find_last_of(L'\\');
    const std::wstring folder = path.substr(0, slash), name = path.substr(slash + 1);
    if (own_name(name)) return L"a program saját fájljának neve";
    if (emptied_by_the_update(folder)) return L"a frissítés által kiürített mappában van";
    // What stands there is looked at, never followed: a link, a device, a folder is no log.
    switch (const win::Entry entry = win::look_at(path); entry.kind) {
        case win::Entry::Kind::Folder:
            return L"mappa, nem fájl";
        case win::Entry::Kind::Device:
        case win::Entry::Kind::Link:
            return win::describe_entry(path);
        case win::Entry::Kind::Unknown:
            return L"nem írható: " + win::system_message(entry.code);
        default:
            break;
    }
    if (!win::create_folders(folder))
        return L"a mappája nem hozható létre: " + win::system_message(::GetLastError());
    win::UniqueFile file;
    win::OwnOpen how;
    how.access = FILE_APPEND_DATA;
    how.disposition = OPEN_ALWAYS;
    if (const DWORD code = win::open_own(path, how, file); code != ERROR_SUCCESS)
        return win::in_the_way(code) ? win::describe_entry(path)
                                     : L"nem írható: " + win::system_message(code);
    return {};
}

}  // namespace

LogChoice choose_log(const std::vector<std::wstring>& params, const std::wstring& default_path) {
    const std::wstring* given = nullptr;
    // No break on a match, so a later /log= replaces an earlier one.
    for (const auto& p : params)
        if (p.size() >= kOptionLength && text::ascii_lower(p.substr(0, kOptionLength)) == kOption)
            given = &p;
    if (!given) return {default_path, {}};
    const std::wstring path = given->substr(kOptionLength);
    if (std::wstring why = refusal(path); !why.empty())
        return {default_path, L"a /log= napló helye nem használható: \"" + path + L"\" (" + why +
                                  L"), a napló marad: " + default_path};
    return {path, {}};
}

}  // namespace ledg::app
