// The updater as scripts run it: /silent, /?, switches in any order, a command line not
// understood, a missing INI file and a server that does not answer.
#include <chrono>
#include <string>

#include "app/update_log.h"
#include "e2e/updater_fixture.h"
#include "support/file_helpers.h"
#include "support/watchdog.h"

namespace ledg::test {
namespace {

TEST_F(SilentUpdate, CompletesWithoutAMessageAndExitCodeZero) {
    const RunResult r = run(L"/SILENT");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_TRUE(r.messages.empty()) << (r.messages.empty() ? "" : narrow(r.messages[0]));
    EXPECT_TRUE(holds_payload(prg + L"ledgprg.exe", L"LEDGPRG"));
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
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_FALSE(file_exists(prg + L"ini.txt"));
}

// Switches count in any order and letter case, beside a folder (the first parameter only) and
// the log's place given first.
TEST_F(SilentUpdate, SwitchesCountInAnyOrderAndLetterCase) {
    const std::wstring fleet = temp / L"LOGS\\javit.log";
    const struct {
        std::wstring args;
        std::wstring mode;
    } cases[] = {
        {L"x /silent", L"mód /silent"},
        {L"/log=" + fleet + L" /VERYSILENT", L"mód /verysilent"},
        {prg + L" /Silent /verysilent", L"mód /silent /verysilent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.args));
        write_file(prg + L"ledgprg.exe", "old");
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exit_code, 0u);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_TRUE(holds_payload(prg + L"ledgprg.exe", L"LEDGPRG"));
        const auto lines = log_of(r, c.args.starts_with(L"/log=") ? fleet : L"");
        EXPECT_TRUE(has(lines, c.mode + L", parancssor: ")) << all(lines);
    }
}

// A parameter that is no switch, or two modes at once: nothing is done (no installation read,
// no file touched), the log names the parameter, and the run ends with 7. With /verysilent on
// the line no window appears; else the message with the parameter list is answered.
TEST_F(SilentUpdate, CommandLineNotUnderstoodChangesNothingAndEndsWithSeven) {
    const struct {
        std::wstring args;
        std::wstring logged;
        bool message;
    } cases[] = {
        {L"/verfy", L"/verfy", true},
        {L"/dryrun /verysilent", L"/dryrun", false},
        {L"/log=" + temp / L"a.log" + L" /silent /VERIFY",
         L"/verify (két mód egyszerre: /silent "
         L"/verify)",
         true},
        {L"/restore /verify /verysilent",
         L"/verify (két mód egyszerre: /restore /verify "
         L"/verysilent)",
         false},
        {L"/log /verysilent", L"/log", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.args));
        ::DeleteFileW(app::UpdateLog::default_path().c_str());
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exit_code, 7u);
        EXPECT_EQ(r.messages.size(), c.message ? 1u : 0u);
        EXPECT_TRUE(!c.message || shown(r, L"Lehetséges paraméterek:"));
        EXPECT_EQ(read_all(prg + L"ledgprg.exe"), "old");
        EXPECT_FALSE(file_exists(prg + L"ini.txt"));
        EXPECT_TRUE(file_exists(prg + L"temp\\a.tmp"));
        const auto lines = log_of(r, c.args.starts_with(L"/log=") ? temp / L"a.log" : L"");
        EXPECT_TRUE(has(lines, L"ismeretlen paraméter: " + c.logged)) << all(lines);
        EXPECT_FALSE(has(lines, L"telepítés: ")) << all(lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(),
                  L"vége, kilépési kód 7 (a parancssor nem értelmezhető: "
                  L"ismeretlen paraméter " +
                      c.logged + L")");
    }
}

// Nobody answers the message of a command line not understood: it presses its own button, and
// the program ends by itself.
TEST_F(SilentUpdate, MessageOfACommandLineNotUnderstoodClosesItself) {
    const auto process = launch(L"/verfy");
    ASSERT_TRUE(process);
    const DWORD pid = ::GetProcessId(process.get());
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30) * kSlowdown;
    while (::WaitForSingleObject(process.get(), 50) == WAIT_TIMEOUT &&
           std::chrono::steady_clock::now() < deadline) {
        HWND message = ::FindWindowW(nullptr, L"Üzenet");
        DWORD of = 0;
        if (message) ::GetWindowThreadProcessId(message, &of);
        seen = seen || of == pid;
    }
    ASSERT_EQ(::WaitForSingleObject(process.get(), 0), WAIT_OBJECT_0)
        << "still running after 30 s, the message seen: " << seen;
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(seen);
    EXPECT_EQ(read_all(prg + L"ledgprg.exe"), "old");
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
