/*
 * Builds a text report of an error and drops it as a file into an outbox folder. BuildText fills
 * text_ once and Send reuses it, so the time in the report is that of the first call of either.
 * The subject is added when Send writes, so it can still be changed after the text was built.
 */
#include "platform/crash/report_sender.h"

#include <windows.h>

#include <atomic>
#include <utility>

#include "platform/win/files.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"

namespace ledg::crash {

namespace {

std::wstring two(int v) { return (v < 10 ? L"0" : L"") + std::to_wstring(v); }

// GetTempPathW ends its path with a backslash, so the folder is appended directly. A result above
// MAX_PATH means that the buffer was too small.
std::wstring default_outbox() {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) win::throw_last_error(L"GetTempPath");
    return std::wstring(temp, n) + L"Ledgora\\reports\\";
}

}  // namespace

// subject_ reads settings_ because the parameter has been moved from by then; this needs settings_
// declared before subject_.
ExceptionReport::ExceptionReport(std::wstring error_class, std::wstring message,
                                 ReportSettings settings)
    : class_(std::move(error_class)),
      message_(std::move(message)),
      settings_(std::move(settings)),
      subject_(settings_.mail_subject) {}

const std::wstring& ExceptionReport::BuildText() {
    if (!text_.empty()) return text_;
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    wchar_t module[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    text_ = L"date/time: " + std::to_wstring(t.wYear) + L"." + two(t.wMonth) + L"." + two(t.wDay) +
            L" " + two(t.wHour) + L":" + two(t.wMinute) + L":" + two(t.wSecond) +
            L"\r\nexecutable: " + module + L"\r\nexception class: " + class_ +
            L"\r\nexception message: " + message_ + L"\r\n";
    return text_;
}

std::wstring ExceptionReport::Send() {
    BuildText();
    std::wstring dir = settings_.outbox_dir.empty() ? default_outbox() : settings_.outbox_dir;
    if (dir.back() != L'\\') dir += L'\\';
    if (!win::create_folders(dir)) win::throw_last_error(L"CreateDirectory " + dir);
    // Tells apart reports written within one clock tick, while the process id separates programs
    // running at once. CREATE_NEW makes a name that is taken an error instead of an overwrite.
    static std::atomic<unsigned> serial{0};
    const std::wstring path = dir + L"report-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::GetTickCount64()) + L"-" +
                              std::to_wstring(++serial) + L".txt";
    const std::string body = win::to_utf8(L"Subject: " + subject_ + L"\r\n\r\n" + text_);
    // Share mode 0 keeps other programs from opening the file while it is written.
    win::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win::throw_last_error(L"CreateFile " + path);
    DWORD written = 0;
    if (!::WriteFile(file.get(), body.data(), static_cast<DWORD>(body.size()), &written, nullptr) ||
        written != body.size())
        win::throw_last_error(L"WriteFile " + path);
    return path;
}

}  // namespace ledg::crash
