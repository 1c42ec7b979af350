// The threads that the update's steps hand work to: a job's failure reaches the thread that waits
// for it as the error the job raised, and the Workers end no sooner than their jobs, which learn
// that their work is no longer wanted.
#include "update/workers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>

#include "update/file_error.h"

namespace ledg::test {
namespace {

TEST(Workers, AJobsFailureReachesItsWaiterAndNoJobOutlivesThem) {
    std::atomic<bool> ended{false}, told_to_stop{false};
    {
        update::Workers workers;
        const auto held = workers.start([] {
            throw update::FileHeldError(ERROR_SHARING_VIOLATION, L"C:\\x\\ledgprg.exe",
                                        L"C:\\x\\ledgprg.exe.~tmp");
        });
        const auto fine = workers.start([] {});
        // A job that would go on for a long while unless it is told to stop.
        workers.start([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!workers.stopping() && std::chrono::steady_clock::now() < deadline) ::Sleep(1);
            told_to_stop = workers.stopping();
            ended = true;
        });
        try {
            workers.wait(held);
            ADD_FAILURE() << "the job's failure was lost";
        } catch (const update::FileHeldError& e) {
            EXPECT_EQ(e.held(), L"C:\\x\\ledgprg.exe.~tmp");
        }
        EXPECT_NO_THROW(workers.wait(held));  // raised once
        EXPECT_NO_THROW(workers.wait(fine));
        EXPECT_FALSE(ended);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(told_to_stop);
}

}  // namespace
}  // namespace ledg::test
