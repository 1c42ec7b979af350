// Another program holding a file the update works on, at every kind of operation: a hold of a
// moment is waited out and the update goes through; a hold that does not end stops it with the
// file named, every old file in place and, once the hold is over, nothing stray after the repair.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update/file_swap.h"
#include "update/folder_cleanup.h"
#include "update/payload.h"
#include "update/file_error.h"
#include "update/program_files.h"
#include "update/swap_journal.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/hold_helper.h"
#include "support/temp_folder.h"
#include "folder_checks.h"

namespace ledg::test {
namespace {

using namespace std::chrono_literals;

// The budget of these cases; a hold of a moment ends well within it.
constexpr auto kBudget = 1500ms;
// Must stay well below kBudget: 300 ms against 1500 ms leaves 1200 ms in which a wait still sees
// the file let go.
constexpr auto kMoment = 300ms;

// What a wait for a held file looked like from outside: the file, whether the wait was told
// while it lasted, and whether the hold ended within the budget.
std::string wait_of(const std::wstring& path, bool told, bool released) {
    return win::to_utf8(path) + (told ? "" : " (untold)") + (released ? ": let go" : ": held");
}

// Records what the update reports and lets a case start or end a hold from inside a callback, so a
// hold is tied to a step of the update rather than to a guess at its timing.
struct Steps : update::SwapEvents {
    std::function<void()> on_swapping;
    std::function<void(const std::wstring&)> on_moved;
    std::function<void(const std::wstring&)> on_holding;
    std::vector<std::wstring> left_behind;
    bool staged_any = false;
    // Every wait, in order (see wait_of).
    std::vector<std::string> waits;
    // Path of the wait under way, empty between waits. A wait that ends without having been
    // announced, or under another path, therefore comes out as untold.
    std::wstring holding_now;
    std::chrono::milliseconds hold_budget() const override { return kBudget; }
    void holding(const std::wstring& path) override {
        holding_now = path;
        // Runs while the wait is still going on, so a case can let the file go from here and have
        // that same wait succeed.
        if (on_holding) on_holding(path);
    }
    void hold_ended(const std::wstring& path, std::chrono::milliseconds, bool released) override {
        // The comparison has to come before the clear below, or each wait would be recorded as
        // untold.
        waits.push_back(wait_of(path, holding_now == path, released));
        holding_now.clear();
    }
    void staged(const std::wstring&) override { staged_any = true; }
    void swapping(const std::wstring&) override {
        if (on_swapping) on_swapping();
    }
    void moved(const std::wstring&, const std::wstring& to) override {
        if (on_moved) on_moved(to);
    }
    void left(const std::wstring& path) override { left_behind.push_back(path); }
};

// One folder with last year's five program files, and this year's (small) files for it.
struct Folder {
    // dir is built from temp, which works because temp is declared first and so is constructed
    // first.
    Folder() : dir(temp.path() + L"\\") {
        for (const auto& f : update::kProgramFiles) {
            names.emplace_back(f.target);
            write_file(dir + f.target, "old " + win::to_utf8(f.target));
            contents.push_back("new " + win::to_utf8(f.target));
        }
        // A second loop, because the spans point into the strings of contents: a push_back that
        // reallocates the vector moves short strings such as "new ini.txt", and spans taken
        // earlier would dangle.
        for (std::size_t i = 0; i < names.size(); ++i)
            files.push_back(
                {names[i], std::as_bytes(std::span(contents[i].data(), contents[i].size()))});
    }

    // The held file's name when the replacement ends with a hold that did not end.
    std::optional<std::wstring> replace(Steps& steps) {
        try {
            update::replace_files(dir, files, &steps);
        } catch (const update::FileHeldError& e) {
            return e.held();
        }
        return std::nullopt;
    }
    // The files of version, and nothing else but also; the new version's record in elozo.
    void expect(const char* version, const std::vector<std::wstring>& also = {}) {
        auto want = names;
        want.insert(want.end(), also.begin(), also.end());
        const bool installed = std::string(version) == "new";
        if (installed) want.push_back(update::kKeptFolder);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(folder_entries(temp.path()), want);
        for (const auto& name : names)
            EXPECT_EQ(read_all(dir + name), std::string(version) + " " + win::to_utf8(name));
        if (installed) {
            EXPECT_EQ(installed_record_lies(dir), "");
        }
    }

    TempFolder temp;
    std::wstring dir;
    std::vector<std::wstring> names;
    std::vector<std::string> contents;
    std::vector<update::NewFile> files;
};

// 0 ms stands for a hold without a time limit: it lasts until the case stops or resets the helper.
std::chrono::milliseconds hold_for(bool for_good) { return for_good ? 0ms : kMoment; }

TEST(FileHolds, AMomentIsWaitedOutAndAHoldThatDoesNotEndIsNamed) {
    struct Row {
        const char* operation;
        std::function<void(Folder&, bool for_good)> run;
    };
    const Row rows[] = {
        {"the check before anything is written",
         [](Folder& f, bool for_good) {
             auto viewer = HoldHelper::holder(f.dir + L"uzem.chm", hold_for(for_good));
             Steps steps;
             const auto held = f.replace(steps);
             viewer.stop();
             EXPECT_EQ(held, for_good ? std::optional(f.dir + L"uzem.chm") : std::nullopt);
             EXPECT_EQ(steps.waits, std::vector{wait_of(f.dir + L"uzem.chm", true, !for_good)});
             EXPECT_EQ(steps.staged_any, !for_good);
             f.expect(for_good ? "old" : "new");
         }},
        {"the swap",
         [](Folder& f, bool for_good) {
             std::optional<HoldHelper> viewer;
             Steps steps;
             steps.on_swapping = [&] {
                 viewer = HoldHelper::holder(f.dir + L"uzem.chm", hold_for(for_good));
             };
             const auto held = f.replace(steps);
             viewer.reset();
             EXPECT_EQ(held, for_good ? std::optional(f.dir + L"uzem.chm") : std::nullopt);
             EXPECT_EQ(steps.waits, std::vector{wait_of(f.dir + L"uzem.chm", true, !for_good)});
             f.expect(for_good ? "old" : "new");
         }},
        {"the roll-back",
         [](Folder& f, bool for_good) {
             // uzem.chm does not let go, so the swap is undone; the program's side copy is held
             // from the moment it is made until the roll-back has waited for it once, or for good.
             std::optional<HoldHelper> viewer, scanner;
             const std::wstring side = f.dir + L"ledgprg.exe" + update::kSideSuffix;
             Steps steps;
             steps.on_swapping = [&] { viewer = HoldHelper::holder(f.dir + L"uzem.chm", 0ms); };
             steps.on_moved = [&](const std::wstring& to) {
                 if (to == side) scanner = HoldHelper::holder(side, 0ms);
             };
             steps.on_holding = [&](const std::wstring& path) {
                 if (!for_good && path == f.dir + L"ledgprg.exe") scanner.reset();
             };
             EXPECT_EQ(f.replace(steps), f.dir + L"uzem.chm");
             viewer.reset();
             EXPECT_EQ(steps.waits,
                       (std::vector{wait_of(f.dir + L"uzem.chm", true, false),
                                    wait_of(f.dir + L"ledgprg.exe", true, !for_good)}));
             if (for_good) {
                 // The journal stays for the repair, which finds the old files once it ends.
                 scanner.reset();
                 EXPECT_EQ(update::recover_folder(f.dir, f.names), update::Recovery::RolledBack);
             }
             f.expect("old");
         }},
        {"the removal of the side copies",
         [](Folder& f, bool for_good) {
             std::optional<HoldHelper> scanner;
             const std::wstring side = f.dir + L"ledgprg.exe" + update::kSideSuffix;
             Steps steps;
             steps.on_moved = [&](const std::wstring& to) {
                 if (to == side) scanner = HoldHelper::holder(side, hold_for(for_good));
             };
             EXPECT_EQ(f.replace(steps), std::nullopt);
             EXPECT_EQ(steps.left_behind,
                       for_good ? std::vector<std::wstring>{side} : std::vector<std::wstring>{});
             EXPECT_EQ(steps.waits, std::vector{wait_of(side, true, !for_good)});
             scanner.reset();
             if (for_good) {
                 f.expect("new", {L"ledgprg.exe" + std::wstring(update::kSideSuffix)});
                 EXPECT_EQ(update::recover_folder(f.dir, f.names, &steps),
                           update::Recovery::Nothing);
             }
             f.expect("new");
         }},
        {"the journal kept as the installed version's record",
         [](Folder& f, bool for_good) {
             std::optional<HoldHelper> scanner;
             const std::wstring journal = f.dir + update::kJournalName;
             Steps steps;
             steps.on_moved = [&](const std::wstring& to) {
                 if (to == f.dir + L"uzem.chm")
                     scanner = HoldHelper::holder(journal, hold_for(for_good));
             };
             EXPECT_EQ(f.replace(steps), std::nullopt);
             EXPECT_EQ(steps.left_behind,
                       for_good ? std::vector<std::wstring>{journal} : std::vector<std::wstring>{});
             // The rename waits, and so does the removal that stands in for it.
             EXPECT_EQ(steps.waits.front(), wait_of(journal, true, !for_good));
             scanner.reset();
             // Held for good: the next start finds the swap done and keeps the journal then.
             if (for_good) {
                 EXPECT_EQ(update::recover_folder(f.dir, f.names, &steps),
                           update::Recovery::Completed);
             }
             f.expect("new");
         }},
        {"the repair of leftovers at the next start",
         [](Folder& f, bool for_good) {
             const std::wstring staged = f.dir + L"uzem.chm" + update::kStagedSuffix;
             write_file(staged, "part");
             auto scanner = HoldHelper::holder(staged, hold_for(for_good));
             Steps steps;
             EXPECT_EQ(update::recover_folder(f.dir, f.names, &steps), update::Recovery::Nothing);
             EXPECT_EQ(steps.left_behind,
                       for_good ? std::vector<std::wstring>{staged} : std::vector<std::wstring>{});
             EXPECT_EQ(steps.waits, std::vector{wait_of(staged, true, !for_good)});
             scanner.stop();
             update::recover_folder(f.dir, f.names, &steps);
             f.expect("old");
         }},
        {"the journal read at the next start",
         [](Folder& f, bool for_good) {
             update::Journal journal;
             journal.state = update::Journal::State::RollBack;
             for (const auto& name : f.names) journal.entries.push_back({name, true, 0, {}});
             write_file(f.dir + update::kJournalName, update::format_journal(journal));
             auto viewer = HoldHelper::holder(f.dir + update::kJournalName, hold_for(for_good));
             Steps steps;
             // Held for good: left for the next start rather than taken for a damaged journal.
             EXPECT_EQ(update::recover_folder(f.dir, f.names, &steps),
                       for_good ? update::Recovery::Unfinished : update::Recovery::RolledBack);
             EXPECT_EQ(steps.waits,
                       std::vector{wait_of(f.dir + update::kJournalName, true, !for_good)});
             viewer.stop();
             if (for_good) {
                 EXPECT_EQ(update::recover_folder(f.dir, f.names, &steps),
                           update::Recovery::RolledBack);
             }
             f.expect("old");
         }},
        {"a TB package",
         [](Folder& f, bool for_good) {
             const std::wstring package = f.dir + L"TCSOP.ZIP";
             write_file(package, "last year's groups");
             auto viewer = HoldHelper::holder(package, hold_for(for_good));
             Steps steps;
             std::optional<std::wstring> held;
             try {
                 update::save_resource(L"tcsopzip", package, &steps);
             } catch (const update::FileHeldError& e) {
                 held = e.held();
             }
             viewer.stop();
             EXPECT_EQ(held, for_good ? std::optional(package) : std::nullopt);
             EXPECT_EQ(steps.waits, std::vector{wait_of(package, true, !for_good)});
             const auto bytes = update::resource_data(L"tcsopzip");
             EXPECT_EQ(read_all(package) ==
                           std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       !for_good);
             f.expect("old", {L"TCSOP.ZIP"});
         }},
        {"the temporary folder",
         [](Folder& f, bool for_good) {
             const std::wstring folder = f.temp / L"temp";
             ::CreateDirectoryW(folder.c_str(), nullptr);
             write_file(folder + L"\\a.tmp");
             write_file(folder + L"\\b.tmp");
             auto viewer = HoldHelper::holder(folder + L"\\a.tmp", hold_for(for_good));
             Steps steps;
             EXPECT_EQ(update::clean_folder(folder, {}, &steps), !for_good);
             EXPECT_EQ(steps.waits, std::vector{wait_of(folder + L"\\a.tmp", true, !for_good)});
             viewer.stop();
             EXPECT_EQ(folder_entries(folder), for_good ? std::vector<std::wstring>{L"a.tmp"}
                                                        : std::vector<std::wstring>{});
             f.expect("old", {L"temp"});
         }},
    };
    for (const auto& row : rows) {
        for (const bool for_good : {false, true}) {
            SCOPED_TRACE(std::string(row.operation) +
                         (for_good ? ", held for good" : ", held for a moment"));
            Folder folder;
            const auto started = std::chrono::steady_clock::now();
            row.run(folder, for_good);
            // Every wait ends within its budget (two budgets where the roll-back waits too).
            EXPECT_LT(std::chrono::steady_clock::now() - started, 2 * kBudget + 10s);
        }
    }
}

}  // namespace
}  // namespace ledg::test
