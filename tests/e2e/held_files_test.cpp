// /verysilent on a machine where other programs hold files for a while: a scanner that opens
// every new or changed file, a viewer that holds one file. A hold of a moment is waited out and
// the update completes; a hold that does not end is a message naming the file, exit code 1 and
// the old program, never the error report; nothing is left stray after the next start.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "update/file_staging.h"
#include "update/program_files.h"
#include "update/swap_journal.h"
#include "e2e/updater_fixture.h"
#include "platform/win/file_holds.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/hold_helper.h"

namespace ledg::test {
namespace {

using namespace std::chrono_literals;

class HeldFiles : public SilentUpdate {
  protected:
    void SetUp() override {
        SilentUpdate::SetUp();
        if (IsSkipped()) return;
        for (const auto& f : update::kProgramFiles) write_file(prg + f.target, "old");
        write_file(temp / L"LOG\\TCSOP.ZIP", "last year's groups");
    }

    // The program folder holds the five files of one version and nothing else (after an
    // update, the previous version kept in elozo).
    void expect_program(bool updated) {
        std::vector<std::wstring> want = {L"sys.ini", L"temp"};
        if (updated) want.push_back(L"elozo");
        for (const auto& f : update::kProgramFiles) want.push_back(f.target);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(folder_entries(temp / L"LEDGPRG\\2026"), want);
        for (const auto& f : update::kProgramFiles) {
            const auto facts = update::file_facts(prg + f.target);
            ASSERT_TRUE(facts) << win::to_utf8(f.target);
            EXPECT_EQ(facts->size != 3, updated) << win::to_utf8(f.target);
        }
        // Last year's TB package stays with the old program; the new ones come with the new.
        const std::vector<std::wstring> packages =
            updated ? std::vector<std::wstring>{L"GYSE2026.ZIP", L"TCSOP.ZIP"}
                    : std::vector<std::wstring>{L"TCSOP.ZIP"};
        EXPECT_EQ(folder_entries(temp / L"LOG"), packages);
    }
};

// Holds of a moment, each before or during the update: every one ends with the new program, and
// the log shows the wait. (A wait shorter than half a second is not worth a line of the log: the
// scanners here hold longer, and the engine's tests show the shorter ones.)
TEST_F(HeldFiles, HoldsOfAMomentAreWaitedOut) {
    const std::wstring folder = temp / L"LEDGPRG\\2026", log = temp / L"LOG";
    // waited: the file whose wait the log must show (a scanner's holds fall where they may).
    const struct {
        const char* what;
        std::function<HoldHelper()> start;
        std::wstring waited;
    } cases[] = {
        {"a scanner holding each new file 700 ms",
         [&] {
             return HoldHelper::scanner({folder, log}, 700ms);
         },
         L""},
        {"a scanner holding each new file 1 s",
         [&] {
             return HoldHelper::scanner({folder, log}, 1000ms);
         },
         L""},
        // The program looks at its files first when it starts (up to a few seconds here): a
        // hold from before the start that lasts six seconds is met for sure.
        {"ini.txt held 6 s from before the start",
         [&] { return HoldHelper::holder(prg + L"ini.txt", 6000ms); }, prg + L"ini.txt"},
        // Held until a moment after the program's last step before it needs the file, so that
        // the program meets the hold however long its start and its swap take.
        {"TCSOP.ZIP held until 1.5 s after the package before it is written",
         [&] {
             ::CreateDirectoryW(log.c_str(), nullptr);
             write_file(log + L"\\TCSOP.ZIP", "last year's package");
             ::DeleteFileW((log + L"\\GYSE2026.ZIP").c_str());
             return HoldHelper::until_after(log + L"\\TCSOP.ZIP", log + L"\\GYSE2026.ZIP", 1500ms);
         },
         temp / L"DATA\\..\\LOG\\TCSOP.ZIP"},
        // From the first new copy on, some tens of milliseconds before the program swaps uzem.chm,
        // the last program file: a hold that begins after the program's first look.
        {"uzem.chm held 2 s from the moment the first new copy is written",
         [&] {
             return HoldHelper::holder(prg + L"uzem.chm", 2000ms,
                                       prg + L"ini.txt" + update::kStagedSuffix);
         },
         prg + L"uzem.chm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : update::kProgramFiles) write_file(prg + f.target, "old");
        RunResult r;
        {
            HoldHelper other = c.start();
            r = run(L"/verysilent");
        }
        const auto lines = log_of(r);
        EXPECT_EQ(r.exit_code, 0u) << all(lines);
        EXPECT_TRUE(r.messages.empty());
        expect_program(true);
        EXPECT_TRUE(holds_payload(temp / L"LOG\\TCSOP.ZIP", L"TCSOPZIP"));
        EXPECT_EQ(lines.back(), L"vége, kilépési kód 0 (frissítve)");
        // The wait's line: "várakozás: <file> (egy másik program használta), <n> ms, felszabadult".
        const std::wstring begins =
            L"várakozás: " +
            (c.waited.empty() ? L"" : c.waited + L" (egy másik program használta), ");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::wstring& l) {
            return l.starts_with(begins) && l.ends_with(L" ms, felszabadult");
        })) << all(lines);
        EXPECT_FALSE(has(lines, L"nem szabadult fel")) << all(lines);
    }
}

// A viewer that does not let go of uzem.chm, from before the start or from the swap on (with the
// program's side copy held past the failure, so that the roll-back waits too): the file is
// named, the run ends with 1 within the budget and the old program stays; the next start
// leaves nothing stray.
TEST_F(HeldFiles, AHoldThatDoesNotEndIsNamedAndKeepsTheOldProgram) {
    const std::wstring side = prg + L"ledgprg.exe" + update::kSideSuffix;
    for (const bool during_swap : {false, true}) {
        SCOPED_TRACE(during_swap ? "from the swap on" : "from before the start");
        RunResult r;
        {
            HoldHelper viewer =
                HoldHelper::holder(prg + L"uzem.chm", 0ms,
                                   during_swap ? prg + L"uzem.chm" + update::kStagedSuffix : L"");
            std::optional<HoldHelper> scanner;
            if (during_swap) scanner = HoldHelper::holder(side, win::kHoldBudget + 2s, side);
            r = run(L"/verysilent");
        }
        const auto lines = log_of(r);
        EXPECT_EQ(r.exit_code, 1u) << all(lines);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_FALSE(has(lines, L"Bezárás")) << all(lines);
        EXPECT_TRUE(has(lines,
                        L"üzenet: A frissítés nem sikerült, mert egy fájlt egy másik "
                        L"program használja !"))
            << all(lines);
        EXPECT_TRUE(has(lines, L"Fájl: " + prg + L"uzem.chm — válasz: OK")) << all(lines);
        EXPECT_TRUE(has(lines, L"várakozás: " + prg + L"uzem.chm (egy másik program használta), "))
            << all(lines);
        EXPECT_TRUE(has(lines, L" ms, nem szabadult fel")) << all(lines);
        if (during_swap) {
            EXPECT_TRUE(has(lines, L"várakozás: " + prg +
                                       L"ledgprg.exe (egy másik program "
                                       L"használta), "))
                << all(lines);
        }
        // One budget, two when the roll-back waits too, and a generous margin.
        EXPECT_LT(r.seconds, 2.0 * win::kHoldBudget.count() / 1000 + 15.0);
        expect_program(false);

        const RunResult next = run(L"/?");
        EXPECT_EQ(next.exit_code, 0u);
        expect_program(false);
    }
}

// A print spooler holding thirty files of the program's "temp" folder for good: the run waits
// for them no longer than the ceiling of its waits (a file's budget each until then), completes
// with 0 and names every held file once in the log; once the spooler lets go, the next update
// empties the folder.
TEST_F(HeldFiles, ManyHeldTemporaryFilesCostNoMoreThanTheCeiling) {
    std::vector<std::wstring> held;
    for (int i = 0; i < 30; ++i) {
        held.push_back(prg + L"temp\\nyomtat" + std::to_wstring(i) + L".tmp");
        write_file(held.back(), "print job");
    }
    RunResult r;
    {
        HoldHelper spooler = HoldHelper::holder(held, 0ms);
        r = run(L"/verysilent");
    }
    const auto lines = log_of(r);
    EXPECT_EQ(r.exit_code, 0u) << all(lines);
    expect_program(true);
    for (const auto& f : held)
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::wstring& l) {
                                    return l.ends_with(L"(később törlődik): " + f);
                                }),
                  1)
            << win::to_utf8(f) << "\n"
            << all(lines);
    // The ceiling and the work of the update, with a generous margin; thirty budgets would be
    // five minutes.
    EXPECT_LT(r.seconds, win::kHoldCeiling.count() / 1000.0 + 20.0);

    const RunResult next = run(L"/verysilent");
    EXPECT_EQ(next.exit_code, 0u);
    EXPECT_TRUE(folder_entries(prg + L"temp").empty());
}

}  // namespace
}  // namespace ledg::test
