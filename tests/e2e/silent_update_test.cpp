// The updater as scripts run it: /silent, /?, the parameters that do not count, a missing INI
// file and a server that does not answer.
#include <chrono>
#include <string>

#include "e2e/updater_fixture.h"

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

// Only the first parameter counts: "/silent" after another one leaves the window waiting for
// the operator, who closes it.
TEST_F(SilentUpdate, SilentAsSecondParameterWaitsForTheOperator) {
    const RunResult r = run(L"x /silent", 0, std::chrono::milliseconds(4000));
    EXPECT_TRUE(r.closed);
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
