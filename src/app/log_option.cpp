/*
 * Picks the log path of a run from its parameters. choose_log takes the text after the last /log=
 * and hands it to refusal, which tests the string first and touches the disk only once the form is
 * right. A reason coming back means the default path, with the reason as a line to log.
 */
#include "app/log_option.h"

#include <windows.h>
#include <shlwapi.h>

#include "platform/text.h"
#include "platform/win/files.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"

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

// Why path cannot be the log; empty when it can (its folder made, the file opened for
// appending).
std::wstring refusal(const std::wstring& path) {
    if (path.empty()) return L"üres útvonal";
    if (!is_full_path(path)) return L"nem teljes útvonal (meghajtóval vagy \\\\szerver\\ kezdve)";
    // MAX_PATH counts the terminating null, so 259 characters is the longest path accepted.
    if (path.size() >= MAX_PATH) return L"túl hosszú útvonal";
    if (path.back() == L'\\') return L"mappa, nem fájl";
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return L"mappa, nem fájl";
    // Always finds a backslash, since is_full_path has required one.
    const auto slash = path.find_last_of(L'\\');
    if (!win::create_folders(path.substr(0, slash)))
        return L"a mappája nem hozható létre: " + win::system_message(::GetLastError());
    // The real test of write access; OPEN_ALWAYS leaves an empty file behind if none existed, and
    // existing content stays.
    win::UniqueFile file(::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return L"nem írható: " + win::system_message(::GetLastError());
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
