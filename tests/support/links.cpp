#include "support/links.h"

#include <windows.h>

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"

namespace ledg::test {

namespace {

// The host's name of a Windows path, through Wine's own export.
std::string unix_name(const std::wstring& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) throw std::runtime_error("not under Wine: no wine_get_unix_file_name");
    char* name = convert(path.c_str());
    if (!name) throw std::runtime_error("no host name for " + win::to_utf8(path));
    std::string out(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

// Runs a host shell command and waits until it has written done (Wine hands no exit code of a
// Unix program back).
void host_shell(const std::string& command, const std::wstring& done) {
    const std::string script = command + " && : > '" + unix_name(done) + "'";
    std::wstring line = L"/bin/sh -c \"" + win::from_utf8(script) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi))
        win::throw_last_error(L"CreateProcessW /bin/sh");
    if (pi.hThread) ::CloseHandle(pi.hThread);
    if (pi.hProcess) ::CloseHandle(pi.hProcess);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the host did not run: " + command);
        ::Sleep(5);
    }
    ::DeleteFileW(done.c_str());
}

std::wstring done_mark(const std::wstring& link) {
    wchar_t base[MAX_PATH + 1]{};
    ::GetTempPathW(MAX_PATH + 1, base);
    const auto slash = link.find_last_of(L'\\');
    return std::wstring(base) + L"ledg-link-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           link.substr(slash + 1) + L".done";
}

}  // namespace

PlantedLink::PlantedLink(std::wstring link, const std::wstring& target) : link_(std::move(link)) {
    host_shell("ln -s '" + unix_name(target) + "' '" + unix_name(link_) + "'", done_mark(link_));
}

PlantedLink::~PlantedLink() {
    try {
        // Whatever stands at the name now: the link, or what the program put in its place.
        host_shell("rm -f '" + unix_name(link_) + "'", done_mark(link_));
    } catch (...) {
        // The test's folder is removed all the same; the test's output says what stayed.
        went_on_past([](const std::wstring& line) { std::cerr << win::to_utf8(line) << '\n'; },
                     L"a teszt linkjének eltávolítása: " + link_);
    }
}

}  // namespace ledg::test
