// File and folder tests, deletion with Windows' rules (a read-only file is not deleted) and
// the making of folders.
#pragma once

#include <string>

namespace ledg::win {

// True when path names an existing file (not a folder); links are followed.
bool file_exists(const std::wstring& path);
// True when something by that name exists: a file or a folder (the name is taken).
bool path_exists(const std::wstring& path);
// True when path names an existing folder; a link is followed to its target (a dangling link is
// no folder).
bool folder_exists(const std::wstring& path);
// Deletes a file; false when it cannot be deleted. A read-only file is refused, as Windows
// refuses it (also where the file system would allow it, as under a root account).
bool delete_file(const std::wstring& path);
// The absolute form of a relative path, resolved against the working folder.
std::wstring full_path(const std::wstring& path);
// Makes sure the folder exists (one trailing "\" allowed), creating its missing parents first;
// false when one cannot be made (GetLastError() tells why). The parents are made down to the
// first "\" of the path ("C:\a" is made in "C:\", a relative "a\b" only in an existing "a").
bool create_folders(const std::wstring& path);

}  // namespace ledg::win
