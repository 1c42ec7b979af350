#include "app/update_log.h"

#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/win/file_holds.h"
#include "platform/win/files.h"
#include "platform/win/handle.h"
#include "platform/win/own_files.h"
#include "platform/win/win32_error.h"

namespace ledg::app {

namespace {

// A log of this size is set aside when a run starts; one older log is kept.
constexpr LONGLONG kLogLimit = 1024 * 1024;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// Shorter waits for the log are not worth a line of it.
constexpr std::chrono::milliseconds kWorthLogging{500};

std::wstring folder_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The waits for the log while it is set aside, told by the first line of the run.
class RotationWait : public win::HoldEvents {
  public:
    void hold_ended(const std::wstring& path, std::chrono::milliseconds waited,
                    bool released) override {
        if (waited < kWorthLogging) return;
        line = L"várakozás: " + path + L" (egy másik program használta), " +
               std::to_wstring(waited.count()) + L" ms, " +
               (released ? L"felszabadult" : L"nem szabadult fel");
    }
    std::wstring line;
};

// "yyyy.mm.dd hh:mm:ss [" at the start of text.
bool starts_as_a_line(const std::string& text) {
    constexpr std::string_view kForm = "0000.00.00 00:00:00 [";
    if (text.size() < kForm.size() + 2) return false;
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) return false;
    }
    std::size_t i = kForm.size();
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > kForm.size() && i + 1 < text.size() && text[i] == ']' && text[i + 1] == ' ';
}

// The log's size, when it is an own plain file (nothing when it is not there or is not one).
std::optional<LONGLONG> size_of_log(const std::wstring& path) {
    win::UniqueFile file;
    if (win::open_own(path, {}, file) != ERROR_SUCCESS) return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return std::nullopt;
    return size.QuadPart;
}

}  // namespace

bool is_program_log(const std::wstring& path) {
    win::UniqueFile file;
    win::OwnOpen how;
    how.access = GENERIC_READ;
    if (win::open_own(path, how, file) != ERROR_SUCCESS) return false;
    std::string head(64, '\0');
    DWORD got = 0;
    if (!::ReadFile(file.get(), head.data(), static_cast<DWORD>(head.size()), &got, nullptr))
        return false;
    head.resize(got);
    if (head.starts_with(kByteOrderMark)) head.erase(0, 3);
    return starts_as_a_line(head);
}

UpdateLog::UpdateLog(std::wstring path) : path_(std::move(path)), folder_(folder_of(path_)) {
    if (path_.empty()) return;
    win::create_folders(folder_of(path_));
    // Looked up now, once: lines may be written from more than one thread.
    folder_.final_path();
    const auto size = size_of_log(path_);
    if (!size || *size <= kLogLimit) return;
    const std::wstring older = path_.substr(0, path_.size() - 4) + L".old.log";
    // Only the program's own log is set aside, and only over the older log of its own.
    std::wstring said;
    if (!is_program_log(path_)) {
        said = L"a napló nem a program naplója, nem nevezhető át, a végére ír: " + path_;
    } else if (win::path_exists(older) && !is_program_log(older)) {
        said = L"a régi napló helyén más áll, a napló nem nevezhető át, a végére ír: " + older +
               L" (" + win::describe_entry(older) + L")";
    } else {
        RotationWait wait;
        const DWORD code = win::retry_while_held(
            [&] { return win::move_own_file(path_, older, true); }, path_, &wait);
        said = wait.line;
        if (code != ERROR_SUCCESS)
            said += (said.empty() ? L"" : L"; ") + std::wstring(L"a napló nem nevezhető át (") +
                    win::system_message(code) + L"), a végére ír: " + path_;
    }
    if (!said.empty()) write(said);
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
        std::string bytes = win::to_utf8(line + L"\r\n");
        // Appends are whole lines, also when two runs write at once. A file that holds nothing
        // yet (made now, or made empty when the /log= path was tried) begins with the byte-order
        // mark; one that holds lines is appended to as it is.
        win::UniqueFile file;
        win::OwnOpen how;
        how.access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
        if (win::open_own(path_, how, file, folder_) == ERROR_FILE_NOT_FOUND) {
            how.disposition = CREATE_NEW;
            if (win::open_own(path_, how, file, folder_) != ERROR_SUCCESS) {
                // Made by another run in the meantime.
                how.disposition = OPEN_EXISTING;
                win::open_own(path_, how, file, folder_);
            }
        }
        if (!file) return;
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(file.get(), &size) && size.QuadPart == 0)
            bytes.insert(0, kByteOrderMark);
        DWORD written = 0;
        ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    } catch (...) {
        // Without a log the update goes on as it would.
    }
}

}  // namespace ledg::app
