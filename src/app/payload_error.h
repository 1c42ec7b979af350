// The error of reading or writing an embedded payload resource: the operator's message and the
// Win32 code behind it.
#pragma once

#include "platform/win/file_holds.h"
#include "platform/win/win32_error.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace ledg::app {

class PayloadError : public std::runtime_error {
  public:
    PayloadError(DWORD code, const std::wstring& text)
        : std::runtime_error(win::to_utf8(text)), code_(code), text_(text) {}
    // ERROR_RESOURCE_NAME_NOT_FOUND for a missing resource, else the code of the failed call.
    DWORD code() const { return code_; }
    const std::wstring& text() const { return text_; }

  private:
    DWORD code_;
    std::wstring text_;
};

// "Cannot create file "<path>". <the system's text for code>"
[[noreturn]] inline void throw_create_error(const std::wstring& path, DWORD code) {
    throw PayloadError(code, L"Cannot create file \"" + path + L"\". " + win::system_message(code));
}

// A file that another program held for longer than the update waits (a scanner that does not
// let go, a help file open in a viewer): the operator is told which file, and nothing else is
// wrong. The text is the create error of the target it was for.
class FileHeldError : public PayloadError {
  public:
    FileHeldError(DWORD code, const std::wstring& target, std::wstring held)
        : PayloadError(code,
                       L"Cannot create file \"" + target + L"\". " + win::system_message(code)),
          held_(std::move(held)) {}
    // The file that was held.
    const std::wstring& held() const { return held_; }

  private:
    std::wstring held_;
};

// Raises the create error of target for code, the failure of an operation on path: a
// FileHeldError when another program holds path.
[[noreturn]] inline void throw_failure(const std::wstring& target, DWORD code,
                                       const std::wstring& path) {
    if (win::is_hold(code, path)) throw FileHeldError(code, target, path);
    throw_create_error(target, code);
}

}  // namespace ledg::app
