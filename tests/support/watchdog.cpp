/*
 * Keeps a table of running stages with their deadlines and ends the process when one is overdue. A
 * Watch enters its stage when built, replaces it on restart and removes it when destroyed, while a
 * detached thread looks through the table. One mutex guards the table, the test's name and the
 * started flag. Stages may be entered before start_watchdog, but nothing enforces their limits
 * until it has run.
 */
#include "support/watchdog.h"

#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "support/screen_dump.h"

namespace ledg::test {
namespace {

using Clock = std::chrono::steady_clock;

struct Stage {
    std::string what;
    std::chrono::milliseconds limit;
    Clock::time_point deadline;
};

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, Stage> stages;
    std::uint64_t next_id = 0;
    std::string test;
    bool started = false;
};

// Shared with the watchdog's thread, which keeps it alive until the process ends (the thread
// is never joined, so that it also watches the program's exit).
std::shared_ptr<State>& state() {
    static std::shared_ptr<State> s = std::make_shared<State>();
    return s;
}

// Runs with the mutex held, so the stage can't be removed while it is printed. TerminateProcess
// skips destructors and exit handlers, which may be the very thing that hangs.
[[noreturn]] void end_program(const State& s, const Stage& stage) {
    const std::string windows = describe_windows();
    std::fprintf(stderr,
                 "\n[ WATCHDOG ] %s: \"%s\" has not ended within %lld ms; the program is ended.\n"
                 "[ WATCHDOG ] windows of the program:\n%s",
                 s.test.empty() ? "(between tests)" : s.test.c_str(), stage.what.c_str(),
                 static_cast<long long>(stage.limit.count()), windows.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    ::TerminateProcess(::GetCurrentProcess(), kWatchdogExitCode);
    std::abort();
}

void watch(std::shared_ptr<State> s) {
    std::unique_lock lock(s->mutex);
    for (;;) {
        // The wait releases the mutex, so stages can come and go between two looks; an overdue one
        // is noticed up to about 250 ms late.
        s->changed.wait_for(lock, std::chrono::milliseconds(250));
        const auto now = Clock::now();
        // Ids rise with each entry, so of several overdue stages the one entered first is named.
        for (const auto& [id, stage] : s->stages)
            if (now > stage.deadline) end_program(*s, stage);
    }
}

}  // namespace

Watch::Watch(std::string what, std::chrono::milliseconds limit) {
    auto& s = *state();
    std::lock_guard lock(s.mutex);
    id_ = s.next_id++;
    s.stages[id_] = {std::move(what), limit, Clock::now() + limit};
}

Watch::~Watch() {
    auto& s = *state();
    std::lock_guard lock(s.mutex);
    s.stages.erase(id_);
}

void Watch::restart(std::string what, std::chrono::milliseconds limit) {
    auto& s = *state();
    std::lock_guard lock(s.mutex);
    // The id stays the same, so the destructor removes the replacement.
    s.stages[id_] = {std::move(what), limit, Clock::now() + limit};
}

void start_watchdog() {
    auto s = state();
    std::lock_guard lock(s->mutex);
    if (s->started) return;
    s->started = true;
    std::thread(watch, s).detach();
}

void watch_the_end(std::chrono::milliseconds limit) {
    auto& s = *state();
    std::lock_guard lock(s.mutex);
    s.stages[s.next_id++] = {"the program's end after its last test", limit, Clock::now() + limit};
}

void set_watched_test(std::string name) {
    auto& s = *state();
    std::lock_guard lock(s.mutex);
    s.test = std::move(name);
}

}  // namespace ledg::test
