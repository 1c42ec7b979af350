// The test program's watchdog. A stage of a test (a driver's step, a wait for another program,
// the test as a whole) that does not end within its limit ends the program at once, with the
// test, the stage and the windows on the screen, so no test is left for the test runner's
// time-out to end without a word. The program's main starts it (test_main.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ledg::test {

// How many times slower the programs of this build run than the 64-bit ones (the 32-bit ones run
// emulated, tests/win32): the limits for a whole test and for a run of the updater grow with it.
#ifndef LEDG_SLOWDOWN
#define LEDG_SLOWDOWN 1
#endif
inline constexpr int kSlowdown = LEDG_SLOWDOWN;

// What a stuck step is given before the program is ended.
inline constexpr std::chrono::milliseconds kStepLimit{30'000};
// The exit code of a program that the watchdog ended.
inline constexpr unsigned kWatchdogExitCode = 124;

class Watch {
  public:
    explicit Watch(std::string what, std::chrono::milliseconds limit = kStepLimit);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // The stage goes on as another one, its limit counted from now.
    void restart(std::string what, std::chrono::milliseconds limit = kStepLimit);

  private:
    std::uint64_t id_;
};

// Starts the watchdog's thread (once; it lives until the program ends).
void start_watchdog();
// The program's end from now on (the destructors of static objects, the threads' ends): a
// stage that nothing removes.
void watch_the_end(std::chrono::milliseconds limit = kStepLimit);
// The test that runs now, named in the watchdog's message ("" between tests).
void set_watched_test(std::string name);

}  // namespace ledg::test
