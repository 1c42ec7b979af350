#include "update/staging_checker.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

#include "update/file_error.h"
#include "update/workers.h"

namespace ledg::update {

namespace {

// What may be read of a file that is written whole: up to its end.
constexpr std::uint64_t kWhole = std::numeric_limits<std::uint64_t>::max();

// What reads back from the staged file is exactly the bytes meant for it. Bytes whose SHA-256
// is known (the payload's, recorded when it was embedded) are checked by the length and the
// SHA-256 of what reads back, so that the check never goes the way the write went (through the
// program's file) and never touches the mapped image; other bytes are compared with memory byte
// for byte. readable(n) waits until more than n bytes of the file are written and says how many
// (kWhole: all of it; n: the check is stopped); without it the file is whole.
void compare(const Staging& f, std::chrono::milliseconds hold_budget,
             const std::function<std::uint64_t(std::uint64_t)>& readable = {}) {
    PieceReader reader(f.staged, hold_budget);
    if (reader.opened() != ERROR_SUCCESS) throw_create_error(f.target, reader.opened());
    Sha256 hash;
    std::uint64_t at = 0, limit = 0;
    bool same = true;
    // Waits for more than limit bytes written; false when the check is stopped.
    const auto more = [&] {
        const std::uint64_t now = readable ? readable(limit) : kWhole;
        if (now <= limit) return false;
        limit = now;
        return true;
    };
    for (;;) {
        if (limit != kWhole && at >= limit && !more()) return;
        std::span<const std::byte> piece;
        const std::uint64_t want = std::min<std::uint64_t>(limit - at, PieceReader::kPiece);
        if (const DWORD code = reader.next(static_cast<std::size_t>(want), piece);
            code != ERROR_SUCCESS)
            throw_create_error(f.target, code);
        if (piece.empty()) {
            if (limit == kWhole) break;
            // Written but not there to read yet: more of it, or its end, is waited for.
            if (!more()) return;
            continue;
        }
        if (f.sha256)
            hash.update(piece);
        else
            same = same && piece.size() <= f.bytes.size() - at &&
                   std::memcmp(piece.data(), f.bytes.data() + at, piece.size()) == 0;
        at += piece.size();
    }
    if (at != f.size() || (f.sha256 ? hash.finish() != *f.sha256 : !same))
        throw_create_error(f.target, ERROR_FILE_CORRUPT);
}

Sha256Digest digest_of(const Staging& f) {
    if (f.sha256) return *f.sha256;
    if (!f.source.empty()) throw std::logic_error("a file copied from disk needs its SHA-256");
    return sha256(f.bytes);
}

}  // namespace

StagingChecker::StagingChecker(std::span<const Staging> files,
                               std::chrono::milliseconds hold_budget)
    : files_(files), hold_budget_(hold_budget), digests_(files.size()), large_(files.size()) {
    bool any = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        large_[i] = files[i].size() >= kWorthAThread;
        any = any || large_[i];
    }
    if (any) thread_ = std::thread([this] { run(); });
}

void StagingChecker::progress(std::size_t i, std::uint64_t bytes) {
    if (!thread_.joinable()) return;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        started_ = i + 1;
        bytes_ = bytes;
        wake = waiting_;
    }
    if (wake) changed_.notify_one();
}

void StagingChecker::written(std::size_t i) {
    if (!thread_.joinable()) {
        digests_[i] = digest_of(files_[i]);
        compare(files_[i], hold_budget_);
        return;
    }
    if (!large_[i]) small_.push_back(i);
    {
        std::lock_guard lock(mutex_);
        handed_over_ = i + 1;
    }
    changed_.notify_one();
}

void StagingChecker::check_in_line() {
    for (const std::size_t i : small_) {
        try {
            digests_[i] = digest_of(files_[i]);
            compare(files_[i], hold_budget_);
        } catch (...) {
            in_line_error_ = std::current_exception();
            in_line_error_at_ = i;
            failed_ = true;
            break;
        }
    }
    small_.clear();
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
    if (in_line_error_ && (!error_ || in_line_error_at_ < error_at_))
        std::rethrow_exception(in_line_error_);
    if (error_) std::rethrow_exception(error_);
    return digests_;
}

std::uint64_t StagingChecker::readable(std::size_t i, std::uint64_t at) {
    std::unique_lock lock(mutex_);
    const auto written = [&] { return started_ == i + 1 ? bytes_ : 0; };
    waiting_ = true;
    changed_.wait(lock, [&] { return handed_over_ > i || written() > at || stopping_; });
    waiting_ = false;
    if (handed_over_ > i) return kWhole;
    return written() > at ? written() : at;
}

// The hashes need no disk and come first, while the first files are written; then each large file
// is read back as its bytes are written, and to its end once it is whole.
void StagingChecker::run() {
    std::size_t i = 0;
    try {
        for (; i < files_.size(); ++i)
            if (large_[i]) digests_[i] = digest_of(files_[i]);
        for (i = 0; i < files_.size(); ++i) {
            if (!large_[i]) continue;
            {
                std::unique_lock lock(mutex_);
                waiting_ = true;
                changed_.wait(lock, [&] { return started_ > i || stopping_; });
                waiting_ = false;
                if (started_ <= i) return;
            }
            compare(files_[i], hold_budget_,
                    [this, i](std::uint64_t at) { return readable(i, at); });
            std::lock_guard lock(mutex_);
            // Stopped before the file was whole: the rest goes unchecked.
            if (stopping_ && handed_over_ <= i) return;
        }
    } catch (...) {
        error_ = std::current_exception();
        error_at_ = i;
        failed_ = true;
    }
}

}  // namespace ledg::update
