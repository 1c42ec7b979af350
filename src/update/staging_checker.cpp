#include "update/staging_checker.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "update/file_error.h"

namespace ledg::update {

namespace {

// Below this, a second thread costs more than it saves (starting one takes milliseconds under
// some systems).
constexpr std::size_t kWorthAThread = 4 * 1024 * 1024;

// What reads back from the staged file is exactly the bytes meant for it. Bytes whose SHA-256
// is known (the payload's, recorded when it was embedded) are checked by the length and the
// SHA-256 of what reads back, so that the check never goes the way the write went (through the
// program's file) and never touches the mapped image; other bytes are compared with memory byte
// for byte.
void compare(const Staging& f, std::chrono::milliseconds hold_budget) {
    if (f.sha256) {
        FileFacts found;
        if (const DWORD code = read_facts(f.staged, found, hold_budget); code != ERROR_SUCCESS)
            throw_create_error(f.target, code);
        if (found.size != f.size() || found.sha256 != *f.sha256)
            throw_create_error(f.target, ERROR_FILE_CORRUPT);
        return;
    }
    std::size_t at = 0;
    bool same = true;
    const DWORD code = read_pieces(
        f.staged,
        [&](std::span<const std::byte> piece) {
            same = same && piece.size() <= f.bytes.size() - at &&
                   std::memcmp(piece.data(), f.bytes.data() + at, piece.size()) == 0;
            at += piece.size();
        },
        hold_budget);
    if (code != ERROR_SUCCESS) throw_create_error(f.target, code);
    if (!same || at != f.size()) throw_create_error(f.target, ERROR_FILE_CORRUPT);
}

Sha256Digest digest_of(const Staging& f) {
    if (f.sha256) return *f.sha256;
    if (!f.source.empty()) throw std::logic_error("a file copied from disk needs its SHA-256");
    return sha256(f.bytes);
}

std::uint64_t total_size(std::span<const Staging> files) {
    std::uint64_t total = 0;
    for (const auto& f : files) total += f.size();
    return total;
}

}  // namespace

StagingChecker::StagingChecker(std::span<const Staging> files,
                               std::chrono::milliseconds hold_budget)
    : files_(files), hold_budget_(hold_budget), digests_(files.size()) {
    if (total_size(files) >= kWorthAThread) thread_ = std::thread([this] { run(); });
}

void StagingChecker::written(std::size_t i) {
    if (!thread_.joinable()) {
        digests_[i] = digest_of(files_[i]);
        compare(files_[i], hold_budget_);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        handed_over_ = i + 1;
    }
    changed_.notify_one();
}

void StagingChecker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) thread_.join();
}

std::vector<Sha256Digest> StagingChecker::digests() {
    stop();  // every file handed over is still checked
    if (error_) std::rethrow_exception(error_);
    return digests_;
}

// The hashes need no disk and come first, while the first files are written; then each file is
// read back as soon as it is handed over.
void StagingChecker::run() {
    try {
        for (std::size_t i = 0; i < files_.size(); ++i) digests_[i] = digest_of(files_[i]);
        for (std::size_t i = 0; i < files_.size(); ++i) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return handed_over_ > i || stopping_; });
                if (handed_over_ <= i) return;
            }
            compare(files_[i], hold_budget_);
        }
    } catch (...) {
        error_ = std::current_exception();
        failed_ = true;
    }
}

}  // namespace ledg::update
