// The update procedure on real folders, with the program's embedded payload.
#include <gtest/gtest.h>

#include "app/payload.h"
#include "platform/checked.h"
#include "platform/win/handle.h"
#include "app/main_window_fixture.h"
#include "support/dialog_closer.h"
#include "support/file_helpers.h"
#include "install/path_utils.h"

namespace ledg::test {
namespace {

std::uint64_t size_of(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return 0;
    return (std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

class UpdateTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        prg = folder(L"LEDGPRG\\2026") + L"\\";
        data = folder(L"DATA") + L"\\";
        log = folder(L"LOG") + L"\\";
        folder(L"LEDGPRG\\seged");
        auto& s = install::settings();
        s.program_dir = prg;
        s.data_dir = data;
        s.helper_dir = prg + L"..\\seged\\";
        s.network_dir = temp / L"SHARE\\2026\\";  // missing: the local branch
        make_window();
    }

    bool program_files_in(const std::wstring& dir) {
        const std::pair<const wchar_t*, const wchar_t*> files[] = {{L"ini.txt", L"INITXT"},
                                                                   {L"ini_data.txt", L"INIDATATXT"},
                                                                   {L"ledgprg.exe", L"LEDGPRG"},
                                                                   {L"ledgprg.chm", L"LEDGCHM"},
                                                                   {L"uzem.chm", L"UZEMCHM"}};
        bool all = true;
        for (const auto& [file, resource] : files)
            all = all && size_of(dir + file) == app::resource_data(resource).size();
        return all;
    }

    std::wstring prg, data, log;
};

TEST_F(UpdateTest, LocalUpdateReplacesFilesRemovesObsoleteOnesAndEndsTheProgram) {
    write_file(prg + L"ledgprg.exe", "old program");
    write_file(prg + L"ini.txt", "old");
    write_file(prg + L"micraecoopenedplu.dll");
    write_file(temp / L"LEDGPRG\\seged\\zlib1.dll");
    write_file(temp / L"LEDGPRG\\seged\\ejel_start.cmd");
    write_file(temp / L"LEDGPRG\\seged\\keep.txt");
    folder(L"LEDGPRG\\2026\\temp\\sub");
    write_file(prg + L"temp\\a.tmp");
    write_file(prg + L"temp\\sub\\b.tmp");
    window->silent = true;
    show_window();
    {
        DialogCloser closer;
        window->start();
        EXPECT_EQ(closer.count(), 0u) << "silent success shows no message";
    }
    EXPECT_TRUE(program_files_in(prg));
    EXPECT_FALSE(file_exists(prg + L"micraecoopenedplu.dll"));
    EXPECT_FALSE(file_exists(temp / L"LEDGPRG\\seged\\zlib1.dll"));
    EXPECT_FALSE(file_exists(temp / L"LEDGPRG\\seged\\ejel_start.cmd"));
    EXPECT_TRUE(file_exists(temp / L"LEDGPRG\\seged\\keep.txt"));
    EXPECT_EQ(size_of(log + L"GYSE2026.ZIP"), app::resource_data(L"GYSE2026ZIP").size());
    EXPECT_EQ(size_of(log + L"TCSOP.ZIP"), app::resource_data(L"TCSOPZIP").size());
    EXPECT_FALSE(file_exists(prg + L"temp\\a.tmp"));
    EXPECT_TRUE(file_exists(prg + L"temp\\sub\\b.tmp"));
    EXPECT_TRUE(window->update_completed());
    EXPECT_FALSE(::IsWindowVisible(window->handle()));
    EXPECT_TRUE(app->terminated());
    // First line done, second in progress.
    EXPECT_EQ(window->JvInstallLabel1.line_image(0), 1);
    EXPECT_FALSE(window->JvInstallLabel1.line_style(0).bold);
    EXPECT_EQ(window->JvInstallLabel1.line_image(1), 0);
    EXPECT_TRUE(window->JvInstallLabel1.line_style(1).bold);
    EXPECT_EQ(window->checklist_step(), 2);
}

TEST_F(UpdateTest, NetworkFolderReceivesTheFilesAndTheLocalTempIsStillEmptied) {
    const std::wstring net = folder(L"SHARE\\2026") + L"\\";
    install::settings().network_dir = net;
    write_file(prg + L"micraecoopenedplu.dll");
    write_file(net + L"micraecoopenedplu.dll");
    folder(L"LEDGPRG\\2026\\temp");
    write_file(prg + L"temp\\a.tmp");
    show_window();
    DialogCloser closer;
    window->start();
    EXPECT_TRUE(program_files_in(net));
    EXPECT_FALSE(file_exists(prg + L"ledgprg.exe"));
    EXPECT_FALSE(file_exists(net + L"micraecoopenedplu.dll"));
    EXPECT_FALSE(file_exists(prg + L"micraecoopenedplu.dll"));
    EXPECT_FALSE(file_exists(prg + L"temp\\a.tmp"));
    EXPECT_NE(closer.joined().find(L"Verzió frissítés sikeresen megtörtént !"), std::wstring::npos);
}

TEST_F(UpdateTest, YearMissingFromTheFolderChangesNothing) {
    install::settings().program_dir = folder(L"LEDGPRG\\2025") + L"\\";
    DialogCloser closer;
    window->start();
    EXPECT_NE(closer.joined().find(L"Hibás év van az útvonalban !"), std::wstring::npos);
    EXPECT_FALSE(file_exists(temp / L"LEDGPRG\\2025\\ledgprg.exe"));
    EXPECT_EQ(window->checklist_step(), 0);
    EXPECT_EQ(window->JvInstallLabel1.line_image(0), -1);
}

// A program that cannot be removed (read-only here; running is the same to the update):
// the failure message names the folder and no file of the folder has been touched.
TEST_F(UpdateTest, ProgramThatCannotBeRemovedStopsBeforeAnyChange) {
    write_file(prg + L"ledgprg.exe", "old program");
    write_file(prg + L"ini.txt", "old ini");
    ::SetFileAttributesW((prg + L"ledgprg.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    DialogCloser closer;
    window->start();
    ::SetFileAttributesW((prg + L"ledgprg.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::wstring shown = closer.joined();
    EXPECT_NE(shown.find(L"A saját gépen a frissítés nem sikerült !"), std::wstring::npos);
    EXPECT_NE(shown.find(L"A program útvonala: " + prg), std::wstring::npos);
    EXPECT_NE(shown.find(L"A program fájlja csak olvasható."), std::wstring::npos);
    EXPECT_EQ(size_of(prg + L"ledgprg.exe"), 11u);
    EXPECT_EQ(size_of(prg + L"ini.txt"), 7u);
    EXPECT_EQ(window->checklist_step(), 0);
    EXPECT_EQ(window->JvInstallLabel1.line_image(0), -1);
    EXPECT_FALSE(window->update_completed());
}

TEST_F(UpdateTest, MissingLogFolderReportsTheGazetteAndStillCompletes) {
    ::RemoveDirectoryW(log.c_str());
    DialogCloser closer;
    window->start();
    const std::wstring shown = closer.joined();
    EXPECT_NE(shown.find(L"Hiba történt a TB állományok telepítése során."), std::wstring::npos);
    EXPECT_NE(shown.find(data + L"..\\LOG\\GYSE2026.ZIP"), std::wstring::npos);
    EXPECT_TRUE(program_files_in(prg));
    EXPECT_TRUE(window->update_completed());
}

// A program file that cannot be written ends the update with the error: the start button
// restores the cursor, the report shows the error and the window stays open.
TEST_F(UpdateTest, WriteErrorReachesTheErrorReportWithTheCursorRestored) {
    write_ini(prg + L"sys.ini", L"SYS", {L"DataPath=" + data});
    folder(L"LEDGPRG\\2026\\ledgprg.chm");  // a folder where the help file must go
    window->utprg.set_text(prg);
    show_window();
    ::PostMessageW(window->Panel2.handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                   reinterpret_cast<LPARAM>(window->bStart.handle()));
    app->process_messages();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Cannot create file"), std::string::npos) << errors[0];
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);
    EXPECT_TRUE(::IsWindowVisible(window->handle()));
    EXPECT_EQ(window->checklist_step(), 1);
    EXPECT_FALSE(window->update_completed());
}

TEST_F(UpdateTest, NetworkFolderEqualToTheProgramFolderIsOneFolder) {
    install::settings().network_dir = prg;
    write_file(prg + L"micraecoopenedplu.dll");
    DialogCloser closer;
    window->start();
    EXPECT_TRUE(program_files_in(prg));
    EXPECT_FALSE(file_exists(prg + L"micraecoopenedplu.dll"));
    EXPECT_TRUE(window->update_completed());
}

// A running program holds its executable open: the same failure, and its INI texts stay.
TEST_F(UpdateTest, ProgramHeldOpenByAnotherUserStopsBeforeAnyChange) {
    const std::wstring net = folder(L"SHARE\\2026") + L"\\";
    install::settings().network_dir = net;
    write_file(net + L"ledgprg.exe", "running");
    write_file(net + L"ini_data.txt", "old");
    win::UniqueFile held(::CreateFileW((net + L"ledgprg.exe").c_str(), GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    DialogCloser closer;
    window->start();
    held.reset();
    const std::wstring shown = closer.joined();
    EXPECT_NE(shown.find(L"A hálózati frissítés nem sikerült !"), std::wstring::npos);
    EXPECT_NE(shown.find(L"Hálózati útvonal: " + net), std::wstring::npos);
    EXPECT_EQ(size_of(net + L"ini_data.txt"), 3u);
    EXPECT_FALSE(file_exists(prg + L"ledgprg.exe"));
    EXPECT_EQ(window->checklist_step(), 0);
}

// The program running from the target folder: Windows lets its file be renamed but not
// replaced, so the update stops with the failure message before anything is written.
TEST_F(UpdateTest, RunningProgramStopsBeforeAnyChange) {
    write_file(prg + L"ini.txt", "old ini");
    ASSERT_TRUE(::CopyFileW((this_folder() + L"\\payload_holder.exe").c_str(),
                            (prg + L"ledgprg.exe").c_str(), FALSE));
    const std::string program = read_all(prg + L"ledgprg.exe");
    {
        Holder running(prg + L"ledgprg.exe", L"");
        DialogCloser closer;
        window->start();
        EXPECT_NE(closer.joined().find(L"A saját gépen a frissítés nem sikerült !"),
                  std::wstring::npos);
    }
    EXPECT_EQ(folder_entries(install::remove_backslash(prg)),
              (std::vector<std::wstring>{L"ini.txt", L"ledgprg.exe"}));
    EXPECT_EQ(read_all(prg + L"ini.txt"), "old ini");
    EXPECT_TRUE(read_all(prg + L"ledgprg.exe") == program);
    EXPECT_EQ(window->checklist_step(), 0);
}

// Things in the way of the clean-up and of the TB packages: a "temp" that is a file is left
// alone, a "LOG" that is a file gets the TB message; the update completes.
TEST_F(UpdateTest, TempAndLogThatAreFilesDoNotStopTheUpdate) {
    ::RemoveDirectoryW(log.c_str());
    write_file(temp / L"LOG", "not a folder");
    write_file(prg + L"temp", "not a folder");
    DialogCloser closer;
    window->start();
    EXPECT_NE(closer.joined().find(L"Hiba történt a TB állományok telepítése során."),
              std::wstring::npos);
    EXPECT_TRUE(program_files_in(prg));
    EXPECT_EQ(size_of(prg + L"temp"), 12u);
    EXPECT_TRUE(window->update_completed());
}

// A program folder beyond what the system takes: the create error, and no partial file.
TEST_F(UpdateTest, OverlongProgramFolderEndsWithTheCreateError) {
    const std::wstring deep = prg + std::wstring(250, L'x') + L"\\";
    install::settings().program_dir = deep;
    try {
        window->start();
        ADD_FAILURE() << "the update went on";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(window->update_completed());
    EXPECT_FALSE(file_exists(deep + L"ini.txt"));
}

TEST_F(UpdateTest, ChecklistResetAndTheLineCountLimit) {
    window->Jelol();
    window->Jelol();
    window->Jelol();  // beyond the last line: nothing changes
    EXPECT_EQ(window->checklist_step(), 2);
    window->Jelol_torol();
    EXPECT_EQ(window->checklist_step(), 0);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(window->JvInstallLabel1.line_image(i), -1);
        EXPECT_FALSE(window->JvInstallLabel1.line_style(i).bold);
    }
    window->JvInstallLabel1.set_lines(std::vector<std::wstring>(256, L"x"));
    EXPECT_THROW(window->Jelol_torol(), RangeError);
}

}  // namespace
}  // namespace ledg::test
