// The update as one call on real folders with the program's embedded payload: the steps, the
// messages and the log events it reports, and what it leaves in the folders.
#include "update/engine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "install/path_utils.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/hold_helper.h"
#include "support/temp_folder.h"
#include "update/folder_names.h"
#include "update/payload.h"
#include "update/program_files.h"

namespace ledg::test {
namespace {

// Everything the update reports, in order: "+" a step, "0" the steps cleared, "!" a message,
// "#" a log event.
struct Recorder : update::Progress {
    std::vector<std::wstring> said;
    void advance() override { said.push_back(L"+"); }
    void clear_steps() override { said.push_back(L"0"); }
    void tell(const std::wstring& text) override { said.push_back(L"! " + text); }
    void log(const std::wstring& event) override { said.push_back(L"# " + event); }
    void ended(const std::wstring& w) override { why = w; }
    std::wstring why;  // how the update ended, in a few words

    int steps() const { return static_cast<int>(std::count(said.begin(), said.end(), L"+")); }
    std::vector<std::wstring> messages() const {
        std::vector<std::wstring> m;
        for (const auto& s : said)
            if (s.starts_with(L"! ")) m.push_back(s.substr(2));
        return m;
    }
    bool logged(const std::wstring& part) const {
        for (const auto& s : said)
            if (s.starts_with(L"# ") && s.find(part) != std::wstring::npos) return true;
        return false;
    }
};

class Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        prg = folder(L"LEDGPRG\\2026");
        data = folder(L"DATA");
        log = folder(L"LOG");
        folder(L"LEDGPRG\\seged");
        s.current_year = L"2026";
        s.program_dir = prg;
        s.data_dir = data;
        s.helper_dir = prg + L"..\\seged\\";
        s.network_dir.clear();  // no UT_UJ: the local branch
    }

    std::wstring folder(const std::wstring& relative) const {
        const std::wstring path = temp / relative;
        install::make_folder(path, true);
        return path + L"\\";
    }

    static bool program_files_in(const std::wstring& dir) {
        bool all = true;
        for (const auto& f : update::kProgramFiles)
            all = all && size_of(dir + f.target) == update::resource_data(f.resource).size();
        return all;
    }

    // A hold that does not end is waited for a short while here (the program's own budget is
    // the end-to-end tests').
    update::Outcome run(bool silent = true) {
        return update::run_update(s, silent, progress, std::chrono::milliseconds(300));
    }

    TempFolder temp;
    install::InstallationSettings s;
    Recorder progress;
    std::wstring prg, data, log;
};

TEST_F(Engine, LocalUpdateReplacesRemovesWritesAndEmpties) {
    write_file(prg + L"ledgprg.exe", "old program");
    write_file(prg + L"micraecoopenedplu.dll");
    write_file(temp / L"LEDGPRG\\seged\\zlib1.dll");
    write_file(temp / L"LEDGPRG\\seged\\keep.txt");
    folder(L"LEDGPRG\\2026\\temp\\sub");
    write_file(prg + L"temp\\a.tmp");
    write_file(prg + L"temp\\sub\\b.tmp");
    EXPECT_EQ(run(), update::Outcome::Completed);
    EXPECT_TRUE(program_files_in(prg));
    EXPECT_FALSE(file_exists(prg + L"micraecoopenedplu.dll"));
    EXPECT_FALSE(file_exists(temp / L"LEDGPRG\\seged\\zlib1.dll"));
    EXPECT_TRUE(file_exists(temp / L"LEDGPRG\\seged\\keep.txt"));
    EXPECT_EQ(size_of(log + L"GYSE2026.ZIP"), update::resource_data(L"GYSE2026ZIP").size());
    EXPECT_EQ(size_of(log + L"TCSOP.ZIP"), update::resource_data(L"TCSOPZIP").size());
    EXPECT_FALSE(file_exists(prg + L"temp\\a.tmp"));
    EXPECT_TRUE(file_exists(prg + L"temp\\sub\\b.tmp"));
    EXPECT_TRUE(progress.messages().empty()) << "silent success shows no message";
    EXPECT_EQ(progress.steps(), 4);
    for (const auto& f : update::kProgramFiles)
        EXPECT_TRUE(progress.logged(L"írva: " + prg + f.target + L" (")) << f.target;
    EXPECT_TRUE(progress.logged(L"törölve: " + prg + L"micraecoopenedplu.dll"));
    EXPECT_TRUE(progress.logged(L"törölve: " + prg + L"temp\\a.tmp"));
    EXPECT_TRUE(progress.logged(L"írva: " + data + L"..\\LOG\\GYSE2026.ZIP ("));
    // Nothing of the update's own names is left in the folder.
    EXPECT_FALSE(file_exists(prg + update::kJournalName));
    EXPECT_FALSE(file_exists(prg + update::kLockName));
}

// The files an update replaces are kept; a second run finds the files it carries in place,
// replaces nothing and leaves the version before the first as the kept one.
TEST_F(Engine, RunTwiceKeepsTheVersionBeforeTheFirst) {
    for (const auto& f : update::kProgramFiles)
        write_file(prg + f.target, "last year's " + std::string(f.target, f.target + 3));
    EXPECT_EQ(run(), update::Outcome::Completed);
    EXPECT_TRUE(progress.logged(L"az előző változat megőrizve: " + prg + L"elozo\\"));
    const std::wstring record = prg + L"elozo\\elozo.txt";
    const std::string kept = read_all(record);
    progress.said.clear();
    EXPECT_EQ(run(), update::Outcome::Completed);
    EXPECT_TRUE(program_files_in(prg));
    EXPECT_TRUE(progress.logged(L"nem cserélődnek"));
    EXPECT_FALSE(progress.logged(L"írva: " + prg + L"ledgprg.exe"));
    EXPECT_EQ(read_all(record), kept);
    for (const auto& f : update::kProgramFiles)
        EXPECT_EQ(read_all(prg + L"elozo\\" + f.target),
                  "last year's " + std::string(f.target, f.target + 3));
}

TEST_F(Engine, NetworkFolderGetsTheFilesAndTheLocalTempIsEmptied) {
    const std::wstring net = folder(L"SHARE\\2026");
    s.network_dir = net;
    write_file(prg + L"micraecoopenedplu.dll");
    write_file(net + L"micraecoopenedplu.dll");
    folder(L"LEDGPRG\\2026\\temp");
    write_file(prg + L"temp\\a.tmp");
    EXPECT_EQ(run(false), update::Outcome::Completed);
    EXPECT_TRUE(program_files_in(net));
    EXPECT_FALSE(file_exists(prg + L"ledgprg.exe"));
    EXPECT_FALSE(file_exists(net + L"micraecoopenedplu.dll"));
    EXPECT_FALSE(file_exists(prg + L"micraecoopenedplu.dll"));
    EXPECT_FALSE(file_exists(prg + L"temp\\a.tmp"));
    EXPECT_EQ(progress.messages(),
              std::vector<std::wstring>{L"Verzió frissítés sikeresen megtörtént !"});
}

// indit.ini names a share that is not there: the program folder is updated all the same, and
// the log and the success message say that the workstations keep the old program.
TEST_F(Engine, UnreachedNetworkFolderUpdatesTheProgramFolderAndSaysSo) {
    s.network_dir = temp / L"SHARE\\2026\\";
    EXPECT_EQ(run(false), update::Outcome::LocalOnly);
    EXPECT_TRUE(program_files_in(prg));
    EXPECT_TRUE(
        progress.logged(L"figyelmeztetés: a hálózati mappa nem frissül (a mappa nem érhető "
                        L"el: " +
                        temp / L"SHARE\\)"));
    ASSERT_EQ(progress.messages().size(), 1u);
    EXPECT_NE(progress.messages()[0].find(L"Figyelem: csak ezen a gépen!"), std::wstring::npos);
}

TEST_F(Engine, NetworkFolderEqualToTheProgramFolderIsOneFolder) {
    s.network_dir = prg;
    write_file(prg + L"micraecoopenedplu.dll");
    EXPECT_EQ(run(), update::Outcome::Completed);
    EXPECT_TRUE(program_files_in(prg));
    EXPECT_FALSE(file_exists(prg + L"micraecoopenedplu.dll"));
}

TEST_F(Engine, YearMissingFromTheFolderChangesNothing) {
    s.program_dir = folder(L"LEDGPRG\\2025");
    EXPECT_EQ(run(), update::Outcome::WrongYear);
    EXPECT_EQ(progress.said, std::vector<std::wstring>{L"! Hibás év van az útvonalban !"});
    EXPECT_FALSE(file_exists(s.program_dir + L"ledgprg.exe"));
}

// A program file that cannot be replaced, whatever holds it: the failure message names the
// folder and, on its last line, the cause found (the file named where it is read-only or
// another program holds it), the steps are cleared, the run's end says the cause in a few words
// and no file of the folder has been touched.
TEST_F(Engine, ProgramThatCannotBeReplacedStopsBeforeAnyChange) {
    const auto read_only = [](const std::wstring& p) {
        write_file(p, "old " + win::to_utf8(p));
        ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY);
        return std::function<void()>(
            [p] { ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL); });
    };
    const struct {
        const char* blocker;
        bool network;
        const wchar_t* file;  // the program file that cannot be replaced
        std::function<std::function<void()>(const std::wstring& file)> hold;
        std::wstring cause;  // "<file>" stands for the file's path
    } cases[] = {
        {"the program read-only", false, L"ledgprg.exe", read_only,
         L"A fájl csak olvasható: <file>"},
        {"ini.txt read-only", false, L"ini.txt", read_only, L"A fájl csak olvasható: <file>"},
        {"a help file read-only, on the network", true, L"uzem.chm", read_only,
         L"A fájl csak olvasható: <file>"},
        {"held open by another user", true, L"ledgprg.exe",
         [](const std::wstring& p) {
             auto held = std::make_shared<win::UniqueFile>(
                 ::CreateFileW(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
             EXPECT_TRUE(*held);
             return [held] { held->reset(); };
         },
         L"A fájlt egy másik program használja: <file>"},
        {"running", false, L"ledgprg.exe",
         [](const std::wstring& p) {
             EXPECT_TRUE(
                 ::CopyFileW((this_folder() + L"\\payload_holder.exe").c_str(), p.c_str(), FALSE));
             auto running = std::make_shared<Holder>(p, L"");
             return [running]() mutable { running.reset(); };
         },
         L"A Ledgora+ fut (a program fájlja használatban van)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocker);
        TempFolder fresh;
        const std::wstring dir = fresh.path() + L"\\2026\\";
        install::make_folder(dir, true);
        s.program_dir = c.network ? prg : dir;
        s.network_dir = c.network ? dir : std::wstring();
        write_file(dir + L"ini.txt", "old ini");
        write_file(dir + L"ledgprg.exe", "old program");
        const std::wstring file = dir + c.file;
        auto release = c.hold(file);
        std::vector<std::wstring> entries = folder_entries(install::remove_backslash(dir));
        const std::string before = read_all(dir + L"ini.txt");
        progress.said.clear();
        EXPECT_EQ(run(), update::Outcome::Blocked);
        release();
        ASSERT_EQ(progress.messages().size(), 1u);
        const std::wstring shown = progress.messages()[0];
        if (c.network) {
            EXPECT_TRUE(shown.starts_with(L"A hálózati frissítés nem sikerült !"));
            EXPECT_NE(shown.find(L"Hálózati útvonal: " + dir), std::wstring::npos);
        } else {
            EXPECT_TRUE(shown.starts_with(L"A saját gépen a frissítés nem sikerült !"));
            EXPECT_NE(shown.find(L"A program útvonala: " + dir), std::wstring::npos);
        }
        std::wstring cause = c.cause;
        if (const auto at = cause.find(L"<file>"); at != std::wstring::npos)
            cause.replace(at, 6, file);
        EXPECT_TRUE(shown.ends_with(L"\r" + cause)) << win::to_utf8(shown);
        EXPECT_EQ(progress.said.back(), L"0");
        cause[0] = L'a';
        if (cause.back() == L'.') cause.pop_back();
        EXPECT_EQ(progress.why, cause);
        EXPECT_EQ(folder_entries(install::remove_backslash(dir)), entries);
        EXPECT_EQ(read_all(dir + L"ini.txt"), before);
    }
}

// Thirty files of the temporary folder and the obsolete library held for good by another
// program (a print spooler, a backup agent): each is waited for within its budget until the
// run's waits reach the ceiling; the rest are left unwaited for, each named once in the log, and
// the update completes. A program file keeps its wait after the ceiling. Once the holds are over,
// the next update removes what was left.
TEST_F(Engine, HeldLeftoversAreLeftOnceTheRunsWaitsReachTheCeiling) {
    using namespace std::chrono_literals;
    const struct {
        const char* what;
        std::chrono::milliseconds ceiling;
        bool program_file_held;  // uzem.chm held for a while from before the start
        int waits_run_out;       // leftovers waited for to the end of their budget
    } cases[] = {
        {"ceiling of two budgets", 2000ms, false, 2},
        {"ceiling spent from the start", 0ms, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        install::make_folder(prg + L"temp", true);
        std::vector<std::wstring> leftovers{prg + L"micraecoopenedplu.dll"};
        for (int i = 0; i < 30; ++i)
            leftovers.push_back(prg + L"temp\\nyomtat" + std::to_wstring(i) + L".tmp");
        for (const auto& f : leftovers) write_file(f);
        write_file(prg + L"uzem.chm", "old help");
        progress.said.clear();
        {
            HoldHelper spooler = HoldHelper::holder(leftovers, 0ms);
            std::optional<HoldHelper> viewer;
            if (c.program_file_held) viewer = HoldHelper::holder(prg + L"uzem.chm", 1500ms);
            EXPECT_EQ(update::run_update(s, true, progress, 1000ms * (c.program_file_held ? 8 : 1),
                                         c.ceiling),
                      update::Outcome::Completed);
        }
        EXPECT_TRUE(program_files_in(prg));
        const auto lines = [&](const std::wstring& part) {
            return std::count_if(progress.said.begin(), progress.said.end(), [&](const auto& l) {
                return l.starts_with(L"# ") && l.find(part) != std::wstring::npos;
            });
        };
        for (const auto& f : leftovers)
            EXPECT_EQ(lines(L"most nem törölhető, mert egy másik program használja (később "
                            L"törlődik): " +
                            f),
                      1)
                << win::to_utf8(f);
        EXPECT_EQ(lines(L"nem szabadult fel"), c.waits_run_out);
        EXPECT_EQ(lines(L"várakozás: " + prg + L"uzem.chm"), c.program_file_held ? 1 : 0);
        EXPECT_EQ(lines(L"felszabadult"), c.program_file_held ? 1 : 0);

        progress.said.clear();
        EXPECT_EQ(run(), update::Outcome::Completed);
        for (const auto& f : leftovers) EXPECT_FALSE(file_exists(f)) << win::to_utf8(f);
    }
}

TEST_F(Engine, AnotherRunOnTheFolderLeavesItAlone) {
    write_file(prg + L"ini.txt", "old ini");
    win::UniqueFile other(::CreateFileW((prg + update::kLockName).c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                                        nullptr));
    ASSERT_TRUE(other);
    EXPECT_EQ(run(), update::Outcome::Busy);
    ASSERT_EQ(progress.messages().size(), 1u);
    EXPECT_TRUE(progress.messages()[0].ends_with(L"Mappa: " + prg));
    EXPECT_EQ(read_all(prg + L"ini.txt"), "old ini");
}

// The TB packages cannot be written (no LOG folder, or a file in its place): the message names
// the package, and the update completes.
TEST_F(Engine, PackagesThatCannotBeWrittenAreToldAndTheUpdateCompletes) {
    for (const bool file_in_the_way : {false, true}) {
        SCOPED_TRACE(file_in_the_way ? "LOG is a file" : "no LOG folder");
        ::RemoveDirectoryW(log.c_str());
        if (file_in_the_way) write_file(temp / L"LOG", "not a folder");
        write_file(prg + L"temp", "not a folder");  // left alone by the clean-up
        progress.said.clear();
        EXPECT_EQ(run(), update::Outcome::NoPackages);
        EXPECT_EQ(progress.messages(),
                  std::vector<std::wstring>{L"Hiba történt a TB állományok telepítése során.\r" +
                                            data + L"..\\LOG\\GYSE2026.ZIP"});
        // The log says why.
        const std::wstring line =
            L"# a TB állomány nem írható: " + data + L"..\\LOG\\GYSE2026.ZIP (";
        const auto said = std::find_if(progress.said.begin(), progress.said.end(),
                                       [&](const auto& l) { return l.starts_with(line); });
        ASSERT_NE(said, progress.said.end());
        EXPECT_GT(said->size(), line.size() + 1) << win::to_utf8(*said);
        EXPECT_TRUE(program_files_in(prg));
        EXPECT_EQ(size_of(prg + L"temp"), 12u);
        ::DeleteFileW((temp / L"LOG").c_str());
    }
}

// An obsolete file that cannot be deleted (read-only) stays, the log says so and why, and the
// update completes.
TEST_F(Engine, LeftoverThatCannotBeRemovedIsLoggedWithItsReason) {
    const std::wstring library = prg + L"micraecoopenedplu.dll";
    write_file(library);
    ::SetFileAttributesW(library.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(run(), update::Outcome::Completed);
    EXPECT_TRUE(file_exists(library));
    EXPECT_TRUE(progress.logged(L"nem törölhető, marad: " + library + L" (" +
                                win::system_message(ERROR_ACCESS_DENIED) + L")"));
    ::SetFileAttributesW(library.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A program folder beyond what the system takes: the create error, and no partial file.
TEST_F(Engine, OverlongProgramFolderRaisesTheCreateError) {
    s.program_dir = prg + std::wstring(250, L'x') + L"\\";
    try {
        run();
        ADD_FAILURE() << "the update went on";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(file_exists(s.program_dir + L"ini.txt"));
}

TEST_F(Engine, RecoveryAtStartFinishesTheFolderAndLogsIt) {
    // A journal that cannot be read: every side copy goes back.
    write_file(prg + L"ledgprg.exe", "new program");
    write_file(prg + L"ledgprg.exe" + update::kSideSuffix, "old program");
    write_file(prg + update::kJournalName, "not a journal");
    update::recover_at_start(s, progress);
    EXPECT_EQ(read_all(prg + L"ledgprg.exe"), "old program");
    EXPECT_FALSE(file_exists(prg + update::kJournalName));
    EXPECT_TRUE(progress.logged(L"megszakadt frissítés visszavonva"));
}

}  // namespace
}  // namespace ledg::test
