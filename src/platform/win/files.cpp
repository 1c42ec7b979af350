/*
 * Answers file and folder questions from a path's attributes, and builds deletion and folder
 * making on the same queries. Nothing here throws a Win32 error of its own: deletion and folder
 * making return false with the reason in the last error. Folder making relies on the folder test
 * twice, before creating and after a refused creation.
 */
#include "platform/win/files.h"

#include <windows.h>

#include "platform/win/handle.h"

namespace ledg::win {

bool file_exists(const std::wstring& path) {
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool path_exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool delete_file(const std::wstring& path) {
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    // A failed attribute query falls through on purpose, so that DeleteFileW sets the error for
    // it.
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return ::DeleteFileW(path.c_str()) != 0;
}

std::wstring full_path(const std::wstring& path) {
    if (path.empty()) return path;
    // Without a buffer the call returns the size with the terminator, with one it returns the
    // length without it: "C:\a" gives n = 5, then got = 4. So got >= n means the result outgrew
    // the buffer, and the path is returned as it came.
    const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
    if (got == 0 || got >= n) return path;
    out.resize(got);
    return out;
}

bool folder_exists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    // A link carries the folder attribute even when its target is gone, so the target itself is
    // opened. Backup semantics are required to open a folder, and access 0 is enough to query its
    // attributes.
    UniqueFile target(::CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return target && ::GetFileInformationByHandle(target.get(), &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool create_folders(const std::wstring& path) {
    const std::wstring p =
        !path.empty() && path.back() == L'\\' ? path.substr(0, path.size() - 1) : path;
    if (folder_exists(p)) return true;
    const auto last = p.rfind(L'\\');
    // For "C:\a\b" the last backslash is not the first, so "C:\a" is made before it; for "C:\a"
    // they coincide and the recursion ends.
    if (last != std::wstring::npos && last != p.find(L'\\') && !create_folders(p.substr(0, last)))
        return false;
    if (::CreateDirectoryW(p.c_str(), nullptr)) return true;
    // Made by another program in the meantime, or a file in the way.
    const DWORD code = ::GetLastError();
    // The code was saved because folder_exists makes calls that can replace the last error.
    if (code == ERROR_ALREADY_EXISTS && folder_exists(p)) return true;
    ::SetLastError(code);
    return false;
}

}  // namespace ledg::win
