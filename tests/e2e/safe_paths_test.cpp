// The real program where a hostile user or a careless administrator has been: a link where
// elozo should be, kept files made read-only or held, /log= naming the program itself, a device
// or a file of "temp", a program folder too long for the paths the run builds. Each ends as told:
// nothing deleted or written through a link, no outcome claimed that did not happen, no log put
// where it takes another file's place, the range error before anything changes.
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/update_log.h"
#include "e2e/updater_fixture.h"
#include "platform/win/handle.h"
#include "platform/win/registry.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/hold_helper.h"
#include "support/links.h"
#include "update/program_files.h"

namespace ledg::test {
namespace {

using namespace std::chrono_literals;

class SafePaths : public SilentUpdate {
  protected:
    void SetUp() override {
        SilentUpdate::SetUp();
        if (IsSkipped()) return;
        write_old_program(prg);
        log_path = app::UpdateLog::default_path();
        ::DeleteFileW(log_path.c_str());
    }
    std::wstring folder_of(const std::wstring& path) const {
        return path.substr(0, path.find_last_of(L'\\'));
    }
    std::wstring log_path;
};

// A link where elozo should be, to its own folder (any user may make one: mklink /J) or to last
// year's: any start leaves every file where it is, and the update completes without keeping,
// saying why.
TEST_F(SafePaths, LinkedElozoDeletesNothing) {
    const std::wstring last_year = temp / L"LEDGPRG\\2025\\";
    ::CreateDirectoryW(last_year.c_str(), nullptr);
    write_old_program(last_year);
    for (const std::wstring& target : {prg.substr(0, prg.size() - 1), folder_of(last_year)}) {
        SCOPED_TRACE(win::to_utf8(target));
        write_old_program(prg);
        const PlantedLink link(prg + L"elozo", target);
        RunResult r = run(L"/?");
        EXPECT_EQ(r.exit_code, 0u);
        EXPECT_EQ(version(), "old");
        EXPECT_TRUE(has(log_of(r), L"elutasítva, nem követve és nem módosítva: " + prg +
                                       L"elozo (hivatkozás, ide mutat: " + target + L")"))
            << all(log_of(r));
        r = run(L"/verysilent");
        EXPECT_EQ(r.exit_code, 0u);
        EXPECT_EQ(version(), "new");
        EXPECT_TRUE(has(log_of(r), L"figyelmeztetés: az előző változat nem maradt meg"))
            << all(log_of(r));
        for (const auto& f : update::kProgramFiles)
            EXPECT_EQ(read_all(last_year + f.target), old_content(f.target));
    }
}

// A kill while a start refuses a link (here the moment it logs the refusal) leaves everything as
// it was, and the next start refuses it again.
TEST_F(SafePaths, KillDuringTheRefusalOfALinkLeavesNothingChanged) {
    const PlantedLink link(prg + L"elozo", prg.substr(0, prg.size() - 1));
    // The log as the program writes it meanwhile (shared with its writer).
    const auto logged = [&](const std::wstring& part) {
        win::UniqueFile file(::CreateFileW(log_path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
        std::string text(64 * 1024, '\0');
        DWORD got = 0;
        if (!file || !::ReadFile(file.get(), text.data(), DWORD(text.size()), &got, nullptr))
            return false;
        text.resize(got);
        return win::from_utf8(text).find(part) != std::wstring::npos;
    };
    bool refused = false;
    {
        auto process = launch(L"/?");
        // Ended whatever happens here: a /? that lives on waits for its OK.
        const win::ScopeExit kill([&] {
            ::TerminateProcess(process.get(), 9);
            ::WaitForSingleObject(process.get(), INFINITE);
        });
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // The process is looked at between the looks at the log: it may end first.
        while (!refused && std::chrono::steady_clock::now() < deadline &&
               ::WaitForSingleObject(process.get(), 2) == WAIT_TIMEOUT)
            refused = logged(L"elutasítva");
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(version(), "old");
    const RunResult next = run(L"/?");
    EXPECT_EQ(next.exit_code, 0u);
    EXPECT_EQ(version(), "old");
    EXPECT_TRUE(has(log_of(next), L"elutasítva, nem követve és nem módosítva: " + prg + L"elozo"))
        << all(log_of(next));
}

// Kept files that cannot be replaced (read-only): the restore brings the previous version back
// and says that the version it replaced was not kept, never that it was.
TEST_F(SafePaths, RestoreSaysWhenTheReplacedVersionWasNotKept) {
    ASSERT_EQ(run(L"/verysilent").exit_code, 0u);
    for (const auto& f : update::kProgramFiles)
        ::SetFileAttributesW((prg + L"elozo\\" + f.target).c_str(), FILE_ATTRIBUTE_READONLY);
    const RunResult r = run(L"/restore /verysilent");
    for (const auto& f : update::kProgramFiles)
        ::SetFileAttributesW((prg + L"elozo\\" + f.target).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(version(), "old");
    const auto lines = log_of(r);
    EXPECT_TRUE(has(lines, L"figyelmeztetés: az előző változat nem maradt meg")) << all(lines);
    EXPECT_TRUE(has(lines, L"Figyelem: a most lecserélt változat nem maradt meg")) << all(lines);
    EXPECT_FALSE(has(lines, L"A most lecserélt változat megmaradt")) << all(lines);
}

// /log= that is not a plain file of its own: refused with a line in the default log, the run goes
// on, and the file named is as it was.
TEST_F(SafePaths, LogThatIsNotAPlainFileOfItsOwnIsRefused) {
    const std::wstring logs = temp / L"LOGS";
    ::CreateDirectoryW(logs.c_str(), nullptr);
    write_file(logs + L"\\someone.txt", "someone's");
    const PlantedLink link(logs + L"\\linked.log", logs + L"\\someone.txt");
    const struct {
        std::wstring args, log, why;
    } cases[] = {
        {L"/verify", prg + L"ledgprg.exe", L"a program saját fájljának neve"},
        {L"/verysilent", prg + L"temp\\javit.log", L"a frissítés által kiürített mappában van"},
        {L"/verify", logs + L"\\NUL", L"eszköz"},
        {L"/verify", logs + L"\\nul.log", L"eszköz"},
        {L"/verify", logs + L"\\COM1", L"eszköz"},
        {L"/verify", logs + L"\\aux", L"eszköz"},
        {L"/verify", logs + L"\\linked.log", L"hivatkozás, ide mutat: " + logs + L"\\someone.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(win::to_utf8(c.log));
        const std::string program = read_all(prg + L"ledgprg.exe");
        const RunResult r = run(c.args + L" /log=" + c.log);
        const auto lines = log_of(r);
        EXPECT_TRUE(
            has(lines, L"a /log= napló helye nem használható: \"" + c.log + L"\" (" + c.why))
            << all(lines);
        EXPECT_TRUE(has(lines, L"vége, kilépési kód")) << all(lines);
        EXPECT_EQ(read_all(prg + L"ledgprg.exe"),
                  c.args == L"/verify" ? program : payload(L"LEDGPRG"));
        EXPECT_EQ(read_all(logs + L"\\someone.txt"), "someone's");
        EXPECT_FALSE(file_exists(prg + L"ledgprg.old.log"));
        EXPECT_FALSE(file_exists(prg + L"temp\\javit.log"));
    }
}

// A /log= file that this run makes (tried for writing first, so made empty) begins with the
// byte-order mark as the default log does; an existing log without one is appended to as it is.
TEST_F(SafePaths, LogMadeByTheRunBeginsWithTheByteOrderMark) {
    const std::wstring fresh = temp / L"LOGS\\new folder\\fleet.log";
    run(L"/verify \"/log=" + fresh + L"\"");
    const std::string made = read_all(fresh);
    EXPECT_TRUE(made.starts_with("\xEF\xBB\xBF")) << made.substr(0, 40);
    EXPECT_EQ(made.find("\xEF\xBB\xBF", 3), std::string::npos) << made;
    run(L"/verify \"/log=" + fresh + L"\"");
    EXPECT_EQ(read_all(fresh).find("\xEF\xBB\xBF", 3), std::string::npos);

    const std::wstring older = temp / L"LOGS\\older.log";
    write_file(older, "2026.01.21 10:00:00 [42] indítás\r\n");
    run(L"/verify /log=" + older);
    EXPECT_TRUE(read_all(older).starts_with("2026.01.21 10:00:00 [42] indítás\r\n"));
}

// A kept file that another program holds: the restore waits, logs the wait, and names the hold
// when it does not end; a hold of a few seconds is waited out.
TEST_F(SafePaths, HeldKeptFileIsWaitedForAndNamed) {
    ASSERT_EQ(run(L"/verysilent").exit_code, 0u);
    const std::wstring kept = prg + L"elozo\\uzem.chm";
    {
        auto viewer = HoldHelper::holder(kept, 0ms);
        const RunResult r = run(L"/restore /verysilent");
        EXPECT_EQ(r.exit_code, 1u);
        EXPECT_EQ(version(), "new");
        const auto lines = log_of(r);
        EXPECT_TRUE(has(lines, L"egy megőrzött fájlját egy másik program használja")) << all(lines);
        EXPECT_TRUE(has(lines, L"várakozás: " + kept + L" (egy másik program használta)"))
            << all(lines);
        EXPECT_FALSE(has(lines, L"megváltozott")) << all(lines);
    }
    auto viewer = HoldHelper::holder(kept, 3s);
    const RunResult r = run(L"/restore /verysilent");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(version(), "old");
    EXPECT_TRUE(has(log_of(r), L"várakozás: " + kept + L" (egy másik program használta)"))
        << all(log_of(r));
}

// The record of the installed version replaced by a folder: no hold, no wait, told once.
TEST_F(SafePaths, FolderWhereARecordShouldBeIsNoHold) {
    ASSERT_EQ(run(L"/verysilent").exit_code, 0u);
    const std::wstring record = prg + L"elozo\\telepitett.~upd";
    ASSERT_TRUE(::DeleteFileW(record.c_str()));
    ASSERT_TRUE(::CreateDirectoryW(record.c_str(), nullptr));
    write_old_program(prg);
    const RunResult r = run(L"/verysilent");
    ::RemoveDirectoryW(record.c_str());
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(version(), "new");
    const auto lines = log_of(r);
    EXPECT_FALSE(has(lines, L"várakozás:")) << all(lines);
    EXPECT_TRUE(has(lines, L"elutasítva, nem követve és nem módosítva: " + record + L" (mappa)"))
        << all(lines);
}

// A program folder too long for the paths the run builds from it: the range error names the
// folder, its length and its limit before anything changes.
TEST_F(SafePaths, ProgramFolderTooLongForItsPathsChangesNothing) {
    const std::wstring base = temp / L"LEDGPRG\\";
    const std::wstring folder = base + std::wstring(250 - base.size() - 4, L'p') + L"2026";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ::CopyFileW((prg + L"sys.ini").c_str(), (folder + L"\\sys.ini").c_str(), FALSE);
    write_old_program(folder + L"\\");
    ::CreateDirectoryW((folder + L"\\temp").c_str(), nullptr);
    write_file(folder + L"\\temp\\a.tmp");
    win::RegistryKey::create(HKEY_CURRENT_USER, L"Software\\Ledgora+")
        ->write_string(L"Utvonal", folder);
    for (const std::wstring args : {L"/verysilent", L"/restore /verysilent", L"/verify"}) {
        SCOPED_TRACE(win::to_utf8(args));
        const RunResult r = run(args);
        EXPECT_EQ(r.exit_code, args == L"/verysilent" ? 2u : 1u);
        const auto lines = log_of(r);
        EXPECT_TRUE(has(lines, L"a program mappája túl hosszú: " + folder +
                                   L"\\ (251 karakter, legfeljebb 238;"))
            << all(lines);
        EXPECT_TRUE(file_exists(folder + L"\\temp\\a.tmp"));
        for (const auto& f : update::kProgramFiles)
            EXPECT_EQ(read_all(folder + L"\\" + f.target), old_content(f.target));
    }
}

}  // namespace
}  // namespace ledg::test
