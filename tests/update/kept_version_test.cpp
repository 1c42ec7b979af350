// The previous version kept in elozo and brought back, on real folders: an update keeps what it
// replaced, a restore swaps it back and keeps what it replaced, and whatever moment a kill cuts
// either off, the next start leaves one whole version in the folder and one whole version (or
// none) in elozo, nothing else. A version that cannot be kept leaves no part of it.
#include "update/kept_version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/path_utils.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/temp_folder.h"
#include "update/file_swap.h"
#include "update/folder_names.h"
#include "update/program_files.h"
#include "update/restore.h"
#include "update/swap_log.h"
#include "folder_checks.h"

namespace ledg::test {
namespace {

// A version of the program files: each file's content; a name not there is a file the version
// does not have.
struct Version {
    const char* label;
    std::map<std::wstring, std::string> files;
};
const Version kOlder{"older",
                     {{L"ini.txt", "older ini"},
                      {L"ini_data.txt", "older data"},
                      {L"ledgprg.exe", "older program"},
                      {L"ledgprg.chm", "older help"},
                      {L"uzem.chm", "older op"}}};
// Without ini_data.txt: the update adds it, and a restore of this version removes it.
const Version kOld{"old",
                   {{L"ini.txt", "old ini"},
                    {L"ledgprg.exe", "old program"},
                    {L"ledgprg.chm", "old help"},
                    {L"uzem.chm", "old op"}}};
const Version kNew{"new",
                   {{L"ini.txt", "new ini"},
                    {L"ini_data.txt", "new data"},
                    {L"ledgprg.exe", "new program"},
                    {L"ledgprg.chm", "new help"},
                    {L"uzem.chm", "new op"}}};
const Version* const kVersions[] = {&kOlder, &kOld, &kNew};

void put(const std::wstring& folder, const Version& v) {
    for (const auto& f : update::kProgramFiles) ::DeleteFileW((folder + f.target).c_str());
    for (const auto& [name, content] : v.files) write_file(folder + name, content);
}

// The five program files as an update to v: a file v does not have goes.
std::vector<update::NewFile> files_of(const Version& v) {
    std::vector<update::NewFile> files;
    for (const auto& f : update::kProgramFiles) {
        const auto it = v.files.find(f.target);
        if (it == v.files.end()) {
            update::NewFile gone{f.target, {}};
            gone.dropped = true;
            files.push_back(gone);
        } else {
            files.push_back(
                {f.target, std::as_bytes(std::span(it->second.data(), it->second.size()))});
        }
    }
    return files;
}

// Which version the program files of folder (with a backslash) are, with nothing else beside
// them but allowed; otherwise what is there.
std::string version_in(const std::wstring& folder, const std::vector<std::wstring>& allowed) {
    auto entries = folder_entries(install::remove_backslash(folder));
    std::erase_if(entries, [&](const auto& e) {
        return std::find(allowed.begin(), allowed.end(), e) != allowed.end();
    });
    for (const Version* v : kVersions) {
        std::vector<std::wstring> names;
        for (const auto& [name, content] : v->files) names.push_back(name);
        if (entries != names) continue;
        bool same = true;
        for (const auto& [name, content] : v->files)
            same = same && read_all(folder + name) == content;
        if (same) return v->label;
    }
    std::string seen = "mixed:";
    for (const auto& e : entries) seen += " " + win::to_utf8(e);
    return seen;
}

// "<version in the folder>, kept <version in elozo, or none>"; anything else says what is wrong,
// also a record of the installed version that does not say what the folder holds.
std::string state(const std::wstring& folder) {
    std::string main = version_in(folder, {update::kKeptFolder});
    if (const auto lie = installed_record_lies(folder); !lie.empty()) main += " (" + lie + ")";
    const std::wstring kept = update::kept_folder(folder);
    auto in_kept = ::GetFileAttributesW(kept.c_str()) == INVALID_FILE_ATTRIBUTES
                       ? std::vector<std::wstring>()
                       : folder_entries(install::remove_backslash(kept));
    std::erase(in_kept, update::kInstalledRecordName);
    if (in_kept.empty()) return main + ", kept none";
    const auto check = update::check_kept(folder);
    if (check.state != update::KeptCheck::State::Intact)
        return main + ", kept broken: " + win::to_utf8(update::describe_kept(check, folder));
    return main + ", kept " +
           version_in(kept, {update::kKeptRecordName, update::kInstalledRecordName});
}

// Events that run a test's step at each moment of a replacement, and hear of the keeping.
struct Moments : update::SwapEvents {
    std::function<void(const std::wstring&)> each, on_moved, on_swapping;
    std::wstring not_kept_reason;
    std::vector<std::wstring> removals, refusals;
    bool kept_told = false;
    std::chrono::milliseconds hold_budget() const override {
        return std::chrono::milliseconds(300);
    }
    void staged(const std::wstring& p) override { step(p); }
    void swapping(const std::wstring& p) override {
        if (on_swapping) on_swapping(p);
        step(p);
    }
    void moved(const std::wstring&, const std::wstring& to) override {
        if (on_moved) on_moved(to);
        step(to);
    }
    void removed(const std::wstring& p) override {
        removals.push_back(p);
        step(p);
    }
    void record_refused(const std::wstring& p, const std::wstring& reason) override {
        refusals.push_back(p + L": " + reason);
    }
    void kept(const std::wstring&) override { kept_told = true; }
    void not_kept(const std::wstring&, const std::wstring& reason) override {
        not_kept_reason = reason;
    }
    void step(const std::wstring& p) {
        if (each) each(p);
    }
};

class KeptVersion : public ::testing::Test {
  protected:
    void SetUp() override { dir = temp.path() + L"\\"; }

    void update_to(const Version& v, Moments* events = nullptr) {
        const auto files = files_of(v);
        update::replace_files(dir, files, events, true);
    }
    void restore(Moments* events = nullptr) {
        const auto kept = update::check_kept(dir);
        ASSERT_EQ(kept.state, update::KeptCheck::State::Intact)
            << win::to_utf8(update::describe_kept(kept, dir));
        update::restore_folder(dir, kept, events);
    }

    TempFolder temp;
    std::wstring dir;
};

TEST_F(KeptVersion, UpdateKeepsWhatItReplacedAndRestoreSwapsBackAndForth) {
    put(dir, kOld);
    EXPECT_EQ(update::check_kept(dir).state, update::KeptCheck::State::None);
    Moments told;
    update_to(kNew, &told);
    EXPECT_TRUE(told.kept_told);
    EXPECT_EQ(state(dir), "new, kept old");
    // The record says what the version had, with each file's size and SHA-256.
    const auto kept = update::check_kept(dir);
    ASSERT_EQ(kept.files.size(), 5u);
    for (const auto& f : kept.files) {
        const auto old = kOld.files.find(f.name);
        EXPECT_EQ(f.had_old, old != kOld.files.end()) << win::to_utf8(f.name);
        if (f.had_old) {
            EXPECT_EQ(f.sha256, sha256(std::as_bytes(std::span(old->second))))
                << win::to_utf8(f.name);
        }
    }
    restore();
    EXPECT_EQ(state(dir), "old, kept new");
    restore();
    EXPECT_EQ(state(dir), "new, kept old");
}

// One previous version: the next update that replaces files replaces it.
TEST_F(KeptVersion, NextUpdateReplacesTheKeptVersion) {
    put(dir, kOlder);
    update_to(kOld);
    EXPECT_EQ(state(dir), "old, kept older");
    update_to(kNew);
    EXPECT_EQ(state(dir), "new, kept old");
    // A folder without program files has nothing to keep: the kept version stays.
    TempFolder empty;
    const std::wstring fresh = empty.path() + L"\\";
    update::replace_files(fresh, files_of(kNew), nullptr, true);
    EXPECT_EQ(state(fresh), "new, kept none");
}

// The folder copied at every moment of an update that keeps and of a restore, as a kill leaves
// it; the next start's repair of each copy leaves the state before or the state after, whole.
TEST_F(KeptVersion, EveryMomentOfAKillLeavesOneWholeVersionAndAWholeKeptOne) {
    struct Run {
        const char* what;
        std::function<void()> prepare;
        std::function<void(Moments&)> run;
        std::string before, after;
    };
    const Run runs[] = {
        {"update over a kept version",
         [&] {
             put(dir, kOlder);
             update_to(kOld);
         },
         [&](Moments& m) { update_to(kNew, &m); }, "old, kept older", "new, kept old"},
        {"restore",
         [&] {
             put(dir, kOld);
             update_to(kNew);
         },
         [&](Moments& m) { restore(&m); }, "new, kept old", "old, kept new"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        r.prepare();
        ASSERT_EQ(state(dir), r.before);
        TempFolder copies;
        std::vector<std::wstring> moments;
        Moments m;
        m.each = [&](const std::wstring&) {
            moments.push_back(copies / std::to_wstring(moments.size()));
            copy_tree(temp.path(), moments.back());
        };
        r.run(m);
        ASSERT_EQ(state(dir), r.after);
        // Staged, journal, the swap, the keeping (record out, files into elozo, record in),
        // the journal out.
        EXPECT_GE(moments.size(), 15u);
        for (std::size_t i = 0; i < moments.size(); ++i) {
            SCOPED_TRACE("moment " + std::to_string(i));
            const std::wstring folder = moments[i] + L"\\";
            EXPECT_NE(update::recover_folder(folder, update::program_file_names()),
                      update::Recovery::Unfinished);
            const std::string now = state(folder);
            EXPECT_TRUE(now == r.before || now == r.after) << now;
        }
    }
}

// A swap that fails once the old files are about to move: every old file is back, and elozo
// holds the version kept before, whole, and nothing else.
TEST_F(KeptVersion, SwapThatFailsLeavesTheKeptVersionAsItWas) {
    put(dir, kOlder);
    update_to(kOld);
    const std::wstring in_the_way = dir + L"uzem.chm" + update::kSideSuffix;
    Moments m;
    m.on_swapping = [&](const std::wstring&) {
        EXPECT_TRUE(::CreateDirectoryW(in_the_way.c_str(), nullptr));
    };
    EXPECT_THROW(update_to(kNew, &m), win::Win32Error);
    ::RemoveDirectoryW(in_the_way.c_str());
    EXPECT_EQ(state(dir), "old, kept older");
}

// An old file that changes while the update runs (read for the record already or not): the
// record says what elozo holds.
TEST_F(KeptVersion, OldFileChangedMeanwhileIsRecordedAsKept) {
    put(dir, kOld);
    Moments m;
    bool changed = false;
    m.each = [&](const std::wstring&) {
        if (changed) return;
        changed = true;
        write_file(dir + L"uzem.chm", "old op, changed since");
    };
    update_to(kNew, &m);
    const auto kept = update::check_kept(dir);
    EXPECT_EQ(kept.state, update::KeptCheck::State::Intact)
        << win::to_utf8(update::describe_kept(kept, dir));
    EXPECT_EQ(read_all(update::kept_folder(dir) + L"uzem.chm"), "old op, changed since");
}

// Keeping meets a hold that does not end: the update completes, the reason is told, and elozo
// holds no part of either version (the one kept before went with its record).
TEST_F(KeptVersion, HoldThatDoesNotEndLeavesNoHalfVersion) {
    put(dir, kOlder);
    update_to(kOld);
    win::UniqueFile held;
    Moments m;
    const std::wstring side = dir + L"uzem.chm" + update::kSideSuffix;
    m.on_moved = [&](const std::wstring& to) {
        if (to != side) return;
        // As soon as it can: the update may still be reading the old file for the record.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!held && std::chrono::steady_clock::now() < deadline)
            held.reset(
                ::CreateFileW(side.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    };
    update_to(kNew, &m);
    ASSERT_TRUE(held);
    EXPECT_FALSE(m.kept_told);
    EXPECT_NE(m.not_kept_reason.find(L"uzem.chm"), std::wstring::npos)
        << win::to_utf8(m.not_kept_reason);
    held.reset();
    // The side copy that the hold kept goes at the next start.
    update::recover_folder(dir, update::program_file_names());
    EXPECT_EQ(state(dir), "new, kept none");
}

// The record lies in a folder that every workstation can write: one that names anything but the
// program files, each once, all of them, is no version, and nothing it names is touched.
TEST_F(KeptVersion, RecordNamingOtherFilesIsRefused) {
    put(dir, kOld);
    update_to(kNew);
    const std::wstring record = update::kept_folder(dir) + update::kKeptRecordName;
    const std::string good = read_all(record);
    const std::string zeros(64, '0');
    const std::pair<std::string, std::string> changes[] = {
        {"ini.txt\n", "..\\victim.txt\n"},
        {"uzem.chm\n", "ini.txt\n"},
        {"file 1 ", "drop 1 "},
        {"javit elozo 1", "javit swap 1"},
    };
    write_file(temp / L"victim.txt", "victim");
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(to);
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        write_file(record, text);
        EXPECT_EQ(update::check_kept(dir).state, update::KeptCheck::State::Damaged);
    }
    // Four names of five: the fifth would be removed by a restore that trusted it.
    std::string four = good;
    const auto line = four.find("file 0 ");
    four.erase(line, four.find('\n', line) + 1 - line);
    write_file(record, four);
    EXPECT_EQ(update::check_kept(dir).state, update::KeptCheck::State::Damaged);
    EXPECT_EQ(read_all(temp / L"victim.txt"), "victim");
    EXPECT_EQ(version_in(dir, {update::kKeptFolder, L"victim.txt"}), "new");
}

// Recorder of a restore: "! " messages and "# " log lines.
struct Told : update::Progress {
    std::vector<std::wstring> said;
    void advance() override {}
    void clear_steps() override {}
    void tell(const std::wstring& text) override { said.push_back(L"! " + text); }
    void log(const std::wstring& event) override { said.push_back(L"# " + event); }
    std::wstring message() const {
        for (const auto& s : said)
            if (s.starts_with(L"! ")) return s.substr(2);
        return {};
    }
};

// The last write of path, moved by delta.
void shift_time(const std::wstring& path, std::chrono::seconds delta, const std::wstring& like) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    ASSERT_TRUE(::GetFileAttributesExW(like.c_str(), GetFileExInfoStandard, &d));
    ULARGE_INTEGER t{};
    t.LowPart = d.ftLastWriteTime.dwLowDateTime;
    t.HighPart = d.ftLastWriteTime.dwHighDateTime;
    t.QuadPart += static_cast<ULONGLONG>(delta.count() * 10'000'000LL);
    const FILETIME when{t.LowPart, t.HighPart};
    win::UniqueFile f(
        ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(f && ::SetFileTime(f.get(), nullptr, nullptr, &when));
}

// An update keeps what the record of the installed version says of a replaced file while
// the file still has the recorded size and no later change: a file changed since is read
// instead, also one whose last write was set back (as a copy that keeps its source's time does),
// for its change time is later. A record that lies goes into the kept version's record as it is,
// and /restore, which holds the kept files to that record, refuses and changes nothing.
TEST_F(KeptVersion, KeepTakesTheInstalledRecordWhileTheFileIsAsRecorded) {
    install::InstallationSettings s;
    s.current_year = L"2026";
    s.program_dir = dir;
    const std::wstring uzem = dir + L"uzem.chm", record = update::installed_record_path(dir);
    struct Case {
        const char* what;
        std::function<void()> change;
        update::RestoreOutcome outcome;
    };
    const Case cases[] = {
        {"as installed", [] {}, update::RestoreOutcome::Restored},
        {"changed since, same size",
         [&] {
             write_file(uzem, "old oq");
             shift_time(uzem, std::chrono::seconds(2), record);
         },
         update::RestoreOutcome::Restored},
        {"changed since, other size", [&] { write_file(uzem, "old op, longer"); },
         update::RestoreOutcome::Restored},
        {"the record lying about a file",
         [&] {
             std::string text = read_all(record);
             const std::string real = to_hex(sha256(std::as_bytes(std::span("old op", 6))));
             const std::string other = to_hex(sha256(std::as_bytes(std::span("old oq", 6))));
             text.replace(text.find(real), real.size(), other);
             write_file(record, text);
         },
         update::RestoreOutcome::KeptDiffers},
        {"changed with its time set back",
         [&] {
             write_file(uzem, "old oq");
             shift_time(uzem, std::chrono::seconds(-2), record);
         },
         update::RestoreOutcome::Restored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir, kOlder);
        update_to(kOld);
        ASSERT_EQ(state(dir), "old, kept older");
        c.change();
        const std::string changed = read_all(uzem);
        update_to(kNew);
        EXPECT_EQ(read_all(update::kept_folder(dir) + L"uzem.chm"), changed);
        Told told;
        EXPECT_EQ(update::restore_previous(s, told, std::chrono::milliseconds(300)), c.outcome)
            << win::to_utf8(told.message());
        if (c.outcome == update::RestoreOutcome::Restored) {
            EXPECT_EQ(read_all(uzem), changed);
        } else {
            EXPECT_NE(told.message().find(update::kept_folder(dir) + L"uzem.chm"),
                      std::wstring::npos);
            EXPECT_EQ(version_in(dir, {update::kKeptFolder}), "new");
        }
    }
}

// The record of the installed version lies where every workstation can write: one that is
// not the journal of a swap that went through, or names anything but the program files,
// each once, is refused, logged and removed; nothing it names is touched, the replaced
// files are read, and the update leaves a true record of its own.
TEST_F(KeptVersion, InstalledRecordThatMayNotBeTakenIsRefused) {
    const std::wstring record = update::installed_record_path(dir);
    write_file(temp / L"victim.txt", "victim");
    const std::pair<std::string, std::string> changes[] = {
        {"uzem.chm\n", "..\\victim.txt\n"}, {"uzem.chm\n", "ini.txt\n"},
        {"state commit", "state rollback"}, {"end\n", ""},
        {"javit swap 1", "javit elozo 1"},  {"end\n", "end\n" + std::string(70 * 1024, 'x')},
    };
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(to.substr(0, 20));
        put(dir, kOlder);
        update_to(kOld);
        std::string text = read_all(record);
        text.replace(text.find(from), from.size(), to);
        write_file(record, text);
        Told told;
        update::SwapLog log(told, L"");
        const auto files = files_of(kNew);
        update::replace_files(dir, files, &log, true);
        EXPECT_EQ(read_all(temp / L"victim.txt"), "victim");
        ::DeleteFileW((temp / L"victim.txt").c_str());
        EXPECT_EQ(state(dir), "new, kept old");
        write_file(temp / L"victim.txt", "victim");
        const auto logged = [&](const std::wstring& part) {
            return std::count_if(told.said.begin(), told.said.end(),
                                 [&](const auto& l) { return l.find(part) != std::wstring::npos; });
        };
        EXPECT_EQ(logged(L"# a telepített változat leírása elutasítva és törölve"), 1);
        EXPECT_EQ(logged(L"# törölve: " + record), 1);
    }
}

// No elozo to be had (a file in its way): the update goes through without a record or a
// kept version, and leaves nothing of its own behind.
TEST_F(KeptVersion, FileInTheWayOfElozoLeavesNoRecord) {
    put(dir, kOld);
    write_file(dir + update::kKeptFolder, "someone's file");
    Moments m;
    update_to(kNew, &m);
    EXPECT_FALSE(m.kept_told);
    EXPECT_EQ(version_in(dir, {update::kKeptFolder}), "new");
    EXPECT_EQ(read_all(dir + update::kKeptFolder), "someone's file");
}

// Whatever stops a restore, nothing of the folder changes and the operator learns why.
TEST_F(KeptVersion, RestoreThatCannotRunChangesNothing) {
    install::InstallationSettings s;
    s.current_year = L"2026";
    s.program_dir = dir;
    struct Case {
        const char* what;
        std::function<std::function<void()>()> make;  // sets the case up; what ends it
        update::RestoreOutcome outcome;
        std::wstring message;
    };
    const std::wstring changed = update::kept_folder(dir) + L"uzem.chm";
    const Case cases[] = {
        {"nothing kept", [&] { return std::function<void()>([] {}); },
         update::RestoreOutcome::NothingKept, L"Nincs megőrzött előző programváltozat"},
        {"a kept file changed",
         [&] {
             put(dir, kOld);
             update_to(kNew);
             write_file(changed, "old oq");
             return std::function<void()>([] {});
         },
         update::RestoreOutcome::KeptDiffers, L"Fájl: " + changed},
        {"the program running",
         [&] {
             put(dir, kOld);
             update_to(kNew);
             EXPECT_TRUE(::CopyFileW((this_folder() + L"\\payload_holder.exe").c_str(),
                                     (dir + L"ledgprg.exe").c_str(), FALSE));
             auto running = std::make_shared<Holder>(dir + L"ledgprg.exe", L"");
             return std::function<void()>([running]() mutable { running.reset(); });
         },
         update::RestoreOutcome::Blocked, L"Lehet, hogy a Ledgora+ fut a háttérben."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto end = c.make();
        std::map<std::wstring, std::string> before;
        const auto contents = [&] {
            std::map<std::wstring, std::string> all;
            for (const auto& name : folder_entries(temp.path()))
                if (name != update::kKeptFolder) all[name] = read_all(dir + name);
            if (::GetFileAttributesW(update::kept_folder(dir).c_str()) != INVALID_FILE_ATTRIBUTES)
                for (const auto& name : folder_entries(dir + update::kKeptFolder))
                    all[L"elozo\\" + name] = read_all(update::kept_folder(dir) + name);
            return all;
        };
        before = contents();
        Told told;
        EXPECT_EQ(update::restore_previous(s, told, std::chrono::milliseconds(300)), c.outcome);
        end();
        EXPECT_NE(told.message().find(c.message), std::wstring::npos)
            << win::to_utf8(told.message());
        EXPECT_EQ(contents(), before);
        for (const auto& name : folder_entries(temp.path()))
            if (name == update::kKeptFolder) {
                for (const auto& inner : folder_entries(dir + name))
                    ::DeleteFileW((update::kept_folder(dir) + inner).c_str());
                ::RemoveDirectoryW((dir + name).c_str());
            } else {
                ::DeleteFileW((dir + name).c_str());
            }
    }
}

TEST_F(KeptVersion, RestoreTellsAndLogsEachFile) {
    install::InstallationSettings s;
    s.current_year = L"2026";
    s.program_dir = dir;
    put(dir, kOld);
    update_to(kNew);
    Told told;
    EXPECT_EQ(update::restore_previous(s, told, std::chrono::milliseconds(300)),
              update::RestoreOutcome::Restored);
    EXPECT_EQ(state(dir), "old, kept new");
    EXPECT_NE(told.message().find(L"Az előző programváltozat visszaállítva."), std::wstring::npos);
    const auto logged = [&](const std::wstring& part) {
        return std::any_of(told.said.begin(), told.said.end(), [&](const auto& l) {
            return l.starts_with(L"# ") && l.find(part) != std::wstring::npos;
        });
    };
    for (const auto& [name, content] : kOld.files)
        EXPECT_TRUE(logged(L"írva: " + dir + name + L" (")) << win::to_utf8(name);
    EXPECT_TRUE(logged(L"az előző változatban nem volt, eltávolítva: " + dir + L"ini_data.txt"));
    EXPECT_TRUE(logged(L"az előző változat megőrizve: " + update::kept_folder(dir)));
}

// A small RAM disk prepared by the test run (tests/CMakeLists.txt), filled up while the old
// files move into elozo: the swap and the moves need no space (each move over a file kept before
// frees some), the record of the kept version does.
TEST(KeptVersionDiskFull, UpdateCompletesWithoutAHalfVersion) {
    wchar_t disk[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"LEDG_SMALL_DISK", disk, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) GTEST_SKIP() << "no small disk prepared";
    const std::wstring dir = std::wstring(disk) + L"\\keep\\";
    install::make_folder(dir, true);
    put(dir, kOlder);
    update::replace_files(dir, files_of(kOld), nullptr, true);
    ASSERT_EQ(state(dir), "old, kept older");
    const std::wstring filler = std::wstring(disk) + L"\\filler";
    Moments m;
    m.each = [&](const std::wstring& p) {
        if (p != update::kept_folder(dir) + L"uzem.chm") return;  // the last file kept
        win::UniqueFile f(
            ::CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        const std::string piece(4096, 'f');
        DWORD written = 0;
        while (::WriteFile(f.get(), piece.data(), 4096, &written, nullptr) && written == 4096) {
        }
        for (DWORD one = 1; one == 1;)
            if (!::WriteFile(f.get(), piece.data(), 1, &one, nullptr)) one = 0;
    };
    update::replace_files(dir, files_of(kNew), &m, true);
    EXPECT_FALSE(m.kept_told);
    EXPECT_FALSE(m.not_kept_reason.empty());
    std::printf("not kept: %s\n", win::to_utf8(m.not_kept_reason).c_str());
    EXPECT_EQ(state(dir), "new, kept none");
    ::DeleteFileW(filler.c_str());
    for (const auto& name : folder_entries(install::remove_backslash(dir)))
        ::DeleteFileW((dir + name).c_str());
    ::RemoveDirectoryW(update::kept_folder(dir).c_str());
    ::RemoveDirectoryW(dir.c_str());
}

}  // namespace
}  // namespace ledg::test
