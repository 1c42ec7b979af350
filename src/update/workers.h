// Work that the update hands to threads of their own while it goes on (the old files hashed for
// the kept version's record, the TB packages staged), with the one set of rules for them: each job
// runs on a thread of its own, a job's failure reaches the thread that waits for it as the very
// error the job raised, and no thread outlives the Workers that started it, also when the caller
// leaves by an exception. Jobs never call Progress or SwapEvents: those belong to the caller's
// thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace ledg::update {

// Below this size a file's work is not worth a thread of its own: starting one takes
// milliseconds under some systems, more than reading or writing the file costs.
inline constexpr std::uint64_t kWorthAThread = 4 * 1024 * 1024;

class Workers {
  public:
    Workers() = default;
    // Asks the jobs to stop and waits for each.
    ~Workers() { stop(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts job on a thread of its own; the number to wait for it by.
    std::size_t start(std::function<void()> job);
    // Waits for job i to end; raises what it raised (once).
    void wait(std::size_t i);
    // Whether the jobs are asked to end early (their work is no longer wanted): long jobs look.
    bool stopping() const { return stopping_; }
    // Asks every job to end early and waits for each; their failures are dropped.
    void stop();

  private:
    struct Job {
        std::exception_ptr error;
        std::thread thread;
    };
    std::atomic<bool> stopping_{false};
    // Stable addresses: a thread writes its job's error while others are started.
    std::vector<std::unique_ptr<Job>> jobs_;
};

}  // namespace ledg::update
