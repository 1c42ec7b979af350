// The updater as scripts run it: the real program in a sample installation, with the test
// run's PostgreSQL as the installation's server; messages are answered as an operator would.
#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "install/U_Data.h"
#include "platform/win/registry.h"
#include "support/dialog_closer.h"
#include "support/temp_folder.h"

namespace ledg::test {
namespace {

std::wstring env(const wchar_t* name) {
    const wchar_t* v = _wgetenv(name);
    return v ? v : L"";
}

struct RunResult {
    DWORD exit_code = 0;
    std::vector<std::wstring> messages;
};

class SilentUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        if (env(L"LEDG_PG_PORT").empty()) GTEST_SKIP() << "no test server (scripts/pg-env.sh)";
        prg = temp / L"LEDGPRG\\2026\\";
        for (const wchar_t* f : {L"LEDGPRG\\2026\\temp", L"DATA", L"LOG"})
            ::SHCreateDirectoryExW(nullptr, (temp / f).c_str(), nullptr);
        write_file(prg + L"sys.ini",
                   "[SYS]\r\nDataPath=" + narrow(temp / L"DATA") + "\r\nSERVERNAME=" +
                       narrow(env(L"LEDG_PG_HOST")) + "\r\nSERVERPORT=" + narrow(env(L"LEDG_PG_PORT")) +
                       "\r\nDatabase=" + narrow(env(L"LEDG_PG_TEMPLATE")) + "\r\n");
        write_file(prg + L"ledgprg.exe", "old");
        write_file(prg + L"temp\\a.tmp");
        auto key = win::RegistryKey::open(HKEY_CURRENT_USER, L"Software\\Ledgora+", true, true);
        key->write_string(L"Utvonal", temp / L"LEDGPRG\\;");
        // The database login of the installation, stored encoded as the program reads it.
        auto db = win::RegistryKey::open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB", true, true);
        db->write_string(L"Username", install::credential_codec(
                                          "be", "brixot", install::to_ansi(env(L"LEDG_PG_USER"))));
        db->write_string(L"Password", install::credential_codec(
                                          "be", "kavu", install::to_ansi(env(L"LEDG_PG_PASSWORD"))));
    }

    void TearDown() override {
        if (auto key = win::RegistryKey::open(HKEY_CURRENT_USER, L"Software\\Ledgora+", true, false))
            key->delete_value(L"Utvonal");
        if (auto db = win::RegistryKey::open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB", true, false)) {
            db->delete_value(L"Username");
            db->delete_value(L"Password");
        }
    }

    static std::string narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

    // Runs the updater; after messages answered, closes its main window when it is still open.
    RunResult run(const std::wstring& args, std::size_t close_after_messages = 0,
                  std::chrono::milliseconds close_after = std::chrono::milliseconds(0)) {
        const auto started = std::chrono::steady_clock::now();
        std::wstring cmd = L"\"" LEDG_BUILD_DIR L"\\src\\javit.exe\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // Wine now and then refuses a start right after the previous program ended: the start
        // is tried again (the program itself has not run then).
        DWORD start_error = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 temp.path().c_str(), &si, &pi)) {
                start_error = 0;
                break;
            }
            start_error = ::GetLastError();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (start_error != 0) {
            ADD_FAILURE() << "the updater did not start: error " << start_error;
            return {};
        }
        RunResult r;
        {
            DialogCloser closer(pi.dwProcessId);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (::WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT) {
                if (HWND report = ::FindWindowW(nullptr, L"Ledgora frissítés - hiba")) {
                    // The operator reads the error report and closes the program from it.
                    for (HWND c = ::GetWindow(report, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
                        if (window_text(c) == L"&Bezárás") ::PostMessageW(c, BM_CLICK, 0, 0);
                }
                const bool time_up = close_after.count() > 0 &&
                                     std::chrono::steady_clock::now() - started > close_after;
                if (time_up || (close_after_messages && closer.count() >= close_after_messages)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    if (HWND w = ::FindWindowW(nullptr, L"Ledgora+ verzió frissítés - 2026.01.21"))
                        ::PostMessageW(w, WM_CLOSE, 0, 0);
                }
                if (std::chrono::steady_clock::now() > deadline) {
                    ADD_FAILURE() << "the updater did not end";
                    ::TerminateProcess(pi.hProcess, 99);
                }
            }
            r.messages = closer.messages();
        }
        ::GetExitCodeProcess(pi.hProcess, &r.exit_code);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        return r;
    }

    static bool shown(const RunResult& r, const std::wstring& text) {
        for (const auto& m : r.messages)
            if (m.find(text) != std::wstring::npos) return true;
        return false;
    }

    TempFolder temp;
    std::wstring prg;
};

TEST_F(SilentUpdate, CompletesWithoutAMessageAndExitCodeZero) {
    const RunResult r = run(L"/SILENT");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_TRUE(r.messages.empty()) << (r.messages.empty() ? "" : narrow(r.messages[0]));
    WIN32_FILE_ATTRIBUTE_DATA d{};
    ASSERT_TRUE(::GetFileAttributesExW((prg + L"ledgprg.exe").c_str(), GetFileExInfoStandard, &d));
    EXPECT_EQ(d.nFileSizeLow, 25654000u);
    EXPECT_TRUE(file_exists(temp / L"LOG\\GYSE2026.ZIP"));
    EXPECT_FALSE(file_exists(prg + L"temp\\a.tmp"));
}

TEST_F(SilentUpdate, ParameterListEndsTheProgramWithoutAnUpdate) {
    const RunResult r = run(L"/?");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_TRUE(shown(r, L"Lehetséges paraméterek:"));
    EXPECT_FALSE(file_exists(prg + L"ini.txt"));
}

// Without a main INI file the path message comes twice (show handler and start button), no
// update runs and the window stays open until the operator closes it.
TEST_F(SilentUpdate, MissingIniShowsThePathMessageTwiceAndEndsNotCompleted) {
    ::DeleteFileW((prg + L"sys.ini").c_str());
    const RunResult r = run(L"/silent", 2);
    std::size_t path_messages = 0;
    for (const auto& m : r.messages)
        if (m.find(L"Az útvonal beállítás hibás !") != std::wstring::npos) ++path_messages;
    EXPECT_EQ(path_messages, 2u);
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_FALSE(file_exists(prg + L"ini.txt"));
}

// Only the first parameter counts: "/silent" after another one leaves the window waiting for
// the operator, who closes it.
TEST_F(SilentUpdate, SilentAsSecondParameterWaitsForTheOperator) {
    const RunResult r = run(L"x /silent", 0, std::chrono::milliseconds(4000));
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_FALSE(file_exists(prg + L"ini.txt"));
}

// A server that does not answer: the session's first connection fails quietly, the probe's
// connection fails again and its error reaches the error report; closing the program from
// there ends it with code 2 and no update.
TEST_F(SilentUpdate, UnreachableServerReachesTheErrorReport) {
    write_file(prg + L"sys.ini", "[SYS]\r\nSERVERNAME=127.0.0.1\r\nSERVERPORT=1\r\nDatabase=" +
                                     narrow(env(L"LEDG_PG_TEMPLATE")) + "\r\n");
    const RunResult r = run(L"/silent");
    EXPECT_EQ(r.exit_code, 2u);
    EXPECT_FALSE(file_exists(prg + L"ini.txt"));
}

}  // namespace
}  // namespace ledg::test
