/*
 * Writes new files under staged names, flushes and checks them, and only then lets them be moved
 * onto their targets; it also probes whether a target can be replaced and reads files back
 * piecewise for digests, stamps and small texts. In stage_files the calling thread writes, a
 * flusher may flush finished files on its own thread, and a checker follows the byte counts it is
 * told. These share the open handles, so a handle passes from writer to flusher in file order and
 * has to be closed before its file is renamed or deleted. Win32 codes are returned by the readers
 * and by remove_file, while staging and moving raise them as errors naming the target.
 */
#include "update/file_staging.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "update/byte_source.h"
#include "update/file_error.h"
#include "update/staging_checker.h"
#include "platform/checked.h"
#include "platform/win/files.h"
#include "platform/win/handle.h"
#include "platform/win/own_files.h"

namespace ledg::update {

namespace {

// Written in pieces: memory stays small whatever the file's size.
constexpr std::size_t kWritePiece = 256 * 1024;

// The refusal of one try.
std::uint32_t refusal_now(const std::wstring& path, const win::OwnRoot& root) {
    const win::Entry entry = win::look_at(path, root);
    // A missing file refuses nothing: the target can simply be created.
    if (entry.kind == win::Entry::Kind::Missing) return ERROR_SUCCESS;
    // A folder where the file should be cannot be replaced by it, as Windows refuses it.
    if (entry.kind == win::Entry::Kind::Folder) return ERROR_ACCESS_DENIED;
    if (const DWORD code = win::refusal_of(entry, win::Shape::File); code != ERROR_SUCCESS)
        return code;
    // When the attributes cannot be read, the call returns a value with every bit set, so that
    // case is refused as read-only too.
    if (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    win::UniqueFile probe;
    win::OwnOpen how;
    how.access = GENERIC_WRITE | DELETE;
    // Sharing nothing makes the open fail while any other handle to the file is incompatible with
    // it, which is how a file in use shows up. The probe closes on return, so success reserves
    // nothing: another program can still take the file before the move.
    how.share = 0;
    return win::open_own(path, how, probe, root);
}

// Flushes staged files to the disk. Threaded: one after another on a thread of its own, each as
// soon as it is handed over (the writer touches a handed-over file no more); else in line, all at
// finish. A file's handle is closed once it is flushed.
class StagingFlusher {
  public:
    // Keeps references to the caller's files and handles, so both must outlive this object and the
    // handle vector must not be resized while the thread runs.
    StagingFlusher(std::span<const Staging> files, std::vector<win::UniqueFile>& open,
                   bool threaded)
        : files_(files), open_(open) {
        if (threaded) thread_ = std::thread([this] { run(); });
    }
    ~StagingFlusher() { stop(); }
    StagingFlusher(const StagingFlusher&) = delete;
    StagingFlusher& operator=(const StagingFlusher&) = delete;

    // Files must be handed over in index order, because only a count is kept: written(0) sets it
    // to 1, which lets run() flush file 0 and wait for file 1. Without a thread there is nothing
    // to tell, as finish() flushes everything.
    void written(std::size_t i) {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            handed_over_ = i + 1;
        }
        changed_.notify_one();
    }
    // Every file handed over flushed; raises the first failure.
    void finish() {
        if (!thread_.joinable()) {
            for (std::size_t i = 0; i < files_.size(); ++i) flush(i);
            return;
        }
        // The thread first flushes what was already handed over, then ends. error_ is read after
        // the join, so it needs no lock.
        end(false);
        if (error_) std::rethrow_exception(error_);
    }
    // Ends the thread without flushing more (the files are given up).
    void stop() { end(true); }

  private:
    void flush(std::size_t i) {
        // Files that were never opened, because the writing stopped early, have no handle and are
        // skipped.
        if (open_[i] && !::FlushFileBuffers(open_[i].get()))
            throw_create_error(files_[i].target, ::GetLastError());
        // The staged handle does not share deletion, so left open it would block the later rename
        // or removal of the file.
        open_[i].reset();
    }
    void end(bool give_up) {
        {
            std::lock_guard lock(mutex_);
            no_more_ = true;
            // Giving up is sticky, and a second call finds no joinable thread, so the destructor
            // may call stop() after finish().
            given_up_ = given_up_ || give_up;
        }
        changed_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    void run() {
        try {
            for (std::size_t i = 0; i < files_.size(); ++i) {
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return handed_over_ > i || no_more_; });
                    // Woken with nothing new means no more files will come; giving up also drops
                    // files already handed over. The lock is released before the flush, so
                    // written() does not wait for the disk.
                    if (handed_over_ <= i || given_up_) return;
                }
                flush(i);
            }
        } catch (...) {
            // An exception leaving a thread would terminate the process, so it is kept for
            // finish(). The thread ends here and later files stay unflushed; stop() does not raise
            // the error.
            error_ = std::current_exception();
        }
    }

    std::span<const Staging> files_;
    std::vector<win::UniqueFile>& open_;
    std::exception_ptr error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t handed_over_ = 0;
    bool no_more_ = false, given_up_ = false;
    std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace

std::uint32_t replace_refusal(const std::wstring& path, win::HoldEvents* events,
                              const win::OwnRoot& root) {
    // Every try looks at the path afresh, so a file that disappears or is released during the wait
    // ends it with success.
    return win::retry_while_held([&] { return refusal_now(path, root); }, path, events);
}

void check_replaceable(const std::wstring& path, win::HoldEvents* events,
                       const win::OwnRoot& root) {
    if (const DWORD code = replace_refusal(path, events, root); code != ERROR_SUCCESS)
        throw_failure(path, code, path, root);
}

std::vector<Sha256Digest> stage_files(std::span<const Staging> files,
                                      const std::function<void(const std::wstring&)>& written,
                                      win::HoldEvents* events, const WhileStaged& meanwhile) {
    StagingChecker checker(files, events ? events->hold_budget() : win::kHoldBudget);
    // Sized once, before the flusher takes its reference. Declared ahead of the flusher, it is
    // destroyed after it, so the thread is joined before the handles go.
    std::vector<win::UniqueFile> open(files.size());
    // Every file is written before any is flushed in line, so that the system can take the writes
    // to the disk together; beside a checking thread each file is flushed on a thread of its own
    // as soon as it is written, while the next ones are written and checked.
    StagingFlusher flusher(files, open, checker.threaded());
    // Marks the files this call really opened; a staged name whose open was refused is not deleted
    // in the cleanup.
    std::vector<bool> created(files.size());
    bool ran = false;
    try {
        for (std::size_t i = 0; i < files.size() && !checker.failed(); ++i) {
            const Staging& f = files[i];
            // Shared for reading (the check reads the file back) and writing.
            win::OwnOpen how;
            how.access = GENERIC_WRITE;
            how.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
            how.disposition = CREATE_ALWAYS;
            const DWORD code = win::retry_while_held(
                [&] { return win::open_own(f.staged, how, open[i], f.root); }, f.staged, events);
            if (code != ERROR_SUCCESS) throw_failure(f.target, code, f.staged, f.root);
            created[i] = true;
            std::uint64_t done = 0;
            // The checker is told the running total, not the size of each piece: two pieces of 256
            // KiB report 0, 262144 and 524288.
            checker.progress(i, done);
            const auto write = [&](std::span<const std::byte> piece) {
                DWORD count = 0;
                if (!::WriteFile(open[i].get(), piece.data(), checked<DWORD>(piece.size()), &count,
                                 nullptr))
                    throw_create_error(f.target, ::GetLastError());
                // WriteFile can succeed with fewer bytes than asked; the short count is treated as
                // a full disk instead of continuing with a gap.
                if (count != piece.size()) throw_create_error(f.target, ERROR_HANDLE_DISK_FULL);
                done += count;
                checker.progress(i, done);
            };
            if (!f.source.empty()) {
                // A file on disk is copied as it reads; the check then holds it to its SHA-256.
                if (const DWORD read = read_pieces(f.source, write, events, f.root);
                    read != ERROR_SUCCESS)
                    throw_failure(f.target, read, f.source, f.root);
            } else {
                // The payload comes through the program's file, a piece at a time (see
                // ByteSource).
                ByteSource source(f.bytes);
                for (auto piece = source.next(kWritePiece); !piece.empty();
                     piece = source.next(kWritePiece))
                    write(piece);
            }
            // At this point the bytes are written but perhaps not yet flushed, and the file may
            // still fail its check.
            if (written) written(f.staged);
            flusher.written(i);
            checker.written(i);
        }
        // The small files are checked first, while the large ones are still being flushed and
        // checked: what runs meanwhile (the journal) flushes too, and its flush waits for theirs.
        checker.check_in_line();
        // Its failure waits until the flushes and the checks have said theirs.
        std::exception_ptr failed;
        if (meanwhile.run && !checker.failed()) {
            // Set before the call, so that work which throws halfway is withdrawn as well.
            ran = true;
            try {
                meanwhile.run();
            } catch (...) {
                failed = std::current_exception();
            }
        }
        flusher.finish();
        auto digests = checker.digests();
        if (failed) std::rethrow_exception(failed);
        return digests;
    } catch (...) {
        // Staged files are worth nothing once one failed: they go (their names were free or
        // ours before), after what ran meanwhile was undone.
        flusher.stop();
        open.clear();
        checker.stop();
        // When withdraw returns false the staged files are kept. It is asked only if the work was
        // started; without a withdraw function the files are removed.
        if (!ran || !meanwhile.withdraw || meanwhile.withdraw())
            for (std::size_t i = 0; i < files.size(); ++i)
                if (created[i]) remove_file(files[i].staged, events, files[i].root);
        throw;
    }
}

Sha256Digest put_in_place(const Staging& file, win::HoldEvents* events) {
    // A failure in staging raises before the move, so the target is still untouched then.
    const Sha256Digest digest = stage_files(std::span(&file, 1), {}, events).front();
    move_into_place(file, events);
    return digest;
}

void move_into_place(const Staging& file, win::HoldEvents* events) {
    // The wait watches the target, which is the file other programs are likely to hold. The staged
    // file's own handle must already be closed.
    const DWORD code = win::retry_while_held(
        [&] { return win::move_own_file(file.staged, file.target, true, file.root); }, file.target,
        events);
    if (code != ERROR_SUCCESS) {
        // The move's code was saved before this cleanup, so the error raised is that of the move,
        // whatever the removal returns.
        remove_file(file.staged, events, file.root);
        throw_failure(file.target, code, file.target, file.root);
    }
}

// Does not raise for a refused deletion: the code is returned, and callers that are cleaning up
// ignore it. A file still held after the wait is also reported through events as left behind.
std::uint32_t remove_file(const std::wstring& path, win::HoldEvents* events,
                          const win::OwnRoot& root) {
    const DWORD code = win::retry_while_held([&] { return win::delete_own_file(path, root); }, path,
                                             events, win::HoldNeed::Leftover);
    if (code != ERROR_SUCCESS && events && win::is_hold(code, path)) events->left(path);
    return code;
}

PieceReader::PieceReader(const std::wstring& path, std::chrono::milliseconds hold_budget,
                         bool share_delete, const win::OwnRoot& root) {
    // The wait object lives only for this constructor. That suffices because the budget applies to
    // the opening alone; later reads do not wait.
    win::SilentHoldWait wait(hold_budget);
    *this = PieceReader(path, &wait, share_delete, root);
}

PieceReader::PieceReader(const std::wstring& path, win::HoldEvents* events, bool share_delete,
                         const win::OwnRoot& root) {
    win::OwnOpen how;
    how.access = GENERIC_READ;
    // Sharing writes lets a file be read while another handle still has it open for writing.
    // Sharing deletion as well lets it be renamed during the reading, which FileDigests relies on.
    how.share = FILE_SHARE_READ | FILE_SHARE_WRITE | (share_delete ? FILE_SHARE_DELETE : DWORD(0));
    how.flags = FILE_FLAG_SEQUENTIAL_SCAN;
    opened_ =
        win::retry_while_held([&] { return win::open_own(path, how, file_, root); }, path, events);
}

// The piece is a view into the reader's buffer and is overwritten by the next call. Requests above
// kPiece are cut to it, and an empty piece with success means the end of the file, so n must not
// be zero.
std::uint32_t PieceReader::next(std::size_t n, std::span<const std::byte>& piece) {
    const DWORD want = static_cast<DWORD>(std::min(n, kPiece));
    if (buffer_.empty()) buffer_.resize(kPiece);
    DWORD got = 0;
    if (!::ReadFile(file_.get(), buffer_.data(), want, &got, nullptr)) {
        piece = {};
        return ::GetLastError();
    }
    piece = std::span<const std::byte>(buffer_.data(), got);
    return ERROR_SUCCESS;
}

namespace {

// Pieces taken before a failed read are not taken back, so the caller must discard its result
// unless the code is ERROR_SUCCESS.
std::uint32_t read_all_pieces(PieceReader& reader,
                              const std::function<void(std::span<const std::byte>)>& take) {
    if (reader.opened() != ERROR_SUCCESS) return reader.opened();
    for (;;) {
        std::span<const std::byte> piece;
        if (const DWORD code = reader.next(PieceReader::kPiece, piece); code != ERROR_SUCCESS)
            return code;
        if (piece.empty()) return ERROR_SUCCESS;
        take(piece);
    }
}

std::uint32_t facts_of(PieceReader& reader, FileFacts& facts) {
    Sha256 hash;
    // After a failure the size counts just the bytes read so far and the digest is not filled in.
    facts = {};
    const DWORD code = read_all_pieces(reader, [&](std::span<const std::byte> piece) {
        hash.update(piece);
        facts.size += piece.size();
    });
    if (code == ERROR_SUCCESS) facts.sha256 = hash.finish();
    return code;
}

}  // namespace

std::uint32_t read_pieces(const std::wstring& path,
                          const std::function<void(std::span<const std::byte>)>& take,
                          std::chrono::milliseconds hold_budget, const win::OwnRoot& root) {
    PieceReader reader(path, hold_budget, false, root);
    return read_all_pieces(reader, take);
}

std::uint32_t read_pieces(const std::wstring& path,
                          const std::function<void(std::span<const std::byte>)>& take,
                          win::HoldEvents* events, const win::OwnRoot& root) {
    PieceReader reader(path, events, false, root);
    return read_all_pieces(reader, take);
}

std::uint32_t read_facts(const std::wstring& path, FileFacts& facts,
                         std::chrono::milliseconds hold_budget) {
    PieceReader reader(path, hold_budget);
    return facts_of(reader, facts);
}

std::uint32_t read_facts(const std::wstring& path, FileFacts& facts, win::HoldEvents* events,
                         const win::OwnRoot& root) {
    PieceReader reader(path, events, false, root);
    return facts_of(reader, facts);
}

// Any failure gives nothing, so a missing file and one held beyond the budget look the same to the
// caller.
std::optional<FileFacts> file_facts(const std::wstring& path, const win::OwnRoot& root) {
    FileFacts facts;
    PieceReader reader(path, win::kHoldBudget, false, root);
    if (facts_of(reader, facts) != ERROR_SUCCESS) return std::nullopt;
    return facts;
}

namespace {

// Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
// give 4294967301.
std::uint64_t joined(DWORD high, DWORD low) { return (std::uint64_t(high) << 32) | low; }

}  // namespace

// Includes the change time, which also moves on a rename, so stamps taken by handle before and
// after a rename can differ though the content is the same.
std::optional<FileStamp> stamp_of(HANDLE file) {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
                     static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart),
                     static_cast<std::uint64_t>(basic.ChangeTime.QuadPart)};
}

std::optional<FileStamp> stamp_of(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d) ||
        (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // The change time is not available from this query and stays at its default. Compare such a
    // stamp with one that has zero there, as FileDigests::unchanged does, not with one taken by
    // handle.
    return FileStamp{joined(d.nFileSizeHigh, d.nFileSizeLow),
                     joined(d.ftLastWriteTime.dwHighDateTime, d.ftLastWriteTime.dwLowDateTime)};
}

namespace {

std::uint32_t read_small(PieceReader& reader, std::string& text, FileStamp* stamp) {
    text.clear();
    if (reader.opened() != ERROR_SUCCESS) return reader.opened();
    if (stamp) {
        // Taken before the first read, so a write during the reading leaves the file with a later
        // stamp than the one returned.
        const auto now = stamp_of(reader.handle());
        if (!now) return ::GetLastError();
        *stamp = *now;
    }
    for (;;) {
        std::span<const std::byte> piece;
        if (const DWORD code = reader.next(PieceReader::kPiece, piece); code != ERROR_SUCCESS)
            return code;
        if (piece.empty()) return ERROR_SUCCESS;
        // Tested before appending, so text never exceeds the limit; exactly kRecordLimit bytes are
        // accepted. On this or a read error text keeps the part read so far.
        if (text.size() + piece.size() > kRecordLimit) return ERROR_FILE_TOO_LARGE;
        text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    }
}

}  // namespace

std::uint32_t read_small_file(const std::wstring& path, std::string& text,
                              std::chrono::milliseconds hold_budget, FileStamp* stamp,
                              const win::OwnRoot& root) {
    PieceReader reader(path, hold_budget, false, root);
    return read_small(reader, text, stamp);
}

std::uint32_t read_small_file(const std::wstring& path, std::string& text, win::HoldEvents* events,
                              const win::OwnRoot& root) {
    PieceReader reader(path, events, false, root);
    return read_small(reader, text, nullptr);
}

}  // namespace ledg::update
