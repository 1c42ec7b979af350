// File and folder tests and deletion with Windows' rules (a read-only file is not deleted).
#pragma once

#include <string>

namespace ledg::win {

// True when path names an existing file (not a folder); links are followed.
bool file_exists(const std::wstring& path);
// Deletes a file; false when it cannot be deleted. A read-only file is refused, as Windows
// refuses it (also where the file system would allow it, as under a root account).
bool delete_file(const std::wstring& path);
// The absolute form of a relative path, resolved against the working folder.
std::wstring full_path(const std::wstring& path);

}  // namespace ledg::win
