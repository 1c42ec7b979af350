// The main window's side of the locator (install/locator.h, tested without a window): the
// folder box, the registry of the user, the message, the network year folder.
#include <gtest/gtest.h>

#include "app/main_window_fixture.h"
#include "platform/win/registry.h"
#include "support/dialog_closer.h"

namespace ledg::test {
namespace {

// Follows the whole chain: the registry value leads to the year folder, sys.ini there gives the
// database name, and indit.ini one level up gives the network share.
TEST_F(MainWindowTest, ShowsTheFolderOfTheRegistryAndCreatesTheNetworkYearFolder) {
    const std::wstring prg = folder(L"LEDGPRG\\2026");
    const std::wstring share = folder(L"SHARE\\LEDGPRG");
    write_ini(prg + L"\\sys.ini", L"SYS", {L"Database=data2026"});
    write_ini(temp / L"LEDGPRG\\indit.ini", L"SYS", {L"UT_UJ=" + share});
    // With the year 2026 from SetUp, a value ending in LEDGPRG\;x must come out as LEDGPRG\2026:
    // the text from the semicolon on is dropped and the year is added.
    set_utvonal((temp / L"LEDGPRG\\;x").c_str());
    auto& w = make_window();
    ASSERT_TRUE(w.ut_beallit(true));
    EXPECT_EQ(w.utprg.text(), prg);
    const auto& s = install::settings();
    // The settings keep the closing backslash, while the folder box shows the same path without
    // it.
    EXPECT_EQ(s.program_dir, prg + L"\\");
    EXPECT_EQ(s.db_name, L"data2026");
    EXPECT_EQ(s.network_dir, share + L"\\2026\\");
    // The network year folder is created on every call.
    EXPECT_NE(::GetFileAttributesW((share + L"\\2026").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MainWindowTest, SecondCallKeepsTheEditBoxFolder) {
    const std::wstring prg = folder(L"LEDGPRG\\2026");
    write_ini(prg + L"\\sys.ini", L"SYS", {L"Database=first"});
    set_utvonal(prg.c_str());
    auto& w = make_window();
    ASSERT_TRUE(w.ut_beallit(true));
    write_ini(prg + L"\\sys.ini", L"SYS", {L"Database=second"});
    // A wrong folder on purpose: if the call with false went back to the registry, the box would
    // no longer show prg. The database name must still change from first to second, so sys.ini is
    // read again.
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
    // Has to exist before the call, because the message box is modal and would otherwise wait for
    // an operator.
    DialogCloser closer;
    EXPECT_FALSE(w.ut_beallit(false));
    EXPECT_NE(closer.joined().find(L"Az útvonal beállítás hibás !"), std::wstring::npos);
}

TEST_F(MainWindowTest, RegistryValueOfAnotherTypeRaises) {
    auto key = win::RegistryKey::create(HKEY_CURRENT_USER, L"Software\\Ledgora+");
    // A number where text is expected must raise an error, not pass for a missing value.
    key->write_dword(L"Utvonal", 7);
    auto& w = make_window();
    EXPECT_THROW(w.ut_beallit(true), win::RegistryError);
}

}  // namespace
}  // namespace ledg::test
