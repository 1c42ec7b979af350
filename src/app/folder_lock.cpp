#include "app/folder_lock.h"

#include <windows.h>

namespace ledg::app {

namespace {

constexpr wchar_t kLockName[] = L"javit.~lck";

}  // namespace

FolderLock::FolderLock(const std::wstring& folder) {
    const std::wstring path = folder + kLockName;
    file_.reset(::CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    // A folder that takes no file (missing, read-only) has no lock to take: what the update
    // then tries fails on its own.
    busy_ = !file_ && ::GetLastError() == ERROR_SHARING_VIOLATION;
    // No lock, and nothing under its name in the way: the folder refused a new file.
    takes_no_file_ =
        !file_ && !busy_ && ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace ledg::app
