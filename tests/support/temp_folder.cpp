// Temporary test folders.
#include "support/temp_folder.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/win/handle.h"
#include "platform/win/win32_error.h"

namespace ledg::test {

TempFolder::TempFolder() {
    // Tells apart folders made by one process within the same clock tick; the process id in the
    // name separates test programs that run side by side.
    static std::atomic<unsigned> counter{0};
    wchar_t base[MAX_PATH + 1]{};
    if (!::GetTempPathW(MAX_PATH + 1, base)) win::throw_last_error(L"GetTempPathW");
    path_ = std::wstring(base) + L"ledg-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(counter++);
    // An existing folder makes this call fail, so two tests can't silently share one.
    if (!::CreateDirectoryW(path_.c_str(), nullptr)) win::throw_last_error(L"CreateDirectoryW");
}

TempFolder::~TempFolder() {
    // Takes the error of opening or removing the folder, so one that a test has already removed
    // raises nothing here.
    std::error_code ec;
    // Read-only files would stop the removal on Windows.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
        ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::wstring& path, const std::string& content) {
    // Share mode 0 keeps others out only until the function returns and the handle closes.
    win::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win::throw_last_error(L"CreateFileW " + path);
    DWORD written = 0;
    if (!::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                     nullptr)) {
        win::throw_last_error(L"WriteFile " + path);
    }
}

// True for folders as well; a path whose attributes can't be read counts as absent.
bool file_exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace ledg::test
