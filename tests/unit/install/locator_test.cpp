// The installation locator without a window: the registry value given by a reader of the test,
// INI files and folders real.
#include "install/locator.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "install/path_utils.h"
#include "platform/checked.h"
#include "platform/win/win32_error.h"
#include "support/temp_folder.h"

namespace ledg::install {
namespace {

using test::file_exists;

// Replaces the whole file, so an INI file written here has exactly one section; a second call on
// the same path drops the first one's keys.
void write_ini(const std::wstring& path, const std::wstring& section,
               const std::vector<std::wstring>& lines) {
    std::wstring text = L"[" + section + L"]\r\n";
    for (const auto& l : lines) text += l + L"\r\n";
    test::write_file(path, win::to_utf8(text));
}

// Puts base in place of every {PRG}, five characters each. The search starts again from the front
// after each replacement, so base must not contain {PRG} itself.
std::wstring expand(std::wstring s, const std::wstring& base) {
    for (auto p = s.find(L"{PRG}"); p != std::wstring::npos; p = s.find(L"{PRG}"))
        s.replace(p, 5, base);
    return s;
}

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder of
// its own and leaves no INI file to the next.
class Locator : public testing::Test {
  protected:
    // The tests ask for nested folders such as LEDGPRG\2026 in one call and rely on the parents
    // being made too. The path comes back without a trailing backslash; callers that need one add
    // it.
    std::wstring folder(const std::wstring& relative) const {
        const std::wstring path = temp / relative;
        make_folder(path, true);
        return path;
    }
    // Keeps the system's readers for everything but the registry, whose answer is the given text.
    // The lambda holds its own copy, so the readers may outlive the argument.
    LocatorReaders readers(std::wstring registry_value) const {
        LocatorReaders r = LocatorReaders::system(false);
        r.registry_folder = [registry_value] { return registry_value; };
        return r;
    }
    // The registry answers with nothing here, so the program folder can come only from the
    // argument. The year 2026 turns up again as the last part of the network folder, and the
    // session name is a marker that shows whether given settings survive the locating.
    Location locate(const std::wstring& program_dir) const {
        InstallationSettings given;
        given.current_year = L"2026";
        given.program_dir = program_dir;
        given.session_name = L"kept";
        return locate_installation(given, readers(L""));
    }
    test::TempFolder temp;
};

// The cases share one program folder and differ in the registry value, the parameters and the INI
// files present. A candidate counts only with an INI file in it, and either of the two names is
// enough: the second case has ledg.ini alone.
TEST_F(Locator, ChoosesTheProgramFolder) {
    const struct {
        const char* title;
        std::wstring utvonal;  // registry value; {PRG} stands for the test's folder
        std::vector<std::wstring> params;
        bool sys_ini, ledg_ini;  // INI files in {PRG}\LEDGPRG\2026
        // Expected without a trailing backslash, even where the registry value or the parameter
        // has one.
        std::wstring chosen;
    } cases[] = {
        {"registry value cut at ; and completed with the year",
         L"{PRG}\\LEDGPRG\\;x",
         {},
         true,
         false,
         L"{PRG}\\LEDGPRG\\2026"},
        {"registry value without ; taken unchanged",
         L"{PRG}\\LEDGPRG\\2026\\",
         {},
         false,
         true,
         L"{PRG}\\LEDGPRG\\2026"},
        {"/silent is no folder",
         L"{PRG}\\LEDGPRG\\2026",
         {L"/silent"},
         true,
         false,
         L"{PRG}\\LEDGPRG\\2026"},
        {"a file as parameter is no folder",
         L"{PRG}\\LEDGPRG\\2026",
         {L"{PRG}\\LEDGPRG\\2026\\sys.ini"},
         true,
         false,
         L"{PRG}\\LEDGPRG\\2026"},
        {"an existing folder parameter wins",
         L"{PRG}\\OTHER\\2026",
         {L"{PRG}\\LEDGPRG\\2026\\"},
         true,
         false,
         L"{PRG}\\LEDGPRG\\2026"},
        {"a folder without INI falls back", L"{PRG}\\EMPTY", {}, true, false, L"c:\\ledgprg\\2026"},
        {"no registry value falls back", L"", {}, true, false, L"c:\\ledgprg\\2026"},
    };
    const std::wstring base = temp.path();
    const std::wstring prg = folder(L"LEDGPRG\\2026") + L"\\";
    // This folder exists but stays without an INI file, so its case falls back for the missing INI
    // and not for a missing folder.
    folder(L"EMPTY");
    for (const auto& c : cases) {
        // The INI files of the case before are deleted first; a leftover one would make a folder
        // acceptable that this case means to be judged by its own files.
        SCOPED_TRACE(c.title);
        ::DeleteFileW((prg + L"sys.ini").c_str());
        ::DeleteFileW((prg + L"ledg.ini").c_str());
        if (c.sys_ini) write_ini(prg + L"sys.ini", L"SYS", {L"Database=data2026"});
        if (c.ledg_ini) write_ini(prg + L"ledg.ini", L"LEDGPRG", {L"Database=data2026"});
        std::vector<std::wstring> params;
        for (const auto& p : c.params) params.push_back(expand(p, base));
        EXPECT_EQ(program_folder_candidate(params, L"2026", readers(expand(c.utvonal, base))),
                  expand(c.chosen, base));
    }
}

// The 300 letters put the semicolon at position 301; the value is refused with an error instead of
// being cut there.
TEST_F(Locator, SemicolonBeyondPosition255IsARangeError) {
    EXPECT_THROW(program_folder_candidate({}, L"2026", readers(std::wstring(300, L'a') + L";")),
                 RangeError);
}

TEST_F(Locator, ReadsTheMainIniAndTheNetworkFolder) {
    const std::wstring prg = folder(L"LEDGPRG\\2026") + L"\\";
    const std::wstring share = folder(L"SHARE\\LEDGPRG");
    write_ini(prg + L"sys.ini", L"SYS",
              {L"DataPath=" + temp / L"DATA", L"SERVERNAME=db.local", L"SERVERPORT=5433",
               L"Database=data2026"});
    write_ini(prg + L"ledg.ini", L"LEDGPRG", {L"Database=other"});  // sys.ini wins
    // indit.ini lies one level above the year's program folder, not beside sys.ini.
    write_ini(temp / L"LEDGPRG\\indit.ini", L"SYS", {L"UT_UJ=" + share});
    const Location l = locate(prg);
    ASSERT_TRUE(l.found());
    const auto& s = l.settings;
    EXPECT_EQ(s.ini_name, L"sys.ini");
    EXPECT_EQ(s.ini_section, L"SYS");
    // The INI value has no trailing backslash; the setting gets one, so that file names can be
    // appended directly.
    EXPECT_EQ(s.data_dir, temp / L"DATA\\");
    EXPECT_EQ(s.server_name, L"db.local");
    EXPECT_EQ(s.server_port, 5433);
    EXPECT_EQ(s.db_name, L"data2026");
    // The parent step stays in the path unresolved, so this is a comparison of text and not of
    // folders.
    EXPECT_EQ(s.helper_dir, prg + L"..\\seged\\");
    EXPECT_EQ(s.network_dir, share + L"\\2026\\");
    EXPECT_EQ(s.session_name, L"kept");
    // Locating writes nothing: the network year folder is made only when asked for.
    EXPECT_FALSE(file_exists(share + L"\\2026"));
    EXPECT_TRUE(create_network_year_folder(l));
    EXPECT_TRUE(file_exists(share + L"\\2026"));
}

TEST_F(Locator, DefaultsForMissingKeysAndNoNetworkBase) {
    const std::wstring prg = folder(L"LEDGPRG\\2026") + L"\\";
    // A port that is no number is treated like a missing key: the default 12010 is expected below.
    write_ini(prg + L"ledg.ini", L"LEDGPRG", {L"SERVERPORT=abc"});
    const Location l = locate(prg);
    ASSERT_TRUE(l.found());
    EXPECT_EQ(l.settings.ini_name, L"ledg.ini");
    EXPECT_EQ(l.settings.ini_section, L"LEDGPRG");
    EXPECT_EQ(l.settings.data_dir, L"");
    EXPECT_EQ(l.settings.server_name, L"127.0.0.1");
    EXPECT_EQ(l.settings.server_port, 12010);
    EXPECT_EQ(l.settings.db_name, L"");
    EXPECT_EQ(l.settings.network_dir, L"");  // no indit.ini: no network folder
    // With no network folder there is nothing to make, and that counts as success.
    EXPECT_TRUE(create_network_year_folder(l));
}

// Where the network folder comes from: an empty or missing UT_UJ means none (the local
// branch), also when the working folder holds a year folder; a relative UT_UJ is taken from
// the folder of indit.ini, never from the working folder.
TEST_F(Locator, NetworkFolderFromInditIni) {
    const std::wstring prg = folder(L"LEDGPRG\\2026") + L"\\";
    write_ini(prg + L"sys.ini", L"SYS", {L"Database=x"});
    // A year folder inside the working folder is the trap: an empty UT_UJ joined with the year
    // would become a relative path that really exists here.
    folder(L"OTHER\\2026");
    // The working folder belongs to the whole process, so it is put back before the test ends;
    // Windows also refuses to remove a folder that is some process's working folder, and the
    // fixture removes this one. The checks in between are EXPECTs, which do not leave the test
    // early.
    wchar_t was[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, was);
    ::SetCurrentDirectoryW((temp / L"OTHER").c_str());
    const struct {
        const wchar_t* ut_uj;  // nullptr: no indit.ini
        std::wstring network_dir;
    } cases[] = {
        {nullptr, L""},
        {L"", L""},
        {L"SHARE", temp / L"LEDGPRG\\SHARE\\2026\\"},
        {L"..\\NET\\", temp / L"NET\\2026\\"},
        {L"NOWHERE", temp / L"LEDGPRG\\NOWHERE\\2026\\"},
    };
    // SHARE and NET are made, NOWHERE is left missing on purpose.
    folder(L"LEDGPRG\\SHARE");
    folder(L"NET");
    for (const auto& c : cases) {
        const std::wstring indit = temp / L"LEDGPRG\\indit.ini";
        ::DeleteFileW(indit.c_str());
        if (c.ut_uj) write_ini(indit, L"SYS", {std::wstring(L"UT_UJ=") + c.ut_uj});
        const Location l = locate(prg);
        EXPECT_EQ(l.settings.network_dir, c.network_dir) << (c.ut_uj ? "set" : "none");
        // True for NOWHERE as well, so a true answer does not prove that the year folder exists.
        EXPECT_TRUE(create_network_year_folder(l));
    }
    ::SetCurrentDirectoryW(was);
    EXPECT_FALSE(file_exists(temp / L"LEDGPRG\\NOWHERE"));  // a missing share is not created
    EXPECT_TRUE(file_exists(temp / L"NET\\2026"));
}

TEST_F(Locator, FolderWithoutMainIniIsNoInstallation) {
    const Location l = locate(folder(L"LEDGPRG\\2026") + L"\\");
    EXPECT_FALSE(l.found());
    EXPECT_EQ(l.failure, L"Az útvonal beállítás hibás !");
    // With neither INI file present the name left in the settings is ledg.ini, though no such file
    // was read.
    EXPECT_EQ(l.settings.ini_name, L"ledg.ini");
}

// The network folder, the data folder and the database name are left empty to show the words that
// stand in for each.
TEST_F(Locator, DescribesTheInstallationWithoutTheLogin) {
    InstallationSettings s;
    s.program_dir = L"C:\\LEDGPRG\\2026\\";
    s.server_name = L"127.0.0.1";
    s.server_port = 12010;
    EXPECT_EQ(describe_installation(s),
              L"telepítés: program C:\\LEDGPRG\\2026\\, hálózati mappa nincs, adatok nincs "
              L"megadva, szerver 127.0.0.1:12010, adatbázis nincs megadva");
}

}  // namespace
}  // namespace ledg::install

namespace ledg::install {
namespace {

// Every path the run builds from a folder of the installation stays within the system's limit:
// past it, the range error names the folder, its length and its limit; one case at each length
// where a path of the run used to pass a limit of its own (the temporary folder at 255, the INI
// file and the records at 260) and at the limit itself.
TEST(PathLimits, EachFolderIsCheckedWithTheLongestNameItGets) {
    const AppendedNames names{L"elozo\\telepitett.~upd", L"temp", L"..\\LOG\\TCSOP.ZIP.~tmp"};
    // MAX_PATH counts the terminating null, hence the 1; the update name has 21 characters, so 260
    // - 1 - 21 = 238.
    const std::size_t limit = MAX_PATH - 1 - names.update.size();  // 238, with its backslash
    for (const std::size_t length :
         {limit - 1, limit, limit + 1, std::size_t{240}, std::size_t{250}, std::size_t{251},
          std::size_t{252}, std::size_t{254}, std::size_t{255}, std::size_t{256}, std::size_t{259},
          std::size_t{260}}) {
        SCOPED_TRACE(length);
        // Three characters for the drive, length - 4 letters and the closing backslash add up to
        // length.
        const std::wstring folder = L"C:\\" + std::wstring(length - 4, L'p') + L"\\";
        ASSERT_EQ(folder.size(), length);
        // One folder at a time gets the long path, in the order program, network, data; the others
        // stay short or empty, so an error can come only from the one under test.
        for (const int which : {0, 1, 2}) {
            Location l;
            l.settings.program_dir = which == 0 ? folder : L"C:\\LEDGPRG\\2026\\";
            l.settings.network_dir = which == 1 ? folder : L"";
            l.settings.data_dir = which == 2 ? folder : L"C:\\DATA\\";
            // The data folder is measured with its own longest name. That name also has 21
            // characters here, so both limits are 238: lengths 237 and 238 pass, 239 and above
            // raise.
            const std::size_t allowed = which == 2 ? MAX_PATH - 1 - names.data.size() : limit;
            if (length <= allowed) {
                EXPECT_NO_THROW(check_path_limits(l, names)) << which;
                continue;
            }
            // Caught by hand instead of with EXPECT_THROW because the message is examined too.
            try {
                check_path_limits(l, names);
                ADD_FAILURE() << "no range error for " << which;
            } catch (const RangeError& e) {
                const std::string what = e.what();
                // Only this part of the message is fixed: the folder, then for example (239
                // karakter, legfeljebb 238; and the words around it may change freely.
                EXPECT_NE(what.find(win::to_utf8(folder + L" (" + std::to_wstring(length) +
                                                 L" karakter, legfeljebb " +
                                                 std::to_wstring(allowed) + L";")),
                          std::string::npos)
                    << what;
            }
        }
    }
}

}  // namespace
}  // namespace ledg::install
