// Emptying a folder of its files.
#include "update/folder_cleanup.h"

#include <windows.h>

#include "install/path_utils.h"
#include "platform/win/handle.h"

namespace ledg::update {

namespace {

// The old volume-label attribute bit; the enumeration may still report it for a drive's label.
constexpr DWORD kVolumeLabel = 0x8;

}  // namespace

bool clean_folder(const std::wstring& folder,
                  const std::function<void(const std::wstring&)>& removed,
                  win::HoldEvents* events) {
    std::wstring f = install::add_backslash(folder);
    // A drive root keeps its backslash: "C:" alone would mean the drive's current folder.
    const bool drive_root = f.size() == 3 && f[1] == L':' && f[2] == L'\\';
    if (!drive_root) f = install::remove_backslash(f);
    if (!install::folder_exists(f)) return false;

    const std::wstring prefix = install::folder_prefix(f);
    bool result = true;
    WIN32_FIND_DATAW entry{};
    win::UniqueFind search(::FindFirstFileW((prefix + L"*.*").c_str(), &entry));
    if (!search) return result;
    do {
        const std::wstring name = entry.cFileName;
        if (name.empty() || name[0] == L'.') continue;
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | kVolumeLabel)) continue;
        const std::wstring path = prefix + name;
        // Read-only files would refuse the deletion; archive alone also clears hidden and system.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
        }
        const DWORD code =
            win::retry_while_held([&] { return win::result_of(::DeleteFileW(path.c_str())); }, path,
                                  events, win::HoldNeed::Leftover);
        const bool deleted = code == ERROR_SUCCESS;
        if (deleted && removed) removed(path);
        if (!deleted && events && win::is_hold(code, path)) events->left(path);
        result = deleted && result;
    } while (::FindNextFileW(search.get(), &entry));
    return result;
}

}  // namespace ledg::update
