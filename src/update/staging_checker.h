// Checks staged files against the bytes meant for them: what reads back from the disk has their
// recorded SHA-256 or, where none is recorded, their bytes (then the SHA-256 of the bytes is the
// file's). The large files of a set are checked on a second thread that reads each back close
// behind its writer, so that the processor hashes while the bytes are still being written and
// while the disk takes them; the small ones beside them are checked in line once every file is
// written, and a set of small files each as it is written.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "update/file_staging.h"

namespace ledg::update {

class StagingChecker {
  public:
    // hold_budget: how long a staged file that another program holds is waited for when it is
    // read back.
    StagingChecker(std::span<const Staging> files, std::chrono::milliseconds hold_budget);
    ~StagingChecker() { stop(); }
    StagingChecker(const StagingChecker&) = delete;
    StagingChecker& operator=(const StagingChecker&) = delete;

    // File i (the files are written in their order) is created and its first bytes are on
    // their way: what has been written can be read back.
    void progress(std::size_t i, std::uint64_t bytes);
    // File i is written whole (its flush may still be running). Without a second thread, this
    // checks it and raises a difference.
    void written(std::size_t i);
    // Whether a second thread checks the large files.
    bool threaded() const { return thread_.joinable(); }
    // A check has failed: writing more, or anything meant for the checked files, is of no use.
    bool failed() const { return failed_; }
    // Beside a second thread: checks the small files written so far, here and now.
    void check_in_line();
    // Waits for the checks of every file handed over; raises the failure of the first file that
    // failed.
    std::vector<Sha256Digest> digests();
    // Waits for the second thread to end, leaving unchecked what was not handed over yet.
    void stop();

  private:
    void run();
    // Waits until file i has more than at bytes written, or is whole; what may be read of it
    // (kWhole once it is whole), or at when the checks are stopped.
    std::uint64_t readable(std::size_t i, std::uint64_t at);

    std::span<const Staging> files_;
    std::chrono::milliseconds hold_budget_;
    std::vector<Sha256Digest> digests_;
    std::vector<bool> large_;         // checked on the second thread
    std::vector<std::size_t> small_;  // written, left for check_in_line
    std::exception_ptr error_;        // the second thread's, of file error_at_
    std::size_t error_at_ = 0;
    std::exception_ptr in_line_error_;  // check_in_line's, of file in_line_error_at_
    std::size_t in_line_error_at_ = 0;
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t started_ = 0;      // files created
    std::uint64_t bytes_ = 0;      // written of the last file created
    std::size_t handed_over_ = 0;  // files written whole
    bool waiting_ = false;         // the checking thread waits for the writer
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace ledg::update
