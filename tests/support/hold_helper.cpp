#include "support/hold_helper.h"

#include <windows.h>

#include <stdexcept>

#include "platform/win/win32_error.h"
#include "support/file_helpers.h"

namespace ledg::test {

namespace {

std::wstring quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

}  // namespace

HoldHelper HoldHelper::scanner(const std::vector<std::wstring>& folders,
                               std::chrono::milliseconds hold) {
    std::wstring arguments = L"scan " + std::to_wstring(hold.count());
    arguments += L" %READY% %QUIT%";
    for (const auto& f : folders) arguments += L" " + quoted(f);
    return HoldHelper(arguments);
}

HoldHelper HoldHelper::holder(const std::wstring& file, std::chrono::milliseconds hold,
                              const std::wstring& trigger) {
    std::wstring arguments =
        L"hold " + std::to_wstring(hold.count()) + L" %READY% %QUIT% " + quoted(file);
    if (!trigger.empty()) arguments += L" " + quoted(trigger);
    return HoldHelper(arguments);
}

HoldHelper::HoldHelper(const std::wstring& arguments) {
    static int serial = 0;
    const std::wstring tag =
        std::to_wstring(::GetCurrentProcessId()) + L"_h" + std::to_wstring(++serial);
    const std::wstring ready = L"ledg_hold_ready_" + tag, quit = L"ledg_hold_quit_" + tag;
    ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
    quit_.reset(::CreateEventW(nullptr, TRUE, FALSE, quit.c_str()));
    std::wstring args = arguments;
    args.replace(args.find(L"%READY%"), 7, ready);
    args.replace(args.find(L"%QUIT%"), 6, quit);
    const std::wstring exe = this_folder() + L"\\hold_helper.exe";
    std::wstring command = quoted(exe) + L" " + args;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
        win::throw_last_error(L"CreateProcess " + exe);
    ::CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    HANDLE waits[] = {ready_.get(), process_.get()};
    if (::WaitForMultipleObjects(2, waits, FALSE, 30000) != WAIT_OBJECT_0)
        throw std::runtime_error("the hold helper did not get ready");
}

void HoldHelper::stop() {
    if (!process_) return;
    ::SetEvent(quit_.get());
    ::WaitForSingleObject(process_.get(), 30000);
    process_.reset();
}

HoldHelper::~HoldHelper() { stop(); }

}  // namespace ledg::test
