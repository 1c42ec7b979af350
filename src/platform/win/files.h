// File and folder tests, deletion with Windows' rules (a read-only file is not deleted) and
// the making of folders.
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
// Creates each missing folder of an absolute folder path ("C:\a\b"), from the root on; false
// when one cannot be made (GetLastError() tells why).
bool create_folders(const std::wstring& path);

}  // namespace ledg::win
