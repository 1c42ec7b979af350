// The main window's side of the update: the checklist, the messages, the end of the program and
// the error report. What the update does in the folders is tested on the engine (tests/update).
#include <gtest/gtest.h>

#include "app/main_window_fixture.h"
#include "platform/checked.h"
#include "support/dialog_closer.h"
#include "support/file_helpers.h"
#include "update/payload.h"
#include "update/program_files.h"

namespace ledg::test {
namespace {

class UpdateTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        prg = folder(L"LEDGPRG\\2026") + L"\\";
        data = folder(L"DATA") + L"\\";
        folder(L"LOG");
        folder(L"LEDGPRG\\seged");
        auto& s = install::settings();
        s.program_dir = prg;
        s.data_dir = data;
        s.helper_dir = prg + L"..\\seged\\";
        s.network_dir.clear();  // no UT_UJ: the local branch
        make_window();
    }

    static bool program_files_in(const std::wstring& dir) {
        bool all = true;
        for (const auto& f : update::kProgramFiles)
            all = all && size_of(dir + f.target) == update::resource_data(f.resource).size();
        return all;
    }

    std::wstring prg, data;
};

TEST_F(UpdateTest, SilentSuccessMarksTheChecklistAndEndsTheProgram) {
    window->silent = true;
    show_window();
    {
        DialogCloser closer;
        window->start();
        EXPECT_EQ(closer.count(), 0u) << "silent success shows no message";
    }
    EXPECT_TRUE(program_files_in(prg));
    EXPECT_EQ(window->outcome(), update::Outcome::Completed);
    EXPECT_FALSE(::IsWindowVisible(window->handle()));
    EXPECT_TRUE(app->terminated());
    // First line done, second in progress.
    EXPECT_EQ(window->JvInstallLabel1.line_image(0), 1);
    EXPECT_FALSE(window->JvInstallLabel1.line_style(0).bold);
    EXPECT_EQ(window->JvInstallLabel1.line_image(1), 0);
    EXPECT_TRUE(window->JvInstallLabel1.line_style(1).bold);
    EXPECT_EQ(window->checklist_step(), 2);
}

TEST_F(UpdateTest, SuccessMessageUnlessSilent) {
    show_window();
    DialogCloser closer;
    window->start();
    EXPECT_NE(closer.joined().find(L"Verzió frissítés sikeresen megtörtént !"), std::wstring::npos);
    EXPECT_EQ(window->outcome(), update::Outcome::Completed);
}

TEST_F(UpdateTest, YearMissingFromTheFolderShowsTheMessageAndMarksNothing) {
    install::settings().program_dir = folder(L"LEDGPRG\\2025") + L"\\";
    DialogCloser closer;
    window->start();
    EXPECT_NE(closer.joined().find(L"Hibás év van az útvonalban !"), std::wstring::npos);
    EXPECT_EQ(window->checklist_step(), 0);
    EXPECT_EQ(window->JvInstallLabel1.line_image(0), -1);
    EXPECT_EQ(window->outcome(), update::Outcome::WrongYear);
}

// A program that cannot be replaced: the failure message, the checklist cleared, the window
// stays for another try.
TEST_F(UpdateTest, ProgramThatCannotBeReplacedShowsTheFailureAndClearsTheChecklist) {
    write_file(prg + L"ledgprg.exe", "old program");
    ::SetFileAttributesW((prg + L"ledgprg.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    show_window();
    DialogCloser closer;
    window->start();
    ::SetFileAttributesW((prg + L"ledgprg.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::wstring shown = closer.joined();
    EXPECT_NE(shown.find(L"A saját gépen a frissítés nem sikerült !"), std::wstring::npos);
    EXPECT_NE(shown.find(L"A program útvonala: " + prg), std::wstring::npos);
    EXPECT_NE(shown.find(L"A fájl csak olvasható: " + prg + L"ledgprg.exe"), std::wstring::npos);
    EXPECT_EQ(window->checklist_step(), 0);
    EXPECT_EQ(window->JvInstallLabel1.line_image(0), -1);
    EXPECT_EQ(window->outcome(), update::Outcome::Blocked);
    EXPECT_TRUE(::IsWindowVisible(window->handle()));
}

TEST_F(UpdateTest, PackagesThatCannotBeWrittenAreShownAndTheUpdateCompletes) {
    ::RemoveDirectoryW((temp / L"LOG").c_str());
    DialogCloser closer;
    window->start();
    EXPECT_NE(closer.joined().find(L"Hiba történt a TB állományok telepítése során."),
              std::wstring::npos);
    EXPECT_EQ(window->outcome(), update::Outcome::NoPackages);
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
    EXPECT_FALSE(window->outcome().has_value());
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
