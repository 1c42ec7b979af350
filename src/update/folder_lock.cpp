#include "update/folder_lock.h"

#include <windows.h>

#include "platform/win/files.h"
#include "update/folder_names.h"

namespace ledg::update {

FolderLock::FolderLock(const std::wstring& folder) {
    const std::wstring path = folder + kLockName;
    file_.reset(::CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    // A folder that takes no file (missing, read-only) has no lock to take: what the update
    // then tries fails on its own.
    busy_ = !file_ && ::GetLastError() == ERROR_SHARING_VIOLATION;
    // No lock, and nothing under its name in the way: the folder refused a new file.
    takes_no_file_ = !file_ && !busy_ && !win::path_exists(path);
}

}  // namespace ledg::update
