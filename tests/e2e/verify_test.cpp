// /verify and /log= as administrators use them: the real program on real folders. /verify
// changes nothing, needs no database server and no window, and says in the log which file
// differs; /log= puts a run's log where the administrator collects it.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/update_log.h"
#include "e2e/updater_fixture.h"
#include "platform/win/handle.h"
#include "platform/win/registry.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "update/folder_names.h"
#include "update/program_files.h"

namespace ledg::test {
namespace {

// Names, sizes and last-write times of every file and folder under a folder.
using Snapshot = std::map<std::wstring, std::tuple<std::uint64_t, std::uint64_t, DWORD>>;

// Works through one folder and calls itself for each folder in it, keyed by full path, so files of
// the same name in different folders stay apart. A folder whose listing cannot be opened adds no
// entries and raises no failure.
void snapshot_into(const std::wstring& folder, Snapshot& into) {
    WIN32_FIND_DATAW d{};
    win::UniqueFind find(::FindFirstFileW((folder + L"\\*").c_str(), &d));
    if (!find) return;
    do {
        const std::wstring name = d.cFileName;
        // The listing of a folder also holds "." and ".."; following "." would walk the same
        // folder without end.
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        // The two 32-bit halves are joined so that sizes of 4 GB and more compare right: high 1
        // and low 5 give 4294967301. The attributes are kept too, so a file that only became
        // read-only also counts as a change.
        into[path] = {(std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow,
                      (std::uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) |
                          d.ftLastWriteTime.dwLowDateTime,
                      d.dwFileAttributes};
        // The folder's own entry is already stored, so an empty folder created or removed by a run
        // shows as well.
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) snapshot_into(path, into);
    } while (::FindNextFileW(find.get(), &d));
}

class Verify : public SilentUpdate {
  protected:
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before anything else is prepared. Removing the log of earlier runs lets a test take a
    // missing file at log_path as proof that its own runs wrote nothing there.
    void SetUp() override {
        SilentUpdate::SetUp();
        if (IsSkipped()) return;
        log_path = app::UpdateLog::default_path();
        ::SHCreateDirectoryExW(nullptr, log_path.substr(0, log_path.find_last_of(L'\\')).c_str(),
                               nullptr);
        ::DeleteFileW(log_path.c_str());
    }

    // The file is put into temp after the update, so that a /verify which tidied that folder would
    // show up in the snapshots compared later.
    void update_first() {
        ASSERT_EQ(run(L"/verysilent").exit_code, 0u);
        write_file(prg + L"temp\\a.tmp");
    }

    // Covers the whole test folder, not just the program folder. The default log has to lie
    // outside it, because each run writes there and would otherwise change the snapshot.
    Snapshot snapshot() const {
        Snapshot s;
        snapshot_into(temp.path(), s);
        return s;
    }

    std::wstring log_path;
};

TEST_F(Verify, AfterAnUpdateEveryFileMatchesAndNothingChanges) {
    update_first();
    const Snapshot before = snapshot();
    const RunResult r = run(L"/VERIFY");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(snapshot(), before);
    const auto lines = log_of(r);
    for (const auto& f : update::kProgramFiles)
        EXPECT_TRUE(has(lines, L"egyezik: " + prg + f.target + L" (")) << all(lines);
    EXPECT_TRUE(has(lines, L"rendben: mind a 5 programfájl egyezik")) << all(lines);
    EXPECT_EQ(lines.back(), L"vége, kilépési kód 0 (rendben: mind a 5 programfájl egyezik)");
}

// No session is opened: a server that does not answer changes nothing.
TEST_F(Verify, NeedsNoDatabaseServer) {
    update_first();
    // DataPath stays valid, so the installation is still found, while port 1 on the local machine
    // stands for a server that does not answer. Rewriting sys.ini causes no difference, as the
    // exit code 0 below requires.
    write_file(prg + L"sys.ini", "[SYS]\r\nDataPath=" + narrow(temp / L"DATA") +
                                     "\r\nSERVERNAME=127.0.0.1\r\nSERVERPORT=1\r\nDatabase=x\r\n");
    const RunResult r = run(L"/verify");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_LT(r.seconds, 60.0);
}

// A file changed, cut short or removed after the update: the record of the version installed
// tells damage from an older version.
TEST_F(Verify, DamageAfterTheUpdateIsNamedAndEndsWithSix) {
    update_first();
    const struct {
        const char* title;
        std::function<void()> damage;
        std::wstring logged;
        std::wstring summary;
    } cases[] = {
        {"one byte of a help file changed",
         [&] {
             std::string bytes = read_all(prg + L"uzem.chm");
             bytes[bytes.size() / 2] ^= 1;
             write_file(prg + L"uzem.chm", bytes);
         },
         L"eltér: " + prg + L"uzem.chm (várt ",
         L"sérült: a telepített változattól eltér: uzem.chm"},
        {"a file cut short",
         [&] {
             const std::string bytes = read_all(prg + L"ledgprg.chm");
             write_file(prg + L"ledgprg.chm", bytes.substr(0, bytes.size() / 3));
         },
         L"eltér: " + prg + L"ledgprg.chm (várt ",
         L"sérült: a telepített változattól eltér: ledgprg.chm, uzem.chm"},
        {"a file missing", [&] { ::DeleteFileW((prg + L"ini.txt").c_str()); },
         L"hiányzik: " + prg + L"ini.txt", L"eltér: ledgprg.chm, uzem.chm; hiányzik: ini.txt"},
        {"a folder in place of a file",
         [&] {
             ::DeleteFileW((prg + L"ini_data.txt").c_str());
             ::CreateDirectoryW((prg + L"ini_data.txt").c_str(), nullptr);
         },
         L"nem olvasható: " + prg + L"ini_data.txt", L"; nem olvasható: ini_data.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        c.damage();
        const Snapshot before = snapshot();
        const RunResult r = run(L"/verify");
        EXPECT_EQ(r.exit_code, 6u);
        EXPECT_EQ(snapshot(), before);
        const auto lines = log_of(r);
        EXPECT_TRUE(has(lines, c.logged)) << all(lines);
        EXPECT_TRUE(has(lines, L"ellenőrzés eredménye: " + prg + L" — sérült: ")) << all(lines);
        EXPECT_TRUE(has(lines, c.summary)) << all(lines);
        EXPECT_TRUE(lines.back().starts_with(L"vége, kilépési kód 6 (sérült: ")) << all(lines);
    }
}

// Another version whole needs the update (4): the version installed as its record names it,
// or, without a record (a version an older program installed), none of this version's files.
// Without a record, some but not all of this version's files is damage (6). A record that may
// not be taken is told, left where it is, and the files are judged as without one.
TEST_F(Verify, AnotherVersionWholeEndsWithFourAndAPartOfThisOneWithSix) {
    // /verify's code and the start of its summary's words; the run's log.
    const auto verify = [&](DWORD code, const std::wstring& summary) {
        const RunResult r = run(L"/verify");
        const auto lines = log_of(r);
        EXPECT_EQ(r.exit_code, code) << all(lines);
        EXPECT_TRUE(has(lines, L"ellenőrzés eredménye: " + prg + L" — " + summary)) << all(lines);
        return lines;
    };
    write_old_program(prg);
    verify(4, L"frissítésre vár: egyik programfájl sem ennek a változatnak a fájlja");

    write_file(prg + L"ledgprg.exe", payload(L"LEDGPRG"));
    write_file(prg + L"ini.txt", payload(L"INITXT"));
    verify(6,
           L"sérült: csak 2 programfájl ennek a változatnak a fájlja; eltér: ini_data.txt, "
           L"ledgprg.chm, uzem.chm");

    // The previous version back: its record names it, and it is whole.
    write_old_program(prg);
    ASSERT_EQ(run(L"/verysilent").exit_code, 0u);
    ASSERT_EQ(run(L"/restore /verysilent").exit_code, 0u);
    const auto lines = verify(4,
                              L"frissítésre vár: a mappában egy másik változat van, épen; ettől "
                              L"eltér: ini.txt, ini_data.txt, ledgprg.exe, ledgprg.chm, "
                              L"uzem.chm");
    EXPECT_TRUE(lines.back().starts_with(L"vége, kilépési kód 4 (frissítésre vár: "));
    write_file(prg + L"uzem.chm", "changed by hand");
    verify(6, L"sérült: a telepített változattól eltér: uzem.chm");

    const std::wstring record = prg + L"elozo\\" + update::kInstalledRecordName;
    write_file(record, "not a record");
    const Snapshot before = snapshot();
    const auto refused = verify(4, L"frissítésre vár: egyik programfájl sem");
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(has(refused,
                    L"a telepített változat leírása nem vehető figyelembe (nem egy csere "
                    L"naplója, vagy csonka), érintetlenül hagyva: " +
                        record))
        << all(refused);
}

// A file that cannot be read cannot be vouched for: named, and the installation is not taken
// for whole.
TEST_F(Verify, FileHeldWithoutReadSharingIsNamed) {
    update_first();
    win::UniqueFile held(::CreateFileW((prg + L"ledgprg.chm").c_str(), GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    const RunResult r = run(L"/verify");
    held.reset();
    EXPECT_EQ(r.exit_code, 6u);
    EXPECT_TRUE(has(log_of(r), L"nem olvasható: " + prg + L"ledgprg.chm")) << all(log_of(r));
    EXPECT_TRUE(has(log_of(r), L"sérült: a telepített változattól nem olvasható: ledgprg.chm"))
        << all(log_of(r));
}

// An interrupted run's journal stays as it is; an old installation keeps its temp folder.
TEST_F(Verify, PendingUpdateOrOldInstallationEndsWithFourAndStaysAsItIs) {
    RunResult r = run(L"/verify");
    EXPECT_EQ(r.exit_code, 4u);
    EXPECT_TRUE(file_exists(prg + L"temp\\a.tmp"));
    EXPECT_EQ(read_all(prg + L"ledgprg.exe"), "old");

    update_first();
    const std::string journal = "javit swap 1\nstate commit\nend\n";
    write_file(prg + update::kJournalName, journal);
    r = run(L"/verify");
    EXPECT_EQ(r.exit_code, 4u);
    EXPECT_EQ(read_all(prg + update::kJournalName), journal);
    EXPECT_TRUE(has(log_of(r),
                    L"függő frissítés nyoma, érintetlenül hagyva: " + prg + update::kJournalName))
        << all(log_of(r));
    EXPECT_TRUE(has(log_of(r),
                    L"frissítésre vár: félbeszakadt vagy most futó frissítés nyoma a "
                    L"mappában (1 fájl)"))
        << all(log_of(r));
}

// The parameter list has every switch, the program folder, every exit code and the version.
TEST_F(Verify, ParameterListNamesEverySwitchAndEveryExitCode) {
    const RunResult r = run(L"/?");
    EXPECT_EQ(r.exit_code, 0u);
    ASSERT_EQ(r.messages.size(), 1u);
    for (const wchar_t* part :
         {L"/?        : ez a súgó", L"/silent   : ", L"/verysilent : ", L"/verify   : ",
          L"/restore  : az előző programváltozat visszaállítása", L"/log=<fájl> : ",
          L"<mappa>   : ", L"Kilépési kódok:", L"0: ", L"1: ", L"2: ", L"3: ",
          L"4: /verify: frissítésre vár", L"5: ", L"6: /verify: sérült",
          L"7: a parancssor nem értelmezhető", L"Verzió: 2026.1.21.0"})
        EXPECT_TRUE(shown(r, part)) << win::to_utf8(part) << "\n" << win::to_utf8(r.messages[0]);
    EXPECT_EQ(log_of(r).back(), L"vége, kilépési kód 0 (a paraméterlista megjelent)");
}

// A value too long for the program (here the registry's folder) is the reason there is no
// installation to check: a line of the log that names it in the operator's words, and the check
// ends by itself with 1, as for every folder too long for its paths; no window waits.
TEST_F(Verify, ValueTooLongIsLoggedAndEndsWithOneWithoutAWindow) {
    win::RegistryKey::create(HKEY_CURRENT_USER, L"Software\\Ledgora+")
        ->write_string(L"Utvonal", temp / (L"LEDGPRG\\" + std::wstring(300, L'a')) + L";");
    const RunResult r = run(L"/verify");
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(r.messages.empty());
    const auto lines = log_of(r);
    EXPECT_TRUE(has(lines,
                    L"nincs telepítés: Egy érték nem fér el a programban: a "
                    L"HKCU\\Software\\Ledgora+ kulcs Utvonal értéke túl hosszú"))
        << all(lines);
    EXPECT_TRUE(lines.back().starts_with(L"vége, kilépési kód 1 (nincs telepítés: Egy érték nem "))
        << all(lines);
}

TEST_F(Verify, NoInstallationEndsWithOne) {
    ::DeleteFileW((prg + L"sys.ini").c_str());
    // Without sys.ini there is nothing to compare; 1 keeps this apart from 4, which the other
    // tests get for files that differ.
    const RunResult r = run(L"/verify");
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(has(log_of(r), L"nincs telepítés: Az útvonal beállítás hibás !")) << all(log_of(r));
}

TEST_F(Verify, LogOptionPutsTheRunsLogThere) {
    // The test creates neither LOGS nor fleet, so the run has to make the missing folders itself.
    const std::wstring fleet = temp / L"LOGS\\fleet\\javit.log";
    // The quotes enclose the whole parameter here and only the path in the second run; both forms
    // have to lead to the same kind of path.
    const RunResult r = run(L"/verysilent \"/log=" + fleet + L"\"");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_TRUE(has(log_of(r, fleet), L"vége, kilépési kód 0")) << all(log_of(r, fleet));
    EXPECT_FALSE(file_exists(log_path));
    // A path with spaces, quoted as Windows passes it, and with /verify.
    const std::wstring spaced = temp / L"LOG S\\a b.log";
    const RunResult v = run(L"/verify /LOG=\"" + spaced + L"\"");
    EXPECT_EQ(v.exit_code, 0u);
    EXPECT_TRUE(has(log_of(v, spaced), L"mind a 5 programfájl egyezik")) << all(log_of(v, spaced));
    EXPECT_FALSE(file_exists(log_path));
}

TEST_F(Verify, LogOptionThatCannotBeUsedIsALineInTheDefaultLog) {
    const std::wstring a_folder = temp / L"DATA";
    // In turn: no path, a path without a drive, an existing folder, a drive expected to be absent,
    // and a name of 300 characters where Windows file systems allow 255.
    const std::wstring cases[] = {L"", L"relative\\javit.log", a_folder, L"Q:\\nowhere\\javit.log",
                                  L"C:\\" + std::wstring(300, L'l')};
    for (const auto& path : cases) {
        SCOPED_TRACE(win::to_utf8(path));
        ::DeleteFileW(log_path.c_str());
        // No update has run, so the old program files alone would give 4 as well; the log line
        // checked below is what shows the refused path.
        const RunResult r = run(L"/verify \"/log=" + path + L"\"");
        EXPECT_EQ(r.exit_code, 4u);
        const auto lines = log_of(r);
        EXPECT_TRUE(has(lines, L"a /log= napló helye nem használható")) << all(lines);
        EXPECT_TRUE(has(lines, L"vége, kilépési kód 4")) << all(lines);
    }
}

}  // namespace
}  // namespace ledg::test
