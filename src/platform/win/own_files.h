// The one way to the files and folders of an installation. What stands at one of the program's
// own names (a program file, its temporary and side names, the journal, the lock, the kept
// version and its records, the temporary folder and what lies in it) is outside input: any user
// may put a link or a junction there, and an operation that followed it would delete, move or
// write what it leads to. Every open, rename and removal of such a name goes through here: the
// name is opened without following a reparse point, what was opened is looked at through its
// handle (a file on a disk, no reparse point, a file or a folder as wanted, reached at its own
// name), and the operation is done on that same handle.
//
// Wine (where the program is tested) shows a Unix symbolic link as Windows never would: one to a
// folder carries FILE_ATTRIBUTE_REPARSE_POINT in its attributes (not in its handle's, and with no
// reparse tag), one to a file looks like a plain file everywhere, and every open follows it even
// with FILE_FLAG_OPEN_REPARSE_POINT. Only the handle's final path tells: it is the target's. So
// an entry is ours only when its final path is its folder's final path and its own name.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/win/handle.h"

namespace ledg::win {

// What stands in the way of an own file or folder: no wait changes it, and nothing is done to it.
// A link or junction: a reparse point, or an entry reached at another name than its own.
inline constexpr DWORD kLinkInTheWay = ERROR_CANT_ACCESS_FILE;
// A device (NUL, COM1, AUX, ...), not a file on a disk.
inline constexpr DWORD kDeviceInTheWay = ERROR_BAD_FILE_TYPE;
// A folder where a file should be (ERROR_DIRECTORY_NOT_SUPPORTED).
inline constexpr DWORD kFolderInTheWay = 336;
// A file where a folder should be.
inline constexpr DWORD kFileInTheWay = ERROR_DIRECTORY;

// One of the codes above.
bool in_the_way(DWORD code);

enum class Shape { File, Folder };

// What stands at a path, looked at without following it.
struct Entry {
    enum class Kind { Missing, File, Folder, Link, Device, Unknown };
    Kind kind = Kind::Missing;
    DWORD code = ERROR_SUCCESS;  // Unknown: why it could not be looked at
    std::wstring leads_to;       // Link: where it leads as the system resolves it (empty: nowhere)
};

// The folder of the installation that a path lies in, taken as it is (the operator may reach his
// program folder through a link of his own); everything of the path below it must be no link.
// Its final path is looked up once, at the first look through it (copies made after that share
// it). Empty: each path's own folder. The same root is meant wherever it is asked for below.
class OwnRoot {
  public:
    OwnRoot() = default;
    OwnRoot(std::wstring path) : path_(std::move(path)) {}  // NOLINT: a folder is a root
    OwnRoot(const wchar_t* path) : path_(path) {}           // NOLINT: a folder is a root
    const std::wstring& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    // The folder's final path (empty when the system cannot tell).
    const std::wstring& final_path() const;

  private:
    std::wstring path_;
    mutable std::optional<std::wstring> final_;
};

Entry look_at(const std::wstring& path, const OwnRoot& root = {});

// Why entry is not an own plain file or folder of shape: ERROR_SUCCESS when it is,
// ERROR_FILE_NOT_FOUND when nothing is there, else one of the codes above (or the look's own).
DWORD refusal_of(const Entry& entry, Shape shape);

// What stands at path, for the log: "hivatkozás, ide mutat: <target>", "eszköz", "mappa", ...
std::wstring describe_entry(const std::wstring& path, const OwnRoot& root = {});

// How an own file or folder is opened: CreateFileW's access, sharing, disposition and flags
// (FILE_FLAG_OPEN_REPARSE_POINT is always added, FILE_FLAG_BACKUP_SEMANTICS for a folder).
// A disposition that may create (CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS) creates only where
// nothing stands (a dangling link included), and truncates or opens only an own plain file.
struct OwnOpen {
    DWORD access = FILE_READ_ATTRIBUTES;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = 0;
    Shape shape = Shape::File;
};

// Opens the own file or folder at path; the code: ERROR_SUCCESS with file open, else why not
// (the open's own failure, or what stands in the way), with file closed.
DWORD open_own(const std::wstring& path, const OwnOpen& how, UniqueFile& file,
               const OwnRoot& root = {});

// Checks an open handle as open_own does: ERROR_SUCCESS when it is an own plain entry of shape
// at path.
DWORD check_own(HANDLE file, const std::wstring& path, Shape shape, const OwnRoot& root = {});

// Deletes the own plain file at path through its handle. A read-only file is refused
// (ERROR_ACCESS_DENIED) as Windows refuses it, also where the file system would allow it (under a
// root account), unless even_read_only: then its attributes are first set to archive alone.
DWORD delete_own_file(const std::wstring& path, const OwnRoot& root = {},
                      bool even_read_only = false);
// Removes the own plain folder at path when it is empty.
DWORD remove_own_folder(const std::wstring& path, const OwnRoot& root = {});
// Renames the own plain file from to to, through its handle; with replace, over an own plain file
// there. Anything else at to, or a folder of to that is not ours, is refused.
DWORD move_own_file(const std::wstring& from, const std::wstring& to, bool replace,
                    const OwnRoot& root = {});
// Makes the folder path, or takes the own plain folder that is there.
DWORD make_own_folder(const std::wstring& path, const OwnRoot& root = {});
// Removes the link at path as a link, never what it leads to: ERROR_SUCCESS when it is gone,
// kLinkInTheWay when it cannot be removed here (Wine removes no link to a folder),
// ERROR_NOT_A_REPARSE_POINT when what is there is no link, ERROR_FILE_NOT_FOUND when nothing is.
DWORD remove_link(const std::wstring& path, const OwnRoot& root = {});

}  // namespace ledg::win
