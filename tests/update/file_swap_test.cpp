// The five program files replaced all or nothing in a real folder with the real payload: a
// failure at any file and any step puts every old file back and leaves nothing else; the state
// that a kill leaves at any moment is finished or undone by the next start.
#include "update/file_swap.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "update/payload.h"
#include "update/file_error.h"
#include "update/program_files.h"
#include "update/swap_journal.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/temp_folder.h"
#include "folder_checks.h"

namespace ledg::test {
namespace {

std::string text_of(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Events that run a test's step at one kind of moment.
struct Steps : update::SwapEvents {
    std::function<void(const std::wstring&)> on_staged, on_swapping, on_moved, on_removed;
    std::vector<std::wstring> replaced_files;
    std::map<std::wstring, std::string> digests;
    // A hold that does not end is waited for a short while here.
    std::chrono::milliseconds hold_budget() const override {
        return std::chrono::milliseconds(300);
    }
    void staged(const std::wstring& path) override {
        if (on_staged) on_staged(path);
    }
    void swapping(const std::wstring& folder) override {
        if (on_swapping) on_swapping(folder);
    }
    void moved(const std::wstring&, const std::wstring& to) override {
        if (on_moved) on_moved(to);
    }
    void removed(const std::wstring& path) override {
        if (on_removed) on_removed(path);
    }
    void replaced(const std::wstring& path, std::uint64_t, const Sha256Digest& sha256) override {
        replaced_files.push_back(path);
        digests[path] = to_hex(sha256);
    }
};

class FileSwap : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = temp.path() + L"\\";
        for (const auto& f : update::kProgramFiles) {
            names.emplace_back(f.target);
            files.push_back({f.target, update::resource_data(f.resource)});
        }
        // ini_data.txt is new to this folder: the update adds it.
        for (const auto& name : names)
            if (name != L"ini_data.txt") write_file(dir + name, "old " + win::to_utf8(name));
        old_entries = folder_entries(temp.path());
    }

    void damaged_file_rolls_back(const std::wstring& name, bool changed_byte);

    // Every old file byte for byte, and nothing else in the folder.
    void expect_old(const std::vector<std::wstring>& also_there = {}) {
        expect_old_in(temp.path(), also_there);
    }
    void expect_old_in(const std::wstring& folder,
                       const std::vector<std::wstring>& also_there = {}) {
        auto want = old_entries;
        want.insert(want.end(), also_there.begin(), also_there.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(folder_entries(folder), want);
        for (const auto& name : names) {
            if (name == L"ini_data.txt") continue;
            EXPECT_EQ(read_all(folder + L"\\" + name), "old " + win::to_utf8(name))
                << win::to_utf8(name);
        }
    }

    // Every new file, and in elozo the record of the version installed, which says so.
    void expect_new(const std::wstring& folder, const std::vector<update::NewFile>& with) {
        std::vector<std::wstring> want = names;
        want.push_back(update::kKeptFolder);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(folder_entries(folder), want);
        for (const auto& f : with)
            EXPECT_TRUE(read_all(folder + L"\\" + f.name) == text_of(f.bytes))
                << win::to_utf8(f.name);
        EXPECT_EQ(folder_entries(folder + L"\\" + update::kKeptFolder),
                  std::vector<std::wstring>{update::kInstalledRecordName});
        EXPECT_EQ(installed_record_lies(folder + L"\\"), "");
    }

    // Runs the replacement, which must fail with the create error of path.
    void expect_failure(Steps& steps, const std::wstring& path) {
        try {
            update::replace_files(dir, files, &steps);
            ADD_FAILURE() << "the replacement went through";
        } catch (const win::Win32Error& e) {
            EXPECT_EQ(e.text().rfind(L"Cannot create file \"" + path + L"\". ", 0), 0u)
                << win::to_utf8(e.text());
        }
        EXPECT_TRUE(steps.replaced_files.empty());
    }

    TempFolder temp;
    std::wstring dir;
    std::vector<std::wstring> names;
    std::vector<update::NewFile> files;
    std::vector<std::wstring> old_entries;
};

TEST_F(FileSwap, ReplacesEveryFileAndLeavesNothingElse) {
    Steps steps;
    update::replace_files(dir, files, &steps);
    expect_new(temp.path(), files);
    ASSERT_EQ(steps.replaced_files.size(), 5u);
    for (const auto& f : files)
        EXPECT_EQ(steps.digests[dir + f.name], to_hex(sha256(f.bytes))) << win::to_utf8(f.name);
}

// Another process takes a file while the new ones are being checked (held open without sharing)
// or puts a folder where its old copy must go aside: whichever file it is, every file that was
// already swapped goes back.
TEST_F(FileSwap, FailureAtAnyFileWhileSwappingPutsEveryOldFileBack) {
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k] == L"ini_data.txt") continue;  // no old file to hold
        for (const bool held : {true, false}) {
            SCOPED_TRACE(win::to_utf8(names[k]) + (held ? " held open" : " side name a folder"));
            const std::wstring target = dir + names[k];
            const std::wstring side = target + update::kSideSuffix;
            std::unique_ptr<Holder> holder;
            Steps steps;
            steps.on_swapping = [&](const std::wstring&) {
                if (held)
                    holder = std::make_unique<Holder>(target);
                else
                    ASSERT_TRUE(::CreateDirectoryW(side.c_str(), nullptr));
            };
            expect_failure(steps, target);
            holder.reset();
            if (!held) ::RemoveDirectoryW(side.c_str());
            expect_old();
        }
    }
}

// A file held open before the update starts: refused before anything is written.
TEST_F(FileSwap, FileHeldFromTheStartIsRefusedBeforeAnyWrite) {
    bool written = false;
    {
        Holder viewer(dir + L"uzem.chm");
        Steps steps;
        steps.on_staged = [&](const std::wstring&) { written = true; };
        expect_failure(steps, dir + L"uzem.chm");
    }
    EXPECT_FALSE(written);
    expect_old();
}

// What is on disk differs from what was meant for it: the check catches it and rolls back, by
// the recorded SHA-256 and byte for byte alike, and no journal is left. A help file (checked once
// every file is written) has a byte changed; the program (read back on the checking thread close
// behind its writes) gets a byte more at its end.
TEST_F(FileSwap, FileThatReadsBackDifferentlyRollsBack) {
    for (const bool recorded : {false, true}) {
        for (const bool program : {false, true}) {
            SCOPED_TRACE(std::string(recorded ? "recorded SHA-256" : "byte for byte") +
                         (program ? ", program" : ", help file"));
            for (std::size_t i = 0; i < files.size(); ++i)
                files[i].sha256 = recorded
                                      ? update::recorded_sha256(update::kProgramFiles[i].resource)
                                      : std::nullopt;
            ASSERT_TRUE(!recorded || files[2].sha256);
            damaged_file_rolls_back(program ? L"ledgprg.exe" : L"ledgprg.chm", !program);
        }
    }
}

void FileSwap::damaged_file_rolls_back(const std::wstring& name, bool changed_byte) {
    Steps steps;
    steps.on_staged = [&](const std::wstring& path) {
        if (path != dir + name + update::kStagedSuffix) return;
        // The updater still holds the file for its flush, and lets others read and write it.
        win::UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
        ASSERT_TRUE(f);
        char byte = 0;
        DWORD n = 0;
        if (changed_byte) {
            ::SetFilePointer(f.get(), 100000, nullptr, FILE_BEGIN);
            ::ReadFile(f.get(), &byte, 1, &n, nullptr);
            byte = static_cast<char>(byte ^ 0x20);
            ::SetFilePointer(f.get(), 100000, nullptr, FILE_BEGIN);
        } else {
            ::SetFilePointer(f.get(), 0, nullptr, FILE_END);
        }
        ::WriteFile(f.get(), &byte, 1, &n, nullptr);
    };
    try {
        update::replace_files(dir, files, &steps);
        ADD_FAILURE() << "the damaged file went in";
    } catch (const win::Win32Error& e) {
        EXPECT_EQ(e.code(), static_cast<DWORD>(ERROR_FILE_CORRUPT));
        EXPECT_EQ(e.text(), L"Cannot create file \"" + dir + name + L"\". " +
                                win::system_message(ERROR_FILE_CORRUPT));
    }
    expect_old();
}

// A read-only file or a folder under a name the swap needs, which no earlier run of ours left:
// refused with that name before anything is written; the obstacle stays as it was.
TEST_F(FileSwap, NamesInTheWayAreRefusedBeforeAnyChange) {
    const std::wstring side = dir + L"ledgprg.exe" + update::kSideSuffix;
    const std::wstring staged = dir + L"ini.txt" + update::kStagedSuffix;
    const std::wstring journal = dir + update::kJournalName;
    const std::function<void()> obstacles[] = {
        [&] {
            write_file(side, "someone's copy");
            ::SetFileAttributesW(side.c_str(), FILE_ATTRIBUTE_READONLY);
        },
        [&] { ::CreateDirectoryW(side.c_str(), nullptr); },
        [&] { ::CreateDirectoryW(staged.c_str(), nullptr); },
        [&] { ::CreateDirectoryW(journal.c_str(), nullptr); },
    };
    const std::wstring paths[] = {side, side, staged, journal};
    for (std::size_t i = 0; i < std::size(obstacles); ++i) {
        SCOPED_TRACE(i);
        obstacles[i]();
        Steps steps;
        expect_failure(steps, paths[i]);
        const std::wstring obstacle = paths[i].substr(dir.size());
        expect_old({obstacle});
        ::SetFileAttributesW(paths[i].c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(paths[i].c_str());
        ::RemoveDirectoryW(paths[i].c_str());
    }
}

// The share goes away after the new files were staged: the swap fails, and once the folder is
// back the next start finds the old program with nothing beside it.
TEST_F(FileSwap, FolderThatDisappearsBeforeTheSwapKeepsTheOldProgram) {
    const std::wstring away = temp.path() + L"-away";
    Steps steps;
    steps.on_swapping = [&](const std::wstring&) {
        ASSERT_TRUE(::MoveFileExW(temp.path().c_str(), away.c_str(), 0));
    };
    expect_failure(steps, dir + L"ini.txt");
    ASSERT_TRUE(::MoveFileExW(away.c_str(), temp.path().c_str(), 0));
    EXPECT_EQ(update::recover_folder(dir, names), update::Recovery::RolledBack);
    expect_old();
}

// Leftovers of earlier runs without a journal: temporary files (also those of older versions of
// the updater, cut short) go; a side copy goes when its file is there and comes back when not.
TEST_F(FileSwap, LeftoversWithoutAJournalAreCleared) {
    write_file(dir + L"ledgprg.exe.~tmp", std::string(8000, 'p'));
    write_file(dir + L"uzem.chm.~tmp", "part");
    write_file(dir + std::wstring(update::kJournalName) + L".~tmp", "javit swap 1\nstate com");
    write_file(dir + L"ini.txt.~old", "older ini");
    ::MoveFileW((dir + L"ledgprg.chm").c_str(), (dir + L"ledgprg.chm.~old").c_str());
    EXPECT_EQ(update::recover_folder(dir, names), update::Recovery::Nothing);
    expect_old();
    update::replace_files(dir, files);
    expect_new(temp.path(), files);
}

// A journal planted in the folder (every workstation can write the network folder), or left by
// something else, is refused as a whole: no file it names is deleted, moved or written, however
// it names it, and the folder is cleared of leftovers as if there were no journal.
TEST(PlantedJournal, NamesNothingButTheProgramFilesOfItsFolder) {
    TempFolder root;
    const std::wstring dir = root / L"2026\\";
    ASSERT_TRUE(::CreateDirectoryW((root / L"2026").c_str(), nullptr));
    std::vector<std::wstring> names;
    for (const auto& f : update::kProgramFiles) names.emplace_back(f.target);

    const std::string zeros(64, '0');
    const std::string victim = win::to_utf8(root / L"victim.txt");
    struct Case {
        const char* what;
        std::string state;
        std::vector<std::string> entries;  // "<had old> <name>"
    };
    const Case cases[] = {
        {"up and out", "rollback", {"0 ..\\victim.txt"}},
        {"up and out, side copy planted", "rollback", {"1 ..\\victim.txt"}},
        {"up and out, committed", "commit", {"1 ..\\victim.txt"}},
        {"absolute", "rollback", {"0 " + victim}},
        {"long form", "rollback", {"0 \\\\?\\" + victim}},
        {"UNC", "rollback", {"0 \\\\localhost\\c$\\victim.txt"}},
        {"the installation's INI", "rollback", {"0 sys.ini"}},
        {"a program file twice", "rollback", {"0 ini.txt", "1 ini.txt"}},
        {"a program file by another spelling", "commit", {"1 INI.TXT"}},
        {"program files and one other", "commit", {"1 ini.txt", "1 ..\\victim.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(root / L"victim.txt", "victim");
        write_file(root / L"victim.txt.~old", "planted side copy");
        write_file(dir + L"sys.ini", "[SYS]");
        for (const auto& name : names) write_file(dir + name, "old " + win::to_utf8(name));
        write_file(dir + L"ini.txt.~tmp", "leftover");
        std::string text = "javit swap 1\nstate " + c.state + "\n";
        for (const auto& e : c.entries)
            text += "file " + e.substr(0, 2) + "5 " + zeros + " " + e.substr(2) + "\n";
        write_file(dir + update::kJournalName, text + "end\n");

        struct Told : update::SwapEvents {
            std::vector<std::wstring> touched, refusals;
            void moved(const std::wstring& from, const std::wstring&) override {
                touched.push_back(from);
            }
            void removed(const std::wstring& path) override { touched.push_back(path); }
            void refused(const std::wstring&, const std::wstring& reason) override {
                refusals.push_back(reason);
            }
        } told;
        EXPECT_EQ(update::recover_folder(dir, names, &told), update::Recovery::Refused);
        EXPECT_EQ(read_all(root / L"victim.txt"), "victim");
        EXPECT_EQ(read_all(root / L"victim.txt.~old"), "planted side copy");
        EXPECT_EQ(read_all(dir + L"sys.ini"), "[SYS]");
        for (const auto& name : names) EXPECT_EQ(read_all(dir + name), "old " + win::to_utf8(name));
        // The journal and the leftover went, each told; nothing else.
        std::vector<std::wstring> want{L"ini.txt",     L"ini_data.txt", L"ledgprg.chm",
                                       L"ledgprg.exe", L"sys.ini",      L"uzem.chm"};
        EXPECT_EQ(folder_entries(root / L"2026"), want);
        EXPECT_EQ(told.touched,
                  (std::vector<std::wstring>{dir + update::kJournalName, dir + L"ini.txt.~tmp"}));
        EXPECT_EQ(told.refusals.size(), 1u);
    }
}

// A folder where the swap needs one of its names is named as what is in the way.
TEST_F(FileSwap, FolderInTheWayOfTheJournalIsNamed) {
    const std::wstring journal = dir + update::kJournalName;
    ASSERT_TRUE(::CreateDirectoryW(journal.c_str(), nullptr));
    try {
        update::replace_files(dir, files);
        ADD_FAILURE() << "replaced with a folder in the way";
    } catch (const win::Win32Error& e) {
        EXPECT_NE(e.text().find(journal), std::wstring::npos);
        EXPECT_NE(e.text().find(L"mappa"), std::wstring::npos) << win::to_utf8(e.text());
    }
    ::RemoveDirectoryW(journal.c_str());
    expect_old();
}

// The folder as a kill leaves it at every moment of a replacement (a copy taken at each step),
// then the next start's repair: before the first file moves the old files come back; once one
// has moved the new ones are finished. A staged file damaged by a power cut undoes the swap.
TEST_F(FileSwap, EveryMomentOfAKillIsFinishedOrUndone) {
    // Small files keep the copies cheap; the repair works from the journal, not the payload.
    const std::string contents[] = {"new ini", "new ini data", "new program", "new help", "new op"};
    std::vector<update::NewFile> small;
    for (std::size_t i = 0; i < names.size(); ++i)
        small.push_back(
            {names[i], std::as_bytes(std::span(contents[i].data(), contents[i].size()))});

    struct Moment {
        std::wstring folder;
        bool swap_started;
    };
    std::vector<Moment> moments;
    bool swap_started = false;
    TempFolder copies;
    const auto copy_folder = [&](const std::wstring&) {
        const std::wstring copy = copies / std::to_wstring(moments.size());
        copy_tree(temp.path(), copy);
        moments.push_back({copy, swap_started});
    };
    Steps steps;
    steps.on_staged = copy_folder;
    steps.on_swapping = copy_folder;
    steps.on_moved = [&](const std::wstring& to) {
        swap_started = true;
        copy_folder(to);
    };
    steps.on_removed = copy_folder;
    update::replace_files(dir, small, &steps);
    // Staged, journal, moves, the journal kept as the record, the side copies removed.
    ASSERT_EQ(moments.size(), 5u + 1u + 9u + 1u + 4u);

    for (std::size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE("moment " + std::to_string(i));
        const std::wstring folder = moments[i].folder + L"\\";
        // The journal written while the staged files were still being flushed and checked, and
        // just after ini.txt was swapped: the power cut took the end of the staged program.
        const bool damaged = i == 5 || i == 7;
        if (damaged) write_file(folder + L"ledgprg.exe" + update::kStagedSuffix, "new pro");
        EXPECT_NE(update::recover_folder(folder, names), update::Recovery::Unfinished);
        if (moments[i].swap_started && !damaged)
            expect_new(moments[i].folder, small);
        else
            expect_old_in(moments[i].folder);
    }
}

}  // namespace
}  // namespace ledg::test
