// The 32-bit program's update on real folders, in cases that do not hang on its start-up time
// (several seconds under emulation): the files as carried and /verify before and after a byte
// changed, /verify of a file over 2 GB; a kill in the middle of the swap and the next start; a
// file held for a moment.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/updater_fixture.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/hold_helper.h"
#include "update/folder_names.h"
#include "update/program_files.h"

namespace ledg::test {
namespace {

using namespace std::chrono_literals;

class Update32 : public SilentUpdate {
  protected:
    void SetUp() override {
        SilentUpdate::SetUp();
        if (IsSkipped()) return;
        write_old_program(prg);
    }

    // /verysilent started and seen in its swap waiting for the held uzem.chm: the four files
    // before it moved (ledgprg.chm's old copy aside). Null, with the failure, when it ends first
    // or does not get there within two minutes.
    win::UniqueKernelHandle start_until_the_swap_waits() {
        auto process = launch(L"/verysilent");
        if (!process) return process;
        const std::wstring fourth_aside = prg + L"ledgprg.chm" + update::kSideSuffix;
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (::GetFileAttributesW(fourth_aside.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (::WaitForSingleObject(process.get(), 10) != WAIT_TIMEOUT) {
                RunResult r;
                r.process_id = ::GetProcessId(process.get());
                ::GetExitCodeProcess(process.get(), &r.exit_code);
                ADD_FAILURE() << "the update ended (" << r.exit_code
                              << ") before its swap reached uzem.chm:\n"
                              << all(log_of(r));
                return {};
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the swap did not reach uzem.chm within 120 s";
                ::TerminateProcess(process.get(), 99);
                return {};
            }
        }
        return process;
    }
};

TEST_F(Update32, FilesAsCarriedThenVerifyBeforeAndAfterAByteChanged) {
    const RunResult update = run(L"/verysilent");
    ASSERT_EQ(update.exit_code, 0u) << all(log_of(update));
    EXPECT_EQ(version(), "new");

    const RunResult intact = run(L"/verify");
    EXPECT_EQ(intact.exit_code, 0u) << all(log_of(intact));
    EXPECT_TRUE(has(log_of(intact), L"mind a 5 programfájl egyezik")) << all(log_of(intact));

    std::string bytes = read_all(prg + L"uzem.chm");
    bytes[bytes.size() / 2] ^= 1;
    write_file(prg + L"uzem.chm", bytes);
    const RunResult changed = run(L"/verify");
    const auto lines = log_of(changed);
    EXPECT_EQ(changed.exit_code, 6u) << all(lines);
    EXPECT_TRUE(has(lines, L"eltér: " + prg + L"uzem.chm (várt ")) << all(lines);
    EXPECT_TRUE(has(lines, L"egyezik: " + prg + L"ledgprg.exe (25654000 bájt")) << all(lines);
}

// A program file of more than 2 GB (sizes and reads past what 32 bits count): named with its
// whole size. The file is sparse: it costs no disk, only the reading.
TEST_F(Update32, VerifyNamesAFileOverTwoGigabytesWithItsSize) {
    {
        win::UniqueFile big(::CreateFileW((prg + L"ledgprg.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(big);
        LARGE_INTEGER size{};
        size.QuadPart = (1ll << 31) + 12345;
        ASSERT_TRUE(::SetFilePointerEx(big.get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(big.get()));
    }
    const RunResult r = run(L"/verify");
    const auto lines = log_of(r);
    EXPECT_EQ(r.exit_code, 4u) << all(lines);
    EXPECT_TRUE(has(lines, L"eltér: " + prg + L"ledgprg.exe (várt 25654000 bájt")) << all(lines);
    EXPECT_TRUE(has(lines,
                    L"; talált 2147495993 bájt, SHA-256 818e2054922b534ddf65fdd2032023dd2"
                    L"bbc744543f4af2ed516e706a91481ab)"))
        << all(lines);
}

// The last program file held by another program from the moment its new copy is staged until
// the end: the swap moves four files and then waits for it, whatever the speed of the program
// (several seconds a start under emulation), and the kill comes in that wait.
TEST_F(Update32, KillDuringTheSwapThenTheNextStartLeavesOneVersion) {
    {
        HoldHelper viewer =
            HoldHelper::holder(prg + L"uzem.chm", 0ms, prg + L"uzem.chm" + update::kStagedSuffix);
        const auto process = start_until_the_swap_waits();
        ASSERT_TRUE(process);
        ASSERT_TRUE(::TerminateProcess(process.get(), 9));
        ::WaitForSingleObject(process.get(), 30000);
    }
    EXPECT_TRUE(file_exists(prg + update::kJournalName));
    EXPECT_TRUE(file_exists(prg + L"ledgprg.chm" + update::kSideSuffix));

    const RunResult next = run(L"/?");
    EXPECT_EQ(next.exit_code, 0u) << all(log_of(next));
    EXPECT_EQ(version(), "new");
}

// The same hold for 7 s: it covers the read-back of the staged files and the journal (a few
// seconds here) and ends within the program's 10 s budget for the wait that follows.
TEST_F(Update32, HoldOfAMomentIsWaitedOut) {
    RunResult r;
    {
        HoldHelper viewer = HoldHelper::holder(prg + L"uzem.chm", 7000ms,
                                               prg + L"uzem.chm" + update::kStagedSuffix);
        r = run(L"/verysilent");
    }
    const auto lines = log_of(r);
    EXPECT_EQ(r.exit_code, 0u) << all(lines);
    EXPECT_TRUE(has(lines, L"várakozás: " + prg + L"uzem.chm (egy másik program használta), "))
        << all(lines);
    EXPECT_TRUE(has(lines, L" ms, felszabadult")) << all(lines);
    EXPECT_EQ(version(), "new");
    // How much of the 7 s the swap found left (the margin of this case).
    for (const auto& l : lines)
        if (l.starts_with(L"várakozás: ")) std::printf("%s\n", win::to_utf8(l).c_str());
}

}  // namespace
}  // namespace ledg::test
