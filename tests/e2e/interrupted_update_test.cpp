// An update cut off by a kill, whatever the moment: the next start of the updater, even with /?,
// leaves one version of the program in the folder and nothing beside it, and a further /silent
// run the new one.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "update/file_swap.h"
#include "update/program_files.h"
#include "e2e/updater_fixture.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"

namespace ledg::test {
namespace {

class InterruptedUpdate : public SilentUpdate {
  protected:
    void SetUp() override {
        SilentUpdate::SetUp();
        if (IsSkipped()) return;
        write_old_program(prg);
    }
};

// A real /silent run killed when a given file first appears in the program folder: while the
// files are staged, while the program is staged, when the journal is written, mid-swap; or in
// the "LOG" folder: when the gazette package is staged beside the program files.
TEST_F(InterruptedUpdate, KillAtAnyMomentThenAnyStartLeavesOneVersion) {
    const std::wstring packages = temp / L"LOG\\";
    const std::wstring moments[] = {prg + L"ini.txt.~tmp", prg + L"ledgprg.exe.~tmp",
                                    prg + L"javit.~upd", prg + L"ledgprg.exe.~old",
                                    packages + L"GYSE2026.ZIP.~tmp"};
    for (const std::wstring& moment : moments) {
        SCOPED_TRACE(win::to_utf8(moment));
        const bool caught = kill_when_present(L"/silent", moment);
        std::printf("killed at %s: %s; the folder then: %s\n", win::to_utf8(moment).c_str(),
                    caught ? "yes" : "missed (the run ended first)", version().c_str());

        const RunResult help = run(L"/?");
        EXPECT_EQ(help.exit_code, 0u);
        const std::string after = version();
        EXPECT_TRUE(after == "old" || after == "new") << after;

        for (const auto& f : update::kProgramFiles) ::DeleteFileW((prg + f.target).c_str());
        write_old_program(prg);
    }
    const RunResult r = run(L"/silent");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(version(), "new");
    // A package staged by a run that was killed is written over by the next one.
    EXPECT_EQ(folder_entries(temp / L"LOG"),
              (std::vector<std::wstring>{L"GYSE2026.ZIP", L"TCSOP.ZIP"}));
}

// A replacement cut off after its third rename, as a kill leaves it (the folder copied at that
// moment of a replacement with small new files): /? finishes it from the journal.
TEST_F(InterruptedUpdate, StartWithTheParameterListFinishesAnInterruptedSwap) {
    TempFolder scratch;
    const std::wstring s = scratch.path() + L"\\";
    write_old_program(s);
    std::vector<std::string> contents;
    std::vector<update::NewFile> files;
    for (const auto& f : update::kProgramFiles) contents.push_back("new " + win::to_utf8(f.target));
    for (std::size_t i = 0; i < contents.size(); ++i)
        files.push_back({update::kProgramFiles[i].target,
                         std::as_bytes(std::span(contents[i].data(), contents[i].size()))});
    struct CopyAtThirdMove : update::SwapEvents {
        std::function<void()> copy;
        int moves = 0;
        void moved(const std::wstring&, const std::wstring&) override {
            if (++moves == 3) copy();
        }
    } events;
    events.copy = [&] {
        for (const auto& f : update::kProgramFiles) ::DeleteFileW((prg + f.target).c_str());
        for (const auto& name : folder_entries(scratch.path()))
            ASSERT_TRUE(::CopyFileW((s + name).c_str(), (prg + name).c_str(), FALSE));
    };
    update::replace_files(s, files, &events);
    ASSERT_TRUE(file_exists(prg + L"javit.~upd"));

    EXPECT_EQ(run(L"/?").exit_code, 0u);
    for (std::size_t i = 0; i < contents.size(); ++i)
        EXPECT_EQ(read_all(prg + update::kProgramFiles[i].target), contents[i]);
    EXPECT_FALSE(file_exists(prg + L"javit.~upd"));
    EXPECT_FALSE(file_exists(prg + L"ledgprg.exe.~tmp"));
    EXPECT_FALSE(file_exists(prg + L"ini.txt.~old"));

    EXPECT_EQ(run(L"/silent").exit_code, 0u);
    EXPECT_EQ(version(), "new");
}

// Leftovers of an earlier run that no journal explains (a program cut short by an older
// updater, a side copy, a journal that never got its name): the first run clears them.
TEST_F(InterruptedUpdate, FirstRunOnAFolderWithLeftoversOfAnEarlierRun) {
    write_file(prg + L"ledgprg.exe.~tmp", std::string(8 * 1024 * 1024, 'p'));
    write_file(prg + L"ini.txt.~old", "older ini");
    write_file(prg + L"javit.~upd.~tmp", "javit swap 1\n");
    const RunResult r = run(L"/silent");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(version(), "new");
    // A package staged by a run that was killed is written over by the next one.
    EXPECT_EQ(folder_entries(temp / L"LOG"),
              (std::vector<std::wstring>{L"GYSE2026.ZIP", L"TCSOP.ZIP"}));
}

}  // namespace
}  // namespace ledg::test
