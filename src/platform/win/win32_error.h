// The one error type for Win32 failures: the code and the system's message text.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace ledg::win {

// The system's message text for a Win32 error code, without the trailing line break.
std::wstring system_message(DWORD code);

// UTF-16 <-> the bytes of a code page (CP_ACP: the system's ANSI code page).
std::string to_code_page(const std::wstring& text, unsigned code_page);
std::wstring from_code_page(const std::string& text, unsigned code_page);
// UTF-16 <-> UTF-8 for exception texts (what() is narrow).
inline std::string to_utf8(const std::wstring& text) { return to_code_page(text, CP_UTF8); }
inline std::wstring from_utf8(const std::string& text) { return from_code_page(text, CP_UTF8); }

class Win32Error : public std::runtime_error {
  public:
    // context says what failed ("RegOpenKeyEx Software\\Ledgora+"); may be empty.
    Win32Error(DWORD code, const std::wstring& context = {});
    // A failure told in the caller's own words (the operator's message, which names the
    // system's text itself), with the code behind it.
    static Win32Error with_text(DWORD code, const std::wstring& text);
    DWORD code() const { return code_; }
    const std::wstring& text() const { return text_; }
    // What failed, in the operator's words ("A fájl nem hozható létre: <path>"), when the one
    // who raised it knows; the error report puts it above the details (platform/error_text.h).
    const std::wstring& summary() const { return summary_; }
    Win32Error& about(std::wstring summary) {
        summary_ = std::move(summary);
        return *this;
    }

  private:
    struct WholeText {};
    Win32Error(DWORD code, const std::wstring& text, WholeText);

    DWORD code_;
    std::wstring text_;
    std::wstring summary_;
};

// Raise for a failed call that sets the last error: read GetLastError() first thing.
[[noreturn]] void throw_last_error(const std::wstring& context = {});

// Raise for a call that returns its code (the Reg* family), unless it is ERROR_SUCCESS.
void check_win32(LONG code, const std::wstring& context = {});

}  // namespace ledg::win
