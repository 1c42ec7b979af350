/*
 * Builds a sample installation in a temp folder and the registry, runs the real updater in it and
 * reads back what the run left behind. SetUp() has to come first, since launch() starts the
 * program in that folder and version() reads prg. run() and kill_when_present() both start through
 * launch(); run() hands on the process id and the messages in a RunResult, which log_of() and
 * shown() then search. The file checks compare the disk with payload(), bytes taken from the
 * updater's own resources, or with the text of old_content().
 */
#include "e2e/updater_fixture.h"

#include <shlobj.h>

#include <algorithm>
#include <map>
#include <memory>
#include <type_traits>

#include "app/update_log.h"
#include "data/U_Data.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/watchdog.h"
#include "platform/win/registry.h"
#include "support/dialog_closer.h"
#include "update/program_files.h"

namespace ledg::test {

// An unset variable gives an empty string, because a std::wstring must not be built from a null
// pointer; callers test empty().
std::wstring env(const wchar_t* name) {
    const wchar_t* v = _wgetenv(name);
    return v ? v : L"";
}

void SilentUpdate::SetUp() {
    // GTEST_SKIP() returns from this SetUp() only, so a derived SetUp() has to test IsSkipped()
    // before going on. TearDown() still runs.
    if (env(L"LEDG_PG_PORT").empty()) GTEST_SKIP() << "no test server (scripts/pg-env.sh)";
    prg = temp / L"LEDGPRG\\2026\\";
    for (const wchar_t* f : {L"LEDGPRG\\2026\\temp", L"DATA", L"LOG"})
        ::SHCreateDirectoryExW(nullptr, (temp / f).c_str(), nullptr);
    // narrow() converts character by character, so the folder and the server settings must be
    // ASCII to arrive unchanged.
    write_file(prg + L"sys.ini", "[SYS]\r\nDataPath=" + narrow(temp / L"DATA") +
                                     "\r\nSERVERNAME=" + narrow(env(L"LEDG_PG_HOST")) +
                                     "\r\nSERVERPORT=" + narrow(env(L"LEDG_PG_PORT")) +
                                     "\r\nDatabase=" + narrow(env(L"LEDG_PG_TEMPLATE")) + "\r\n");
    // Plain "old" is not what old_content() gives ("old ledgprg.exe"), so version() can say "old"
    // only after write_old_program().
    write_file(prg + L"ledgprg.exe", "old");
    write_file(prg + L"temp\\a.tmp");
    auto key = win::RegistryKey::create(HKEY_CURRENT_USER, L"Software\\Ledgora+");
    key->write_string(L"Utvonal", temp / L"LEDGPRG\\;");
    // The database login of the installation, stored encoded as the program reads it.
    auto db = win::RegistryKey::create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB");
    db->write_string(L"Username", data::credential_codec(data::CodecDirection::Encode, "brixot",
                                                         data::to_ansi(env(L"LEDG_PG_USER"))));
    db->write_string(L"Password", data::credential_codec(data::CodecDirection::Encode, "kavu",
                                                         data::to_ansi(env(L"LEDG_PG_PASSWORD"))));
}

void SilentUpdate::TearDown() {
    // Registry values outlive the process, so those written by SetUp() are removed here. A key
    // that does not open is passed over.
    if (auto key = win::RegistryKey::open(HKEY_CURRENT_USER, L"Software\\Ledgora+",
                                          win::KeyAccess::ReadWrite))
        key->delete_value(L"Utvonal");
    if (auto db = win::RegistryKey::open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB",
                                         win::KeyAccess::ReadWrite)) {
        db->delete_value(L"Username");
        db->delete_value(L"Password");
    }
}

win::UniqueKernelHandle SilentUpdate::launch(const std::wstring& args) {
    // CreateProcessW may write into the command line, so it gets a buffer that is not const. The
    // quotes keep a build path with spaces in one piece.
    std::wstring cmd = L"\"" LEDG_BUILD_DIR L"\\src\\javit.exe\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          temp.path().c_str(), &si, &pi)) {
        ADD_FAILURE() << "the updater did not start: error " << ::GetLastError();
        return {};
    }
    ::CloseHandle(pi.hThread);
    // The open process handle keeps the exit code readable after the process has ended.
    return win::UniqueKernelHandle(pi.hProcess);
}

bool SilentUpdate::kill_when_present(const std::wstring& args, const std::wstring& path) {
    const auto process = launch(args);
    if (!process) return false;
    bool caught = false;
    // The wait has no timeout and the loop no sleep, so that even a file present for a moment is
    // noticed.
    while (::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            // Termination fails when the process has just ended by itself, and then caught stays
            // false. It also completes asynchronously, hence the wait after the loop.
            caught = ::TerminateProcess(process.get(), 9) != 0;
            break;
        }
    }
    ::WaitForSingleObject(process.get(), 30000);
    return caught;
}

namespace {

// Compared with the whole window text: if the caption differs, even in its date, run() finds no
// main window to close.
constexpr wchar_t kMainCaption[] = L"Ledgora+ verzió frissítés - 2026.01.21";

// A window procedure's calling convention (stdcall on 32-bit): a plain function, not a lambda.
BOOL CALLBACK collect_visible_of(HWND w, LPARAM lp) {
    // lp points to the pair on the stack of windows_of(), which is valid because EnumWindows
    // returns only after the last callback.
    auto& [of, windows] = *reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid == of && ::IsWindowVisible(w)) windows.push_back(w);
    // FALSE would end the enumeration at this window.
    return TRUE;
}

// The visible top-level windows of a process.
std::vector<HWND> windows_of(DWORD pid) {
    std::pair<DWORD, std::vector<HWND>> found{pid, {}};
    ::EnumWindows(collect_visible_of, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

// The main window when the program waits in it for the operator: no message window open (it
// would disable the main window), nothing else on the screen.
HWND waiting_main_window(DWORD pid) {
    const auto windows = windows_of(pid);
    if (windows.size() != 1 || window_text(windows[0]) != kMainCaption ||
        !::IsWindowEnabled(windows[0]))
        return nullptr;
    return windows[0];
}

// Each entry starts with a space, so the result follows directly after "its windows:", for
// example: "Title" (Class, disabled).
std::string seen_windows(DWORD pid) {
    std::string seen;
    for (HWND w : windows_of(pid)) {
        wchar_t cls[64] = {};
        ::GetClassNameW(w, cls, 64);
        seen += " \"" + win::to_utf8(window_text(w)) + "\" (" + win::to_utf8(cls) +
                (::IsWindowEnabled(w) ? ")" : ", disabled)");
    }
    return seen.empty() ? " none" : seen;
}

}  // namespace

// Polls the process until it ends, while a DialogCloser deals with its message windows. Zero turns
// off either closing condition; with both off, the main window is never closed from here.
RunResult SilentUpdate::run(const std::wstring& args, std::size_t close_after_messages,
                            std::chrono::milliseconds close_after) {
    const auto started = std::chrono::steady_clock::now();
    const win::UniqueKernelHandle process = launch(args);
    // The default result has exit code 0, but launch() has already recorded the failure.
    if (!process) return {};
    RunResult r;
    r.process_id = ::GetProcessId(process.get());
    {
        DialogCloser closer(r.process_id);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(120) * kSlowdown;
        // The 100 ms wait both paces the loop and detects the end of the process.
        while (::WaitForSingleObject(process.get(), 100) == WAIT_TIMEOUT) {
            if (HWND report = ::FindWindowW(nullptr, L"Ledgora frissítés - hiba")) {
                // The operator reads the error report and closes the program from it.
                for (HWND c = ::GetWindow(report, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
                    if (window_text(c) == L"&Bezárás") ::PostMessageW(c, BM_CLICK, 0, 0);
            }
            const bool time_up =
                close_after.count() > 0 && std::chrono::steady_clock::now() - started > close_after;
            // The operator closes the main window once the messages are answered and the
            // program waits in it.
            if (!r.closed &&
                (time_up || (close_after_messages && closer.count() >= close_after_messages))) {
                // While a message is open or the window is disabled this gives null, and the next
                // turn tries again. Setting closed keeps WM_CLOSE from being posted twice.
                if (HWND w = waiting_main_window(r.process_id)) {
                    ::PostMessageW(w, WM_CLOSE, 0, 0);
                    r.closed = true;
                }
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the updater did not end; " << closer.count()
                              << " messages answered, its windows:" << seen_windows(r.process_id);
                ::TerminateProcess(process.get(), 99);
            }
        }
        // Taken before the closer goes out of scope.
        r.messages = closer.messages();
    }
    ::GetExitCodeProcess(process.get(), &r.exit_code);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
}

// The returned reference stays valid while other resources are added, because std::map does not
// move its elements.
const std::string& SilentUpdate::payload(const wchar_t* resource) {
    // Read once: the program file is tens of megabytes, and compared many times.
    static std::map<std::wstring, std::string> read;
    if (const auto known = read.find(resource); known != read.end()) return known->second;
    // Mapped as data, the program's code does not run; only its resources are read.
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&::FreeLibrary)> program(
        ::LoadLibraryExW(LEDG_BUILD_DIR L"\\src\\javit.exe", nullptr,
                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE),
        &::FreeLibrary);
    HRSRC found = program ? ::FindResourceW(program.get(), resource, RT_RCDATA) : nullptr;
    HGLOBAL loaded = found ? ::LoadResource(program.get(), found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) {
        ADD_FAILURE() << "no resource " << win::to_utf8(resource) << " in the updater: error "
                      << ::GetLastError();
        // This stores an empty string, so later calls for the same resource return it without a
        // second failure.
        return read[resource];
    }
    // The bytes are copied before the module is freed, with an explicit size since they may
    // contain zeros.
    return read[resource] =
               std::string(static_cast<const char*>(bytes), ::SizeofResource(program.get(), found));
}

::testing::AssertionResult SilentUpdate::holds_payload(const std::wstring& path,
                                                       const wchar_t* resource) {
    const std::string& want = payload(resource);
    if (!file_exists(path))
        return ::testing::AssertionFailure() << win::to_utf8(path) << " is missing";
    const std::string have = read_all(path);
    if (have == want) return ::testing::AssertionSuccess();
    // Equal sizes in this message mean that the content differs, as after one changed byte.
    return ::testing::AssertionFailure()
           << win::to_utf8(path) << " holds " << have.size() << " bytes, not the " << want.size()
           << " of " << win::to_utf8(resource);
}

void SilentUpdate::write_old_program(const std::wstring& folder) {
    // The target is appended directly, so folder must end with a backslash.
    for (const auto& f : update::kProgramFiles)
        write_file(folder + f.target, old_content(f.target));
}

std::string SilentUpdate::version() {
    std::vector<std::wstring> want = {L"sys.ini", L"temp"};
    for (const auto& f : update::kProgramFiles) want.push_back(f.target);
    // The lists are compared position by position, so both need the same order.
    std::sort(want.begin(), want.end());
    // The previous version kept by an update that went through (its own tests are
    // tests/update/kept_version_test.cpp and tests/e2e/restore_test.cpp).
    auto entries = folder_entries(temp / L"LEDGPRG\\2026");
    std::erase(entries, L"elozo");
    if (entries != want) {
        std::string all = "other files:";
        for (const auto& e : entries) all.append(" ").append(win::to_utf8(e));
        return all;
    }
    // A file that matches neither version is not counted: four old files and a damaged one give "4
    // old and 0 new".
    std::size_t old_files = 0, new_files = 0;
    for (const auto& f : update::kProgramFiles) {
        const std::string content = read_all(prg + f.target);
        if (content == old_content(f.target))
            ++old_files;
        else if (content == payload(f.resource))
            ++new_files;
    }
    // 5 has to equal the number of entries in kProgramFiles. With a sixth, a folder of old files
    // would give "6 old and 0 new".
    if (old_files == 5) return "old";
    if (new_files == 5) return "new";
    return std::to_string(old_files) + " old and " + std::to_string(new_files) + " new";
}

bool SilentUpdate::shown(const RunResult& r, const std::wstring& text) {
    for (const auto& m : r.messages)
        if (m.find(text) != std::wstring::npos) return true;
    return false;
}

std::vector<std::wstring> SilentUpdate::log_of(const RunResult& r, const std::wstring& path) {
    std::vector<std::wstring> lines;
    const std::wstring file = path.empty() ? app::UpdateLog::default_path() : path;
    // A run without a log gives no lines, not a failure.
    if (!file_exists(file)) return lines;
    const std::wstring text = win::from_utf8(read_all(file));
    // The brackets keep process 12 from matching lines of process 123. Text up to and including
    // the tag is cut off, so "… [12] abc" becomes "abc".
    const std::wstring tag = L"[" + std::to_wstring(r.process_id) + L"] ";
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find(L"\r\n", at);
        const std::wstring line = text.substr(at, end - at);
        if (const auto t = line.find(tag); t != std::wstring::npos)
            lines.push_back(line.substr(t + tag.size()));
        // A last line without a line break ends the loop; otherwise 2 skips the "\r\n".
        at = end == std::wstring::npos ? text.size() : end + 2;
    }
    return lines;
}

bool SilentUpdate::has(const std::vector<std::wstring>& lines, const std::wstring& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& l) { return l.find(part) != std::wstring::npos; });
}

// Joins the lines as UTF-8 for failure messages.
std::string SilentUpdate::all(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const auto& l : lines) text += l + L"\n";
    return win::to_utf8(text);
}

}  // namespace ledg::test
