/*
 * Each factory writes the arguments for one mode of hold_helper.exe, with %READY% and %QUIT% where
 * the event names belong. The constructor creates the events, fills in their names and returns
 * once the helper has signalled ready. From then on the helper runs beside the test until stop or
 * the destructor sets the quit event.
 */
#include "support/hold_helper.h"

#include <windows.h>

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
    // With a hold of 300 ms this gives: hold 300 %READY% %QUIT% "file". The trigger follows as a
    // further argument only when there is one.
    std::wstring arguments =
        L"hold " + std::to_wstring(hold.count()) + L" %READY% %QUIT% " + quoted(file);
    if (!trigger.empty()) arguments += L" " + quoted(trigger);
    return HoldHelper(arguments);
}

HoldHelper HoldHelper::holder(const std::vector<std::wstring>& files,
                              std::chrono::milliseconds hold) {
    std::wstring arguments = L"holdall " + std::to_wstring(hold.count()) + L" %READY% %QUIT%";
    for (const auto& f : files) arguments += L" " + quoted(f);
    return HoldHelper(arguments);
}

HoldHelper HoldHelper::until_after(const std::wstring& file, const std::wstring& trigger,
                                   std::chrono::milliseconds after) {
    return HoldHelper(L"release " + std::to_wstring(after.count()) + L" %READY% %QUIT% " +
                      quoted(file) + L" " + quoted(trigger));
}

HoldHelper::HoldHelper(const std::wstring& arguments) {
    static int serial = 0;
    const std::wstring tag =
        std::to_wstring(::GetCurrentProcessId()) + L"_h" + std::to_wstring(++serial);
    const std::wstring ready = L"ledg_hold_ready_" + tag, quit = L"ledg_hold_quit_" + tag;
    ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
    quit_.reset(::CreateEventW(nullptr, TRUE, FALSE, quit.c_str()));
    std::wstring args = arguments;
    // The placeholders stand before the quoted paths, so the first match is the right one even if
    // a path contains the same text. Both must be present, as replace throws when find returns
    // npos.
    args.replace(args.find(L"%READY%"), 7, ready);
    args.replace(args.find(L"%QUIT%"), 6, quit);
    const std::wstring exe = this_folder() + L"\\hold_helper.exe";
    process_ = start_helper(exe, quoted(exe) + L" " + args, ready_.get());
}

// Waits up to 30 seconds for the helper to end. Clearing process_ makes a second call, such as the
// destructor's after an explicit stop, return at once.
void HoldHelper::stop() {
    if (!process_) return;
    ::SetEvent(quit_.get());
    ::WaitForSingleObject(process_.get(), 30000);
    process_.reset();
}

HoldHelper::~HoldHelper() { stop(); }

}  // namespace ledg::test
