// The error of reading or writing an embedded payload resource: the operator's message and the
// Win32 code behind it.
#pragma once

#include "platform/win/win32_error.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace ledg::update {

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

}  // namespace ledg::update
