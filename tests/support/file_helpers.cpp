/*
 * Wraps the Win32 calls that tests use to inspect files, and runs helper processes beside the
 * test. A Holder creates two named events and passes their names on the command line: the helper
 * signals the first once it is ready, and the destructor sets the second to end it. start_helper
 * does the waiting in between, so a constructed Holder means a helper that has reported ready.
 */
#include "support/file_helpers.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/win/win32_error.h"

namespace ledg::test {

std::string read_all(const std::wstring& path) {
    // Sharing only reads makes this fail while another handle has the file open for writing or
    // without sharing, so a held file is read after its holder has ended.
    win::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win::throw_last_error(L"open " + path);
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.get(), &size);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        win::throw_last_error(L"read " + path);
    bytes.resize(read);
    return bytes;
}

std::uint64_t size_of(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return 0;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

std::vector<std::wstring> folder_entries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    win::UniqueFind find(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    // A folder that is missing gives the same empty list as one without entries.
    if (!find) return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find.get(), &found));
    // The file system's order is not fixed, and tests compare two listings with ==.
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring this_folder() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path, n);
    return text.substr(0, text.find_last_of(L'\\'));
}

win::UniqueKernelHandle start_helper(const std::wstring& exe, std::wstring command, HANDLE ready) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
        win::throw_last_error(L"CreateProcess " + exe);
    ::CloseHandle(info.hThread);
    win::UniqueKernelHandle process(info.hProcess);
    // ready comes first because the lowest signalled index is returned: a helper that ends early
    // gives index 1 and raises at once instead of using up the 30 seconds.
    HANDLE waits[] = {ready, process.get()};
    if (::WaitForMultipleObjects(2, waits, FALSE, 30000) != WAIT_OBJECT_0)
        throw std::runtime_error("the helper process did not get ready");
    return process;
}

Holder::Holder(const std::wstring& held) : Holder(this_folder() + L"\\payload_holder.exe", held) {}

Holder::Holder(const std::wstring& exe, const std::wstring& held) {
    static int serial = 0;
    // Process id and serial keep the event names apart between holders and between test programs
    // running at the same time.
    std::wstring tag = std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++serial);
    ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, (L"ledg_ready_" + tag).c_str()));
    quit_.reset(::CreateEventW(nullptr, TRUE, FALSE, (L"ledg_quit_" + tag).c_str()));
    // Both events must exist by now, since the helper gets only their names. An empty held goes as
    // "-", so the arguments after it keep their places.
    process_ = start_helper(exe,
                            L"\"" + exe + L"\" \"" + (held.empty() ? L"-" : held) +
                                L"\" ledg_ready_" + tag + L" ledg_quit_" + tag,
                            ready_.get());
}

Holder::~Holder() {
    ::SetEvent(quit_.get());
    ::WaitForSingleObject(process_.get(), 30000);
}

}  // namespace ledg::test
