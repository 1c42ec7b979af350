// One update at a time per program folder, also across workstations on a share: a lock file in
// the folder, held open without sharing for as long as the update runs and gone with it (also
// when the process is killed).
#pragma once

#include <string>

#include <windows.h>

#include "platform/win/handle.h"

namespace ledg::update {

class FolderLock {
  public:
    // Tries to take the lock of folder (ending in a backslash).
    explicit FolderLock(const std::wstring& folder);
    // Another run holds the folder now.
    bool busy() const { return busy_; }
    // The lock file is ours: the folder takes new files (a read-only share does not).
    bool taken() const { return static_cast<bool>(file_); }
    // The folder refused the lock file itself (read-only, no right to write, missing): every
    // other file is refused too, and that is no other program's hold.
    bool takes_no_file() const { return takes_no_file_; }
    // A link or a device stands at the lock file's name (the code of platform/win/own_files.h;
    // 0 when not): it is left as it is, and the folder is not updated.
    DWORD in_the_way() const { return in_the_way_; }
    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
    win::UniqueFile file_;
    DWORD in_the_way_ = 0;
    bool busy_ = false;
    bool takes_no_file_ = false;
};

}  // namespace ledg::update
