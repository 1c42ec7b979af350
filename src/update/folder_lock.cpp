#include "update/folder_lock.h"

#include <windows.h>

#include "platform/win/files.h"
#include "platform/win/own_files.h"
#include "update/folder_names.h"

namespace ledg::update {

FolderLock::FolderLock(const std::wstring& folder) : path_(folder + kLockName) {
    // A lock file is made only where nothing stands, or opened only as an own file: closing it
    // deletes it, and a link there would take what it leads to with it.
    for (int tries = 0; tries < 2 && !file_; ++tries) {
        const win::Entry entry = win::look_at(path_, folder);
        in_the_way_ = win::refusal_of(entry, win::Shape::File);
        if (entry.kind != win::Entry::Kind::Missing && in_the_way_ != ERROR_SUCCESS) {
            // A folder there refuses the lock as the folder would refuse a file.
            if (entry.kind == win::Entry::Kind::Folder) in_the_way_ = ERROR_SUCCESS;
            break;
        }
        in_the_way_ = ERROR_SUCCESS;
        const bool there = entry.kind == win::Entry::Kind::File;
        file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr,
                                  there ? OPEN_EXISTING : CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
        if (file_) break;
        const DWORD code = ::GetLastError();
        // A folder that takes no file (missing, read-only) has no lock to take: what the update
        // then tries fails on its own.
        busy_ = code == ERROR_SHARING_VIOLATION;
        if (busy_) break;
        // Made by another run just now, or a link that leads nowhere: looked at once more.
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
        if (tries == 1 && win::look_at(path_, folder).kind == win::Entry::Kind::Missing)
            in_the_way_ = win::kLinkInTheWay;
    }
    // No lock, and nothing under its name in the way: the folder refused a new file.
    takes_no_file_ = !file_ && !busy_ && in_the_way_ == ERROR_SUCCESS && !win::path_exists(path_);
}

}  // namespace ledg::update
