// The error of a file the update cannot put in place or read: the Win32 error with the
// operator's text.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win/win32_error.h"

namespace ledg::update {

// Raises win::Win32Error "Cannot create file "<path>". <the system's text for code>".
[[noreturn]] inline void throw_create_error(const std::wstring& path, DWORD code) {
    throw win::Win32Error::with_text(
        code, L"Cannot create file \"" + path + L"\". " + win::system_message(code));
}

}  // namespace ledg::update
