// The error of a file the update cannot put in place or read: the Win32 error with the
// operator's text; a file that another program would not let go of is an error of its own.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "platform/win/file_holds.h"
#include "platform/win/win32_error.h"

namespace ledg::update {

// "Cannot create file "<path>". <the system's text for code>", for the operator "A fájl nem
// hozható létre: <path>".
inline win::Win32Error create_error(const std::wstring& path, DWORD code) {
    return win::Win32Error::with_text(
               code, L"Cannot create file \"" + path + L"\". " + win::system_message(code))
        .about(L"A fájl nem hozható létre: " + path);
}

// Raises win::Win32Error "Cannot create file "<path>". <the system's text for code>".
[[noreturn]] inline void throw_create_error(const std::wstring& path, DWORD code) {
    throw create_error(path, code);
}

// A file refused for a reason outside the update, which the operator is told with the file. The
// text is the create error of the target it was for.
class FileRefusedError : public win::Win32Error {
  public:
    FileRefusedError(DWORD code, const std::wstring& target, std::wstring refused)
        : win::Win32Error(create_error(target, code)), refused_(std::move(refused)) {}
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

// Raises the create error of target for code, the failure of an operation on path: a
// FileHeldError when another program holds path, a FileRightsError when this account may not
// write it.
[[noreturn]] inline void throw_failure(const std::wstring& target, DWORD code,
                                       const std::wstring& path) {
    if (win::is_hold(code, path)) throw FileHeldError(code, target, path);
    if (win::is_refusal_of_rights(code, path)) throw FileRightsError(code, target, path);
    throw_create_error(target, code);
}

}  // namespace ledg::update
