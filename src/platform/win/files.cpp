#include "platform/win/files.h"

#include <windows.h>

namespace ledg::win {

bool file_exists(const std::wstring& path) {
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool delete_file(const std::wstring& path) {
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return ::DeleteFileW(path.c_str()) != 0;
}

std::wstring full_path(const std::wstring& path) {
    if (path.empty()) return path;
    const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
    if (got == 0 || got >= n) return path;
    out.resize(got);
    return out;
}

bool create_folders(const std::wstring& path) {
    const std::wstring dir = path.empty() || path.back() == L'\\' ? path : path + L'\\';
    for (size_t pos = dir.find(L'\\', 3); pos != std::wstring::npos;
         pos = dir.find(L'\\', pos + 1)) {
        if (!::CreateDirectoryW(dir.substr(0, pos).c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

}  // namespace ledg::win
