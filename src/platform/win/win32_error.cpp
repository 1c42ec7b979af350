/*
 * Turns Win32 codes into exceptions that carry the code and a readable text, and converts text
 * between UTF-16 and code pages. The throwing helpers build a Win32Error, which asks the system
 * for the message, puts the context before it and stores it both as UTF-16 and, for what(), as
 * UTF-8.
 */
#include "platform/win/win32_error.h"

#include "platform/win/handle.h"

namespace ledg::win {

std::wstring system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer, so it must
    // be released with LocalFree. Ignoring inserts leaves marks such as %1 in the text, as no
    // arguments are supplied for them.
    DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (n && buffer) text.assign(buffer, n);
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) text = L"System error " + std::to_wstring(code);
    return text;
}

std::string to_code_page(const std::wstring& text, unsigned code_page) {
    if (text.empty()) return {};
    // The first call only counts the bytes, the second fills them. The explicit length keeps a
    // terminator out of the result.
    const int n = ::WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

std::wstring from_code_page(const std::string& text, unsigned code_page) {
    if (text.empty()) return {};
    const int n =
        ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

static std::wstring compose(DWORD code, const std::wstring& context) {
    std::wstring text = system_message(code);
    return context.empty() ? text : context + L": " + text;
}

Win32Error::Win32Error(DWORD code, const std::wstring& context)
    : std::runtime_error(to_utf8(compose(code, context))),
      code_(code),
      text_(compose(code, context)) {}

// The private tag type tells this constructor from the public one, which would put the system's
// message after the text.
Win32Error::Win32Error(DWORD code, const std::wstring& text, WholeText)
    : std::runtime_error(to_utf8(text)), code_(code), text_(text) {}

Win32Error Win32Error::with_text(DWORD code, const std::wstring& text) {
    return Win32Error(code, text, WholeText{});
}

void throw_last_error(const std::wstring& context) {
    // Read before the exception is built, because composing its text makes system calls that can
    // replace the last error.
    DWORD code = ::GetLastError();
    throw Win32Error(code, context);
}

void check_win32(LONG code, const std::wstring& context) {
    if (code != ERROR_SUCCESS) throw Win32Error(static_cast<DWORD>(code), context);
}

}  // namespace ledg::win
