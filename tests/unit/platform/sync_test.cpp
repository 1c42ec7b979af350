// The system's mutex and condition variable: a waiter is woken by the change it waits for, a
// wait whose time has come ends at once, and a wait without end (the latest time there is) is
// woken as any other.
#include "platform/win/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/watchdog.h"

namespace ledg::win {
namespace {

using Clock = std::chrono::steady_clock;

TEST(ConditionVariable, WakesTheWaiterOnTheChangeItWaitsFor) {
    const struct {
        const char* name;
        Clock::time_point until;
    } cases[] = {{"ten seconds", Clock::now() + std::chrono::seconds(10)},
                 {"no end", Clock::time_point::max()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mutex mutex;
        ConditionVariable changed;
        bool ready = false;
        // The waiter holds the mutex before the setter starts, and the setter can take it only
        // once the wait has given it up: the change always comes to a waiter that sleeps, so
        // only the wake-up can end its wait before its time.
        std::unique_lock lock(mutex);
        std::thread setter([&] {
            std::lock_guard setting(mutex);
            ready = true;
            changed.notify_all();
        });
        bool woken = false;
        {
            test::Watch watch(std::string("the wait for the setter's change, ") + c.name);
            woken = changed.wait_until(lock, c.until, [&] { return ready; });
        }
        EXPECT_TRUE(woken);
        EXPECT_TRUE(Clock::now() < c.until) << "the wait ended at its time, not on the wake-up";
        EXPECT_TRUE(lock.owns_lock());
        lock.unlock();
        setter.join();
    }
}

TEST(ConditionVariable, WaitWhoseTimeHasComeEndsWithItsStateAsItIs) {
    Mutex mutex;
    ConditionVariable changed;
    std::unique_lock lock(mutex);
    EXPECT_FALSE(
        changed.wait_until(lock, Clock::now() - std::chrono::seconds(1), [] { return false; }));
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(0), [] { return true; }));
    const auto start = Clock::now();
    EXPECT_FALSE(changed.wait_for(lock, std::chrono::milliseconds(30), [] { return false; }));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_TRUE(lock.owns_lock());
}

}  // namespace
}  // namespace ledg::win
