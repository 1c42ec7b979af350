// Links where the program's own files and folders should be, made as Wine makes them (a symbolic
// link under the prefix): at elozo and its records, the journal, the lock, the five files and
// their temporary and side names, "temp" and inside it. Each is refused and logged with where it
// leads, nothing is deleted, moved or written through it, and the run goes on where it safely
// can: the update completes without keeping, or stops with nothing changed; a restore refuses.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/path_utils.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/links.h"
#include "support/temp_folder.h"
#include "update/engine.h"
#include "update/folder_names.h"
#include "update/kept_version.h"
#include "update/payload.h"
#include "update/program_files.h"
#include "update/restore.h"

namespace ledg::test {
namespace {

struct Recorder : update::Progress {
    std::vector<std::wstring> said;
    void advance() override {}
    void clear_steps() override {}
    void tell(const std::wstring& text) override { said.push_back(L"! " + text); }
    void log(const std::wstring& event) override { said.push_back(L"# " + event); }
    bool has(const std::wstring& part) const {
        for (const auto& s : said)
            if (s.find(part) != std::wstring::npos) return true;
        return false;
    }
    std::string all() const {
        std::string text;
        for (const auto& s : said) text += win::to_utf8(s) + "\n";
        return text;
    }
};

// Every file under folder (one level of subfolders), with its content: what a link that was
// followed would change.
std::map<std::wstring, std::string> contents(const std::wstring& folder) {
    std::map<std::wstring, std::string> all;
    for (const auto& name : folder_entries(folder)) {
        const std::wstring path = folder + L"\\" + name;
        if (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
            for (const auto& inner : folder_entries(path))
                all[name + L"\\" + inner] = read_all(path + L"\\" + inner);
        } else {
            all[name] = read_all(path);
        }
    }
    return all;
}

// An installation with last year's program, kept once, and beside it another folder that holds
// files of the same names: what a followed link would delete, move or overwrite.
struct Installation {
    Installation() {
        prg = temp / L"LEDGPRG\\2026\\";
        other = temp / L"OTHER";
        install::make_folder(prg + L"temp", true);
        install::make_folder(other + L"\\elozo", true);
        install::make_folder(temp / L"DATA", true);
        install::make_folder(temp / L"LOG", true);
        s.current_year = L"2026";
        s.program_dir = prg;
        s.data_dir = temp / L"DATA\\";
        s.helper_dir = prg + L"..\\seged\\";
        for (const auto& f : update::kProgramFiles) {
            write_file(prg + f.target, "older " + win::to_utf8(f.target));
            for (const std::wstring& name :
                 {std::wstring(f.target), L"elozo\\" + std::wstring(f.target)})
                write_file(other + L"\\" + name, "someone's " + win::to_utf8(name));
        }
        for (const std::wstring& name :
             {std::wstring(update::kJournalName), std::wstring(update::kLockName),
              std::wstring(L"elozo\\") + update::kKeptRecordName,
              std::wstring(L"elozo\\") + update::kInstalledRecordName})
            write_file(other + L"\\" + name, "someone's " + win::to_utf8(name));
        // Last year's program kept once: elozo and its records are there.
        Recorder first;
        EXPECT_EQ(update::run_update(s, true, first, std::chrono::milliseconds(300)),
                  update::Outcome::Completed);
        for (const auto& f : update::kProgramFiles)
            write_file(prg + f.target, "old " + win::to_utf8(f.target));
        before = contents(other);
    }
    // The program files but the one at skip: "new" (the update's), "old" (as before the run) or
    // what is wrong.
    std::string version(const std::wstring& skip = {}) const {
        bool all_new = true, all_old = true;
        for (const auto& f : update::kProgramFiles) {
            const std::wstring path = prg + f.target;
            if (path == skip) continue;
            const std::string content =
                ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? "" : read_all(path);
            const auto payload = update::resource_data(f.resource);
            all_new =
                all_new && content == std::string(reinterpret_cast<const char*>(payload.data()),
                                                  payload.size());
            all_old = all_old && content == "old " + win::to_utf8(f.target);
        }
        return all_new ? "new" : all_old ? "old" : "mixed";
    }

    TempFolder temp;
    std::wstring prg, other;
    install::InstallationSettings s;
    std::map<std::wstring, std::string> before;
};

TEST(Links, EachOfTheProgramsNamesRefusesALinkAndTheRunGoesOnWhereItSafelyCan) {
    struct Case {
        std::wstring name;    // in the program folder
        std::wstring target;  // in OTHER ("" the program folder itself)
        update::Outcome outcome;
    };
    std::vector<Case> cases = {
        {L"elozo", L"", update::Outcome::Completed},  // a link to its own folder
        {L"elozo", L"elozo", update::Outcome::Completed},
        {L"elozo\\elozo.txt", L"elozo\\elozo.txt", update::Outcome::Completed},
        {L"elozo\\elozo.txt.~tmp", L"elozo\\elozo.txt", update::Outcome::Completed},
        {L"elozo\\telepitett.~upd", L"elozo\\telepitett.~upd", update::Outcome::Completed},
        {L"temp", L"elozo", update::Outcome::Completed},
        {L"temp\\a.tmp", L"ledgprg.exe", update::Outcome::Completed},
        {L"temp\\sub", L"elozo", update::Outcome::Completed},
        {L"javit.~upd", L"javit.~upd", update::Outcome::Blocked},
        {L"javit.~upd.~tmp", L"javit.~upd", update::Outcome::Blocked},
        {L"javit.~lck", L"javit.~lck", update::Outcome::Blocked},
        {L"ini.txt.~tmp", L"new.txt", update::Outcome::Blocked},  // leads nowhere yet
    };
    // Each program file, its temporary and side names, and its copy kept in elozo.
    for (const auto& f : update::kProgramFiles) {
        const std::wstring name = f.target;
        for (const std::wstring& own : {name, name + L".~tmp", name + L".~old"})
            cases.push_back({own, name, update::Outcome::Blocked});
        cases.push_back({L"elozo\\" + name, L"elozo\\" + name, update::Outcome::Completed});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(win::to_utf8(c.name + L" -> " + c.target));
        Installation i;
        const std::wstring link = i.prg + c.name;
        if (::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
            for (const auto& inner : folder_entries(link))
                ::DeleteFileW((link + L"\\" + inner).c_str());
            ::RemoveDirectoryW(link.c_str());
        } else {
            ::DeleteFileW(link.c_str());
        }
        const std::wstring target =
            c.target.empty() ? install::remove_backslash(i.prg) : i.other + L"\\" + c.target;
        const PlantedLink planted(link, target);
        Recorder progress;
        // As at every start, then the update.
        update::recover_at_start(i.s, progress);
        const auto outcome =
            update::run_update(i.s, true, progress, std::chrono::milliseconds(300));
        EXPECT_EQ(outcome, c.outcome) << progress.all();
        EXPECT_EQ(i.version(link), c.outcome == update::Outcome::Completed ? "new" : "old")
            << progress.all();
        // Nothing the link leads to was deleted, moved or written.
        EXPECT_EQ(contents(i.other), i.before);
        EXPECT_FALSE(file_exists(i.other + L"\\new.txt"));
        // Told with the path and where it leads, or removed as a link inside "temp".
        if (c.name == L"temp\\a.tmp") {
            EXPECT_TRUE(progress.has(L"hivatkozás törölve (amire mutatott, érintetlen: " + target +
                                     L"): " + link))
                << progress.all();
        } else if (c.name != L"ini.txt.~tmp") {
            EXPECT_TRUE(progress.has(link + L" (hivatkozás, ide mutat: " + target + L")") ||
                        progress.has(link + L": hivatkozás, ide mutat: " + target))
                << progress.all();
        }
        if (c.outcome == update::Outcome::Blocked) {
            EXPECT_TRUE(progress.has(L"! A frissítés nem sikerült, mert a program egyik saját"))
                << progress.all();
        }
        if (c.name.starts_with(L"elozo") && c.name != L"elozo\\telepitett.~upd" &&
            c.name != L"elozo\\elozo.txt.~tmp") {
            EXPECT_TRUE(progress.has(L"az előző változat nem maradt meg")) << progress.all();
        }
        // The next start leaves it all as it is.
        Recorder next;
        update::recover_at_start(i.s, next);
        EXPECT_EQ(contents(i.other), i.before);
    }
}

// A restore never takes a kept version through a link, nor writes through one: it refuses, and
// nothing of the folder changes.
TEST(Links, RestoreRefusesALinkAtTheKeptVersionAndChangesNothing) {
    for (const std::wstring name :
         {L"elozo", L"elozo\\ledgprg.exe", L"elozo\\elozo.txt", L"javit.~lck"}) {
        SCOPED_TRACE(win::to_utf8(name));
        Installation i;
        // A version kept that would restore to the files of OTHER, record and all.
        const std::wstring link = i.prg + name;
        if (name == L"elozo") {
            ::CopyFileW((i.prg + L"elozo\\elozo.txt").c_str(),
                        (i.other + L"\\elozo\\elozo.txt").c_str(), FALSE);
            i.before = contents(i.other);
            for (const auto& inner : folder_entries(link))
                ::DeleteFileW((link + L"\\" + inner).c_str());
            ::RemoveDirectoryW(link.c_str());
        } else {
            ::DeleteFileW(link.c_str());
        }
        const PlantedLink planted(link, i.other + L"\\" + name);
        const auto folder_before = contents(install::remove_backslash(i.prg));
        Recorder progress;
        EXPECT_EQ(update::restore_previous(i.s, progress, std::chrono::milliseconds(300)),
                  update::RestoreOutcome::Refused)
            << progress.all();
        EXPECT_TRUE(progress.has(L"hivatkozás, ide mutat: " + i.other + L"\\" + name))
            << progress.all();
        EXPECT_EQ(i.version(), "old");
        EXPECT_EQ(contents(i.other), i.before);
        EXPECT_EQ(contents(install::remove_backslash(i.prg)), folder_before);
    }
}

}  // namespace
}  // namespace ledg::test
