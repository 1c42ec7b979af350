// The error of a file the update cannot put in place or read: the Win32 error with the
// operator's text; a file that another program would not let go of is an error of its own.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "platform/win/file_holds.h"
#include "platform/win/own_files.h"
#include "platform/win/win32_error.h"

namespace ledg::update {

// The text of a file step's code: the system's, or what stands in the way at path (a link with
// where it leads, a device, a folder where a file should be) for the refusals of the own-file
// rule (platform/win/own_files.h).
inline std::wstring step_text(DWORD code, const std::wstring& path, const win::OwnRoot& root = {}) {
    if (!win::in_the_way(code)) return win::system_message(code);
    return L"a helyén " + win::describe_entry(path, root) +
           L"; a program nem követi és nem módosítja";
}

// "Cannot create file "<path>". <the text of code>", for the operator "A fájl nem hozható
// létre: <path>".
inline win::Win32Error create_error(const std::wstring& path, DWORD code,
                                    const win::OwnRoot& root = {}) {
    return win::Win32Error::with_text(
               code, L"Cannot create file \"" + path + L"\". " + step_text(code, path, root))
        .about(L"A fájl nem hozható létre: " + path);
}

// Raises win::Win32Error "Cannot create file "<path>". <the text of code>".
[[noreturn]] inline void throw_create_error(const std::wstring& path, DWORD code,
                                            const win::OwnRoot& root = {}) {
    throw create_error(path, code, root);
}

// A file refused for a reason outside the update, which the operator is told with the file. The
// text is the create error of the target it was for.
class FileRefusedError : public win::Win32Error {
  public:
    FileRefusedError(DWORD code, const std::wstring& target, std::wstring refused,
                     const win::OwnRoot& root = {})
        : win::Win32Error(create_error(target, code, root)), refused_(std::move(refused)) {}
    // The file refused.
    const std::wstring& refused() const { return refused_; }

  private:
    std::wstring refused_;
};

// A file that another program held for longer than the update waits (a scanner that does not
// let go, a help file open in a viewer): nothing else is wrong.
class FileHeldError : public FileRefusedError {
  public:
    using FileRefusedError::FileRefusedError;
    // The file that was held.
    const std::wstring& held() const { return refused(); }
};

// A file that this account may not write or delete (another account's, whose rights leave this
// one out): no wait helps.
class FileRightsError : public FileRefusedError {
  public:
    using FileRefusedError::FileRefusedError;
};

// A link or a device where one of the update's own files should be (platform/win/own_files.h):
// refused, nothing was done through it, and no wait changes it.
class FileInTheWayError : public FileRefusedError {
  public:
    FileInTheWayError(DWORD code, const std::wstring& path, const win::OwnRoot& root)
        : FileRefusedError(code, path, path, root), what_(win::describe_entry(path, root)) {
        // A name taken that no look finds: a link that leads nowhere (Wine shows none).
        if (code == win::kLinkInTheWay &&
            win::look_at(path, root).kind == win::Entry::Kind::Missing)
            what_ = L"hivatkozás, amely nem mutat létező helyre";
    }
    // What stands there ("hivatkozás, ide mutat: ...").
    const std::wstring& what_stands() const { return what_; }

  private:
    std::wstring what_;
};

// Raises the create error of target for code, the failure of an operation on path (root: the
// folder of the installation it lies in): a FileHeldError when another program holds path, a
// FileRightsError when this account may not write it, a FileInTheWayError for a link or a device
// at path.
[[noreturn]] inline void throw_failure(const std::wstring& target, DWORD code,
                                       const std::wstring& path, const win::OwnRoot& root = {}) {
    if (code == win::kLinkInTheWay || code == win::kDeviceInTheWay)
        throw FileInTheWayError(code, path, root);
    if (win::is_hold(code, path)) throw FileHeldError(code, target, path);
    if (win::is_refusal_of_rights(code, path)) throw FileRightsError(code, target, path);
    throw_create_error(target, code, path == target ? root : win::OwnRoot());
}

}  // namespace ledg::update
