// The installation locator on real registry values, INI files and folders.
#include <gtest/gtest.h>

#include "app/main_window_fixture.h"
#include "platform/checked.h"
#include "platform/win/registry.h"
#include "support/dialog_closer.h"

namespace ledg::test {
namespace {

struct LocatorCase {
    const char* title;
    std::wstring utvonal;  // registry value; {PRG} stands for the test's folder
    std::vector<std::wstring> params;
    bool sys_ini, ledg_ini;  // INI files in {PRG}\LEDGPRG\2026
    std::wstring shown;      // expected edit box text
    std::wstring ini_name, ini_section;
};

std::wstring expand(std::wstring s, const std::wstring& base) {
    for (auto p = s.find(L"{PRG}"); p != std::wstring::npos; p = s.find(L"{PRG}"))
        s.replace(p, 5, base);
    return s;
}

TEST_F(MainWindowTest, ChoosesTheProgramFolder) {
    const LocatorCase cases[] = {
        {"registry value cut at ; and completed with the year",
         L"{PRG}\\LEDGPRG\\;x",
         {},
         true,
         false,
         L"{PRG}\\LEDGPRG\\2026",
         L"sys.ini",
         L"SYS"},
        {"registry value without ; taken unchanged",
         L"{PRG}\\LEDGPRG\\2026\\",
         {},
         false,
         true,
         L"{PRG}\\LEDGPRG\\2026",
         L"ledg.ini",
         L"LEDGPRG"},
        {"sys.ini wins over ledg.ini",
         L"{PRG}\\LEDGPRG\\2026",
         {},
         true,
         true,
         L"{PRG}\\LEDGPRG\\2026",
         L"sys.ini",
         L"SYS"},
        {"/silent is no folder",
         L"{PRG}\\LEDGPRG\\2026",
         {L"/silent"},
         true,
         false,
         L"{PRG}\\LEDGPRG\\2026",
         L"sys.ini",
         L"SYS"},
        {"a file as parameter is no folder",
         L"{PRG}\\LEDGPRG\\2026",
         {L"{PRG}\\LEDGPRG\\2026\\sys.ini"},
         true,
         false,
         L"{PRG}\\LEDGPRG\\2026",
         L"sys.ini",
         L"SYS"},
        {"an existing folder parameter wins",
         L"{PRG}\\OTHER\\2026",
         {L"{PRG}\\LEDGPRG\\2026\\"},
         true,
         false,
         L"{PRG}\\LEDGPRG\\2026",
         L"sys.ini",
         L"SYS"},
        {"a folder without INI falls back",
         L"{PRG}\\EMPTY",
         {},
         true,
         false,
         L"c:\\ledgprg\\2026",
         L"ledg.ini",
         L"LEDGPRG"},
    };
    const std::wstring base = temp.path();
    folder(L"LEDGPRG\\2026");
    folder(L"EMPTY");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::wstring prg = temp / L"LEDGPRG\\2026\\";
        ::DeleteFileW((prg + L"sys.ini").c_str());
        ::DeleteFileW((prg + L"ledg.ini").c_str());
        if (c.sys_ini) write_ini(prg + L"sys.ini", L"SYS", {L"Database=data2026"});
        if (c.ledg_ini) write_ini(prg + L"ledg.ini", L"LEDGPRG", {L"Database=data2026"});
        set_utvonal(expand(c.utvonal, base).c_str());
        std::vector<std::wstring> params;
        for (const auto& p : c.params) params.push_back(expand(p, base));
        auto& w = make_window(params);
        {
            DialogCloser closer;  // the fallback folder of the machine may hold no INI
            w.ut_beallit(true);
        }
        EXPECT_EQ(w.utprg.text(), expand(c.shown, base));
        EXPECT_EQ(install::settings().program_dir, expand(c.shown, base) + L"\\");
        EXPECT_EQ(install::settings().ini_name, c.ini_name);
        EXPECT_EQ(install::settings().ini_section, c.ini_section);
        app->free_component(w);
    }
}

TEST_F(MainWindowTest, ReadsTheMainIniAndTheNetworkFolder) {
    const std::wstring prg = folder(L"LEDGPRG\\2026");
    const std::wstring share = folder(L"SHARE\\LEDGPRG");
    write_ini(prg + L"\\sys.ini", L"SYS",
              {L"DataPath=" + temp / L"DATA", L"SERVERNAME=db.local", L"SERVERPORT=5433",
               L"Database=data2026"});
    write_ini(temp / L"LEDGPRG\\indit.ini", L"SYS", {L"UT_UJ=" + share});
    set_utvonal((prg + L"\\").c_str());
    auto& w = make_window();
    ASSERT_TRUE(w.ut_beallit(true));
    const auto& s = install::settings();
    EXPECT_EQ(s.data_dir, temp / L"DATA\\");
    EXPECT_EQ(s.server_name, L"db.local");
    EXPECT_EQ(s.server_port, 5433);
    EXPECT_EQ(s.db_name, L"data2026");
    EXPECT_EQ(s.helper_dir, prg + L"\\..\\seged\\");
    EXPECT_EQ(s.network_dir, share + L"\\2026\\");
    // The network year folder is created on every call.
    EXPECT_NE(::GetFileAttributesW((share + L"\\2026").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MainWindowTest, DefaultsForMissingKeysAndNoNetworkBase) {
    const std::wstring prg = folder(L"LEDGPRG\\2026");
    write_ini(prg + L"\\ledg.ini", L"LEDGPRG", {L"SERVERPORT=abc"});
    set_utvonal(prg.c_str());
    auto& w = make_window();
    ASSERT_TRUE(w.ut_beallit(true));
    const auto& s = install::settings();
    EXPECT_EQ(s.data_dir, L"");
    EXPECT_EQ(s.server_name, L"127.0.0.1");
    EXPECT_EQ(s.server_port, 12010);
    EXPECT_EQ(s.db_name, L"");
    EXPECT_EQ(s.network_dir, L"");  // no indit.ini: no network folder
}

// Where the network folder comes from: an empty or missing UT_UJ means none (the local
// branch), also when the working folder holds a year folder; a relative UT_UJ is taken from
// the folder of indit.ini, never from the working folder.
TEST_F(MainWindowTest, NetworkFolderFromInditIni) {
    const std::wstring prg = folder(L"LEDGPRG\\2026");
    write_ini(prg + L"\\sys.ini", L"SYS", {L"Database=x"});
    set_utvonal(prg.c_str());
    folder(L"OTHER\\2026");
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
    folder(L"LEDGPRG\\SHARE");
    folder(L"NET");
    auto& w = make_window();
    for (const auto& c : cases) {
        const std::wstring indit = temp / L"LEDGPRG\\indit.ini";
        ::DeleteFileW(indit.c_str());
        if (c.ut_uj) write_ini(indit, L"SYS", {std::wstring(L"UT_UJ=") + c.ut_uj});
        ASSERT_TRUE(w.ut_beallit(true));
        EXPECT_EQ(install::settings().network_dir, c.network_dir) << (c.ut_uj ? "set" : "none");
    }
    ::SetCurrentDirectoryW(was);
    EXPECT_FALSE(file_exists(temp / L"LEDGPRG\\NOWHERE"));  // a missing share is not created
    EXPECT_TRUE(file_exists(temp / L"NET\\2026"));
}

TEST_F(MainWindowTest, SecondCallKeepsTheEditBoxFolder) {
    const std::wstring prg = folder(L"LEDGPRG\\2026");
    write_ini(prg + L"\\sys.ini", L"SYS", {L"Database=first"});
    set_utvonal(prg.c_str());
    auto& w = make_window();
    ASSERT_TRUE(w.ut_beallit(true));
    write_ini(prg + L"\\sys.ini", L"SYS", {L"Database=second"});
    set_utvonal(L"C:\\elsewhere");
    install::settings().program_dir = prg + L"\\";
    ASSERT_TRUE(w.ut_beallit(false));
    EXPECT_EQ(install::settings().db_name, L"second");
    EXPECT_EQ(w.utprg.text(), prg);
}

TEST_F(MainWindowTest, MissingIniShowsTheMessageAndGivesFalse) {
    const std::wstring prg = folder(L"LEDGPRG\\2026");
    auto& w = make_window();
    install::settings().program_dir = prg + L"\\";
    DialogCloser closer;
    EXPECT_FALSE(w.ut_beallit(false));
    EXPECT_NE(closer.joined().find(L"Az útvonal beállítás hibás !"), std::wstring::npos);
}

TEST_F(MainWindowTest, RegistryValueOfAnotherTypeRaises) {
    auto key = win::RegistryKey::open(HKEY_CURRENT_USER, L"Software\\Ledgora+", true, true);
    key->write_dword(L"Utvonal", 7);
    auto& w = make_window();
    EXPECT_THROW(w.ut_beallit(true), win::RegistryError);
}

TEST_F(MainWindowTest, SemicolonBeyondPosition255IsARangeError) {
    set_utvonal((std::wstring(300, L'a') + L";").c_str());
    auto& w = make_window();
    EXPECT_THROW(w.ut_beallit(true), RangeError);
}

}  // namespace
}  // namespace ledg::test
