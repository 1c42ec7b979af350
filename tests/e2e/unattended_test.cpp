// /verysilent as administrators' scripts run it: every outcome ends by itself with its exit
// code, nothing waits for a person, and the update log says what happened (never the login).
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "update/file_staging.h"
#include "update/program_files.h"
#include "app/update_log.h"
#include "e2e/updater_fixture.h"
#include "data/U_Data.h"
#include "platform/sha256.h"
#include "platform/win/handle.h"
#include "platform/win/registry.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"

namespace ledg::test {
namespace {

class Unattended : public SilentUpdate {
  protected:
    void SetUp() override {
        SilentUpdate::SetUp();
        if (IsSkipped()) return;
        log_path = app::UpdateLog::default_path();
        ASSERT_FALSE(log_path.empty());
        const std::wstring folder = log_path.substr(0, log_path.find_last_of(L'\\'));
        ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        ::DeleteFileW(log_path.c_str());
        for (const auto& f : update::kProgramFiles) write_file(prg + f.target, "old");
    }

    void expect_old_program() {
        for (const auto& f : update::kProgramFiles) EXPECT_EQ(read_all(prg + f.target), "old");
    }

    std::wstring log_path;
};

TEST_F(Unattended, SuccessLogsEveryFileWithTheHashOfWhatIsOnDisk) {
    const RunResult r = run(L"/VerySilent");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_TRUE(r.messages.empty());
    const auto lines = log_of(r);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(
        lines.front().find(L"indítás: Ledgora+ verzió frissítés - 2026.01.21, verzió 2026.1.21.0, "
                           L"mód /verysilent, parancssor: "),
        std::wstring::npos)
        << all(lines);
    EXPECT_TRUE(has(lines, L"telepítés: program " + prg + L", hálózati mappa nincs, adatok " +
                               temp / L"DATA\\" + L", szerver " + env(L"LEDG_PG_HOST") + L":" +
                               env(L"LEDG_PG_PORT") + L", adatbázis " + env(L"LEDG_PG_TEMPLATE")))
        << all(lines);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.starts_with(L"telepítés: "); }),
              1)
        << all(lines);
    std::vector<std::wstring> written = {temp / L"DATA\\..\\LOG\\GYSE2026.ZIP",
                                         temp / L"DATA\\..\\LOG\\TCSOP.ZIP"};
    for (const auto& f : update::kProgramFiles) written.push_back(prg + f.target);
    for (const auto& path : written) {
        const auto facts = update::file_facts(path);
        ASSERT_TRUE(facts) << win::to_utf8(path);
        EXPECT_TRUE(has(lines, L"írva: " + path + L" (" + std::to_wstring(facts->size) +
                                   L" bájt, SHA-256 " + win::from_utf8(to_hex(facts->sha256)) +
                                   L")"))
            << win::to_utf8(path) << "\n"
            << all(lines);
    }
    EXPECT_TRUE(has(lines, L"törölve: " + prg + L"temp\\a.tmp")) << all(lines);
    EXPECT_EQ(lines.back(), L"vége, kilépési kód 0 (frissítve)");
    EXPECT_FALSE(has(lines, env(L"LEDG_PG_PASSWORD")));
}

// A program held open: once the wait for the hold has run out, the failure message goes to the
// log instead of waiting for the operator, the run ends with 1 and the old files stay.
TEST_F(Unattended, HeldProgramEndsWithOneAndTheOldFiles) {
    RunResult r;
    {
        win::UniqueFile held(::CreateFileW((prg + L"ledgprg.exe").c_str(), GENERIC_READ, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        r = run(L"/verysilent");
    }
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_LT(r.seconds, 30.0);
    expect_old_program();
    const auto lines = log_of(r);
    EXPECT_TRUE(has(lines,
                    L"üzenet: A saját gépen a frissítés nem sikerült ! | (Lehet, hogy a "
                    L"Ledgora+ fut a háttérben.)"))
        << all(lines);
    EXPECT_EQ(lines.back(),
              L"vége, kilépési kód 1 (nem frissült: a fájlt egy másik program "
              L"használja: " +
                  prg + L"ledgprg.exe)");
}

// Read-only is read-only for every program file: told with the file before anything changes,
// exit code 1, and no message carries an English system text or the error's class.
TEST_F(Unattended, ReadOnlyProgramFileEndsWithOneAndChangesNothing) {
    for (const wchar_t* name : {L"ini.txt", L"ini_data.txt", L"uzem.chm"}) {
        SCOPED_TRACE(win::to_utf8(name));
        const std::wstring file = prg + name;
        ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
        const auto before = folder_entries(temp / L"LEDGPRG\\2026");
        const RunResult r = run(L"/verysilent");
        ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(r.exit_code, 1u);
        expect_old_program();
        EXPECT_EQ(folder_entries(temp / L"LEDGPRG\\2026"), before);
        EXPECT_TRUE(folder_entries(temp / L"LOG").empty());
        const auto lines = log_of(r);
        EXPECT_TRUE(has(lines, L"üzenet: A saját gépen a frissítés nem sikerült !")) << all(lines);
        EXPECT_TRUE(has(lines, L" | A fájl csak olvasható: " + file + L" — válasz: OK"))
            << all(lines);
        EXPECT_FALSE(has(lines, L"Cannot create file")) << all(lines);
        EXPECT_FALSE(has(lines, L"::")) << all(lines);
        EXPECT_EQ(lines.back(),
                  L"vége, kilépési kód 1 (nem frissült: a fájl csak olvasható: " + file + L")");
    }
}

TEST_F(Unattended, MissingLogFolderEndsWithThreeAfterTheProgramFiles) {
    ASSERT_TRUE(::RemoveDirectoryW((temp / L"LOG").c_str()));
    const RunResult r = run(L"/verysilent");
    EXPECT_EQ(r.exit_code, 3u);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_TRUE(holds_payload(prg + L"ledgprg.exe", L"LEDGPRG"));
    const auto lines = log_of(r);
    EXPECT_TRUE(has(lines, L"üzenet: Hiba történt a TB állományok telepítése során. | " +
                               temp / L"DATA\\..\\LOG\\GYSE2026.ZIP" + L" — válasz: OK"))
        << all(lines);
    EXPECT_EQ(lines.back(), L"vége, kilépési kód 3 (frissítve, a TB állomány nem írható: " +
                                temp / L"DATA\\..\\LOG\\GYSE2026.ZIP" + L")");
}

TEST_F(Unattended, NoInstallationEndsWithOne) {
    ::DeleteFileW((prg + L"sys.ini").c_str());
    const RunResult r = run(L"/verysilent");
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_TRUE(has(log_of(r), L"üzenet: Az útvonal beállítás hibás ! — válasz: OK"));
    // The folder tried: without its main INI file the locator falls back to c:\ledgprg\2026.
    EXPECT_EQ(log_of(r).back(),
              L"vége, kilépési kód 1 (nem frissült: nincs telepítés (Az útvonal "
              L"beállítás hibás !): c:\\ledgprg\\2026\\)");
    expect_old_program();
}

// The server refuses the connection at start-up: the error report answers itself with
// closing the program; the login never reaches the log.
TEST_F(Unattended, UnreachableServerEndsWithTwoAndNoWindowWaits) {
    write_file(prg + L"sys.ini", "[SYS]\r\nSERVERNAME=127.0.0.1\r\nSERVERPORT=1\r\nDatabase=" +
                                     narrow(env(L"LEDG_PG_TEMPLATE")) + "\r\n");
    const RunResult r = run(L"/verysilent");
    EXPECT_EQ(r.exit_code, 2u);
    EXPECT_TRUE(r.messages.empty());
    const auto lines = log_of(r);
    EXPECT_TRUE(has(lines, L"— válasz: Bezárás")) << all(lines);
    EXPECT_FALSE(has(lines, env(L"LEDG_PG_PASSWORD"))) << all(lines);
    EXPECT_FALSE(has(lines, env(L"LEDG_PG_USER"))) << all(lines);
    EXPECT_TRUE(lines.back().starts_with(L"vége, kilépési kód 2 (hibajelentésből bezárva: "))
        << all(lines);
    expect_old_program();
}

// The server refuses the registry's login and names it in its own words: the run ends from the
// error report with the server's reason in the log, and neither the login nor the password in
// any letter case.
TEST_F(Unattended, RefusedLoginEndsWithTwoAndTheLogNamesNoLogin) {
    auto db = win::RegistryKey::create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB");
    db->write_string(L"Username",
                     data::credential_codec(data::CodecDirection::Encode, "brixot", "ShopAdm7"));
    db->write_string(L"Password", data::credential_codec(data::CodecDirection::Encode, "kavu",
                                                         "Hibas-Jelszo-77"));
    const RunResult r = run(L"/verysilent");
    EXPECT_EQ(r.exit_code, 2u);
    const auto lines = log_of(r);
    EXPECT_TRUE(has(lines, L"authentication failed")) << all(lines);
    std::string text = all(lines);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(text.find("shopadm7"), std::string::npos) << all(lines);
    EXPECT_EQ(text.find("hibas-jelszo-77"), std::string::npos) << all(lines);
    expect_old_program();
}

// An INI file that names no database (empty, binary junk, or without the key): the error says
// which file lacks which key.
TEST_F(Unattended, MissingDatabaseKeyNamesTheFileAndTheKey) {
    const std::string server = "SERVERNAME=" + narrow(env(L"LEDG_PG_HOST")) +
                               "\r\nSERVERPORT=" + narrow(env(L"LEDG_PG_PORT")) + "\r\n";
    const std::string contents[] = {"", std::string("\x00\xff\xfe\x01junk\x00", 9),
                                    "[SYS]\r\n" + server};
    for (const auto& content : contents) {
        write_file(prg + L"sys.ini", content);
        const RunResult r = run(L"/verysilent");
        EXPECT_EQ(r.exit_code, 2u);
        const auto lines = log_of(r);
        EXPECT_TRUE(has(lines, L"a(z) " + prg +
                                   L"sys.ini állomány [SYS] szakaszában nincs "
                                   L"\"Database\" kulcs"))
            << all(lines);
    }
}

// The network folder from indit.ini, with the working folder holding a year folder of its own:
// without UT_UJ (missing or empty) the program folder is updated, a relative UT_UJ lies beside
// indit.ini. A network folder that UT_UJ names but that is not there (missing, or a year folder
// that cannot be made: a file in its place) still gets the program folder updated, but the run
// ends with 5 and the log says which folder was missed and why.
TEST_F(Unattended, NetworkFolderNeverComesFromTheWorkingFolder) {
    ::CreateDirectoryW((temp / L"2026").c_str(), nullptr);
    const std::wstring indit = temp / L"LEDGPRG\\indit.ini";
    const std::wstring share = temp / L"LEDGPRG\\SHARE\\";
    ::CreateDirectoryW(share.c_str(), nullptr);
    const std::wstring blocked = temp / L"LEDGPRG\\BLOCKED\\";
    const std::wstring missing = temp / L"LEDGPRG\\NOPE\\LEDGPRG\\";
    const std::wstring local = L"; a frissítés a helyi programmappába megy: " + prg;
    const struct {
        const char* indit;  // nullptr: no indit.ini
        std::wstring target;
        DWORD exit_code;
        std::wstring missed;  // the log's words on the network folder not reached
    } cases[] = {
        {nullptr, prg, 0, L""},
        {"[SYS]\r\nUT_UJ=\r\n", prg, 0, L""},
        {"[SYS]\r\nUT_UJ=SHARE\r\n", share + L"2026\\", 0, L""},
        {"[SYS]\r\nUT_UJ=BLOCKED\r\n", prg, 5,
         L"figyelmeztetés: a hálózati mappa nem frissül (az évmappa nem hozható létre): " +
             blocked + L"2026\\" + local},
        {"[SYS]\r\nUT_UJ=NOPE\\LEDGPRG\r\n", prg, 5,
         L"figyelmeztetés: a hálózati mappa nem frissül (a mappa nem érhető el: " + missing +
             L"): " + missing + L"2026\\" + local},
    };
    ::CreateDirectoryW(blocked.c_str(), nullptr);
    write_file(blocked + L"2026", "a file where the year folder must go");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.indit ? c.indit : "no indit.ini");
        ::DeleteFileW(indit.c_str());
        if (c.indit) write_file(indit, c.indit);
        for (const auto& f : update::kProgramFiles) {
            write_file(prg + f.target, "old");
            ::DeleteFileW((share + L"2026\\" + f.target).c_str());
        }
        const RunResult r = run(L"/verysilent");
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_TRUE(holds_payload(c.target + L"ledgprg.exe", L"LEDGPRG"));
        EXPECT_TRUE(folder_entries(temp / L"2026").empty());
        const auto lines = log_of(r);
        const bool blocked_year = c.missed.find(L"évmappa") != std::wstring::npos;
        EXPECT_EQ(has(lines, L"figyelmeztetés: a hálózati évmappa nem hozható létre: " + blocked +
                                 L"2026"),
                  blocked_year);
        EXPECT_TRUE(c.missed.empty() || has(lines, c.missed)) << all(lines);
        EXPECT_TRUE(c.exit_code != 5 ||
                    lines.back().starts_with(L"vége, kilépési kód 5 (frissítve a helyi "
                                             L"programmappában, a hálózati mappa nem: "))
            << all(lines);
    }
    // The share that is not there is not made by the update.
    EXPECT_EQ(::GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A registry or INI value too long for the program: the range error names the value and its
// limit, not only "Range check error".
TEST_F(Unattended, TooLongValueIsNamedInTheRangeError) {
    const std::wstring long_folder = temp / (L"LEDGPRG\\" + std::wstring(300, L'a'));
    const struct {
        const char* what;
        std::function<void()> make;
        std::wstring named;
    } cases[] = {
        {"Utvonal",
         [&] {
             win::RegistryKey::create(HKEY_CURRENT_USER, L"Software\\Ledgora+")
                 ->write_string(L"Utvonal", long_folder + L";");
         },
         L"Range check error: a HKCU\\Software\\Ledgora+ kulcs Utvonal értéke túl hosszú "
         L"(legfeljebb 254 karakter)"},
        {"UT_UJ",
         [&] {
             write_file(temp / L"LEDGPRG\\indit.ini",
                        "[SYS]\r\nUT_UJ=" + narrow(long_folder) + "\r\n");
         },
         L"Range check error: az indit.ini [SYS] szakaszának UT_UJ értéke túl hosszú "
         L"(legfeljebb 250 karakter)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const RunResult r = run(L"/verysilent");
        EXPECT_EQ(r.exit_code, 2u);
        const auto lines = log_of(r);
        EXPECT_TRUE(has(lines, c.named)) << all(lines);
        SilentUpdate::SetUp();  // the registry value back
        ::DeleteFileW((temp / L"LEDGPRG\\indit.ini").c_str());
    }
}

// A journal planted in the program folder, naming a file outside it and the installation's own
// sys.ini: any start (here /?) refuses it, touches neither file and says so in the log; the
// update then runs as usual.
TEST_F(Unattended, PlantedJournalIsRefusedAndLogged) {
    write_file(temp / L"victim.txt", "victim");
    const std::string zeros(64, '0');
    write_file(prg + L"javit.~upd", "javit swap 1\nstate rollback\nfile 0 5 " + zeros +
                                        " ..\\..\\victim.txt\nfile 0 5 " + zeros +
                                        " sys.ini\nend\n");
    const RunResult help = run(L"/?");
    EXPECT_EQ(help.exit_code, 0u);
    EXPECT_EQ(read_all(temp / L"victim.txt"), "victim");
    EXPECT_TRUE(file_exists(prg + L"sys.ini"));
    EXPECT_FALSE(file_exists(prg + L"javit.~upd"));
    const auto lines = log_of(help);
    EXPECT_TRUE(has(lines,
                    L"helyreállítás: a napló elutasítva, az általa megnevezett fájlok "
                    L"érintetlenek (nem a program fájlját nevezi meg: ..\\..\\victim.txt): " +
                        prg + L"javit.~upd"))
        << all(lines);
    EXPECT_TRUE(has(lines, L"helyreállítás: törölve: " + prg + L"javit.~upd")) << all(lines);
    EXPECT_EQ(run(L"/verysilent").exit_code, 0u);
}

// /silent keeps waiting for the operator on a failure message (here a read-only program, which
// is refused at once: a held one costs the wait for the hold first, see above).
TEST_F(Unattended, SilentStillWaitsOnAFailure) {
    const std::wstring program = prg + L"ledgprg.exe";
    ASSERT_TRUE(::SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_READONLY));
    const RunResult r = run(L"/silent", 1);
    ::SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(r.closed);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(L"A saját gépen a frissítés nem sikerült !"), std::wstring::npos);
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(has(log_of(r), L"— válasz: OK"));
}

// Another run holds the folder (its lock file open): this one touches nothing, says so in
// the log and ends with 1.
TEST_F(Unattended, SecondCopyOnAFolderBeingUpdatedTouchesNothing) {
    RunResult r;
    {
        win::UniqueFile lock(::CreateFileW((prg + L"javit.~lck").c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        ASSERT_TRUE(lock);
        r = run(L"/verysilent");
    }
    EXPECT_EQ(r.exit_code, 1u);
    expect_old_program();
    EXPECT_TRUE(has(log_of(r), L"A program mappáját most egy másik frissítés módosítja !"));
}

// Two copies started together: each ends by itself, one of them updates, the folder ends with
// the new program and nothing else but the old one kept.
TEST_F(Unattended, TwoCopiesStartedTogether) {
    auto first = launch(L"/verysilent");
    auto second = launch(L"/verysilent");
    ASSERT_TRUE(first && second);
    HANDLE both[] = {first.get(), second.get()};
    ASSERT_EQ(::WaitForMultipleObjects(2, both, TRUE, 120000), WAIT_OBJECT_0);
    DWORD a = 9, b = 9;
    ::GetExitCodeProcess(first.get(), &a);
    ::GetExitCodeProcess(second.get(), &b);
    EXPECT_TRUE((a == 0 && b <= 1) || (b == 0 && a <= 1)) << a << " " << b;
    std::vector<std::wstring> want = {L"elozo", L"sys.ini", L"temp"};
    for (const auto& f : update::kProgramFiles) want.push_back(f.target);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(folder_entries(temp / L"LEDGPRG\\2026"), want);
    EXPECT_TRUE(holds_payload(prg + L"ledgprg.exe", L"LEDGPRG"));
}

// A log that cannot be written (its folder is a file) changes nothing; a log over its size is
// set aside once and a new one begun; a 5 000-character command line is logged whole.
TEST_F(Unattended, LogThatCannotBeWrittenOrIsTooLong) {
    const std::wstring folder = log_path.substr(0, log_path.find_last_of(L'\\'));
    const std::wstring moved = folder + L"-away";
    ASSERT_TRUE(::MoveFileW(folder.c_str(), moved.c_str()));
    write_file(folder, "not a folder");
    RunResult r = run(L"/verysilent");
    ::DeleteFileW(folder.c_str());
    ASSERT_TRUE(::MoveFileW(moved.c_str(), folder.c_str()));
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_TRUE(holds_payload(prg + L"ledgprg.exe", L"LEDGPRG"));

    // The program's own log over 1 MB is set aside, and the new one begins with the byte-order
    // mark.
    const std::string line = "2026.01.21 10:00:00 [42] indítás\r\n";
    write_file(log_path, line + std::string(1100 * 1024, 'x') + "\r\n");
    const std::wstring long_parameter(5000, L'p');
    r = run(L"/verysilent " + long_parameter);
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(update::file_facts(folder + L"\\javit.old.log")->size,
              line.size() + 1100u * 1024 + 2);
    const auto lines = log_of(r);
    EXPECT_TRUE(has(lines, L" /verysilent " + long_parameter)) << all(lines);
    EXPECT_LT(update::file_facts(log_path)->size, 64u * 1024);
    EXPECT_TRUE(read_all(log_path).starts_with("\xEF\xBB\xBF"));
    ::DeleteFileW((folder + L"\\javit.old.log").c_str());

    // Another file at the log's name is never renamed: it is appended to as it is, and said so.
    write_file(log_path, std::string(1100 * 1024, 'x') + "\r\n");
    r = run(L"/verysilent");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_FALSE(file_exists(folder + L"\\javit.old.log"));
    EXPECT_TRUE(has(log_of(r),
                    L"a napló nem a program naplója, nem nevezhető át, a végére ír: " + log_path))
        << all(log_of(r));
    EXPECT_TRUE(read_all(log_path).starts_with("xxxx"));
}

}  // namespace
}  // namespace ledg::test
