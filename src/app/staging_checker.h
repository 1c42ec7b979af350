// Checks staged files against the bytes meant for them: what reads back from the disk has their
// recorded SHA-256 or, where none is recorded, their bytes (then the SHA-256 of the bytes is the
// file's). A large set is checked on a second thread, so that the processor hashes and compares
// while the disk takes the writes; a small one is checked in line.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "app/file_staging.h"

namespace ledg::app {

class StagingChecker {
  public:
    // hold_budget: how long a staged file that another program holds is waited for when it is
    // read back.
    StagingChecker(std::span<const Staging> files, std::chrono::milliseconds hold_budget);
    ~StagingChecker() { stop(); }
    StagingChecker(const StagingChecker&) = delete;
    StagingChecker& operator=(const StagingChecker&) = delete;

    // File i is written (its flush may still be running): it can be read back. In line, this
    // checks it and raises a difference.
    void written(std::size_t i);
    // A check on the second thread has failed: writing more is of no use.
    bool failed() const { return failed_; }
    // Waits for the checks of every file handed over; raises the first failure.
    std::vector<Sha256Digest> digests();
    // Waits for the second thread to end, leaving unchecked what was not handed over yet.
    void stop();

  private:
    void run();

    std::span<const Staging> files_;
    std::chrono::milliseconds hold_budget_;
    std::vector<Sha256Digest> digests_;
    std::exception_ptr error_;
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t handed_over_ = 0;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace ledg::app
