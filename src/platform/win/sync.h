// A mutex and a condition variable of the system's own (a slim reader/writer lock and a
// condition variable), for threads that hand work to one another many times a second. The C++
// library's (winpthreads: semaphores of the system, one round trip to the Wine server for every
// wait and every wake-up) cost here 260 µs for a hand-over to another thread and back, these
// 60 µs. Used as std::mutex and std::condition_variable are, with std::lock_guard and
// std::unique_lock.
#pragma once

#include <windows.h>

#include <chrono>
#include <mutex>

namespace ledg::win {

class Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() noexcept { ::AcquireSRWLockExclusive(&lock_); }
    bool try_lock() noexcept { return ::TryAcquireSRWLockExclusive(&lock_) != 0; }
    void unlock() noexcept { ::ReleaseSRWLockExclusive(&lock_); }
    SRWLOCK* native() noexcept { return &lock_; }

  private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class ConditionVariable {
  public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void notify_one() noexcept { ::WakeConditionVariable(&cv_); }
    void notify_all() noexcept { ::WakeAllConditionVariable(&cv_); }

    // The lock is held again when these return; a wake-up without a cause is waited on again.
    template <typename Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate done) {
        while (!done()) sleep(lock, INFINITE);
    }
    // False when the time came and done() still does not hold.
    template <typename Clock, typename Duration, typename Predicate>
    bool wait_until(std::unique_lock<Mutex>& lock,
                    const std::chrono::time_point<Clock, Duration>& until, Predicate done) {
        while (!done()) {
            const auto now = Clock::now();
            if (now >= until) return false;
            // Rounded up, so that the wait does not wake just before its time again and again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            sleep(lock, left >= kLongest ? kLongest : static_cast<DWORD>(left));
        }
        return true;
    }
    template <typename Rep, typename Period, typename Predicate>
    bool wait_for(std::unique_lock<Mutex>& lock, const std::chrono::duration<Rep, Period>& time,
                  Predicate done) {
        return wait_until(lock, std::chrono::steady_clock::now() + time, done);
    }

  private:
    // The longest single wait (milliseconds; INFINITE is one more).
    static constexpr DWORD kLongest = 0x7FFFFFFE;
    // A time-out and a wake-up look the same to the callers: they look at their state again.
    void sleep(std::unique_lock<Mutex>& lock, DWORD milliseconds) noexcept {
        ::SleepConditionVariableSRW(&cv_, lock.mutex()->native(), milliseconds, 0);
    }

    CONDITION_VARIABLE cv_ = CONDITION_VARIABLE_INIT;
};

}  // namespace ledg::win
