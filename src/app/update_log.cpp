#include "app/update_log.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>

#include "platform/win/files.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"

namespace ledg::app {

namespace {

// A log of this size is set aside when a run starts; one older log is kept.
constexpr LONGLONG kLogLimit = 1024 * 1024;

std::wstring folder_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

UpdateLog::UpdateLog(std::wstring path) : path_(std::move(path)) {
    if (path_.empty()) return;
    win::create_folders(folder_of(path_));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data) &&
        (LONGLONG(data.nFileSizeHigh) << 32 | data.nFileSizeLow) > kLogLimit) {
        const std::wstring older = path_.substr(0, path_.size() - 4) + L".old.log";
        ::MoveFileExW(path_.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

std::wstring UpdateLog::default_path() {
    // The environment names the folder in every user session; the shell is asked (and loaded)
    // only when it does not.
    wchar_t value[MAX_PATH + 1];
    const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH) return std::wstring(value, n) + L"\\Ledgora\\javit.log";
    PWSTR folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(
            ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder)) &&
        folder && *folder)
        path = std::wstring(folder) + L"\\Ledgora\\javit.log";
    ::CoTaskMemFree(folder);
    return path;
}

void UpdateLog::write(const std::wstring& event) const noexcept {
    if (path_.empty()) return;
    try {
        SYSTEMTIME t{};
        ::GetLocalTime(&t);
        wchar_t stamp[64];
        std::swprintf(stamp, std::size(stamp), L"%04u.%02u.%02u %02u:%02u:%02u [%lu] ", t.wYear,
                      t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, ::GetCurrentProcessId());
        std::wstring line = stamp;
        for (wchar_t c : event) {
            if (c == L'\r')
                line += L" | ";
            else if (c != L'\n')
                line += c;
        }
        const std::string bytes = win::to_utf8(line + L"\r\n");
        // Appends are whole lines, also when two runs write at once.
        win::UniqueFile file(::CreateFileW(path_.c_str(), FILE_APPEND_DATA,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (file)
            ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                        nullptr);
    } catch (...) {
        // Without a log the update goes on as it would.
    }
}

}  // namespace ledg::app
