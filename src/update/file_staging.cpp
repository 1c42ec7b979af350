/*
 * Writes new content under a temporary name, has it read back and checked, and only then lets it
 * take the target's name. stage_files does the writing and passes each finished file to a
 * StagingChecker, whose digests become its result; put_in_place adds the rename for a single file,
 * while replace_files stages a whole set and makes its own moves. Opens, renames and deletions run
 * inside win::retry_while_held, and the last code decides which error is raised. read_pieces is
 * the shared way to read a file, for copying a source as well as for hashing.
 */
#include "update/file_staging.h"

#include <windows.h>

#include <vector>

#include "update/byte_source.h"
#include "update/file_error.h"
#include "update/staging_checker.h"
#include "platform/checked.h"
#include "platform/win/files.h"
#include "platform/win/handle.h"

namespace ledg::update {

namespace {

// Read and written in pieces: memory stays small whatever the file's size.
constexpr DWORD kReadPiece = 256 * 1024;
constexpr std::size_t kWritePiece = 256 * 1024;

// The refusal of one try.
std::uint32_t refusal_now(const std::wstring& path) {
    // Only ERROR_FILE_NOT_FOUND counts as free to replace; a missing folder, for instance, gives
    // ERROR_PATH_NOT_FOUND and is returned as a refusal.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : code;
    }
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_ACCESS_DENIED;
    // Share mode 0 makes the open fail while another handle has the file open for reading or
    // writing. OPEN_EXISTING keeps the probe from creating anything. The handle closes on return,
    // so the answer holds for that moment only and the later moves retry holds themselves.
    win::UniqueFile probe(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe ? ERROR_SUCCESS : ::GetLastError();
}

}  // namespace

std::uint32_t replace_refusal(const std::wstring& path, win::HoldEvents* events) {
    return win::retry_while_held([&] { return refusal_now(path); }, path, events);
}

void check_replaceable(const std::wstring& path, win::HoldEvents* events) {
    if (const DWORD code = replace_refusal(path, events); code != ERROR_SUCCESS)
        throw_failure(path, code, path);
}

std::vector<Sha256Digest> stage_files(std::span<const Staging> files,
                                      const std::function<void(const std::wstring&)>& written,
                                      win::HoldEvents* events) {
    StagingChecker checker(files, events ? events->hold_budget() : win::kHoldBudget);
    // Every file is written before any is flushed: the system can then take the writes to the
    // disk together, and the check reads the files back while the disk works.
    std::vector<win::UniqueFile> open(files.size());
    // Set only after the open succeeded, so the cleanup leaves alone a staged name that this call
    // could not open.
    std::vector<bool> created(files.size());
    try {
        for (std::size_t i = 0; i < files.size() && !checker.failed(); ++i) {
            const Staging& f = files[i];
            // Shared for reading (the check reads the file back) and writing.
            const DWORD code = win::retry_while_held(
                [&] {
                    open[i].reset(::CreateFileW(f.staged.c_str(), GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
                    return open[i] ? ERROR_SUCCESS : ::GetLastError();
                },
                f.staged, events);
            // The error text names the target, but the hold is tested on the staged file, the one
            // that was refused.
            if (code != ERROR_SUCCESS) throw_failure(f.target, code, f.staged);
            created[i] = true;
            const auto write = [&](std::span<const std::byte> piece) {
                DWORD count = 0;
                if (!::WriteFile(open[i].get(), piece.data(), checked<DWORD>(piece.size()), &count,
                                 nullptr))
                    throw_create_error(f.target, ::GetLastError());
                // WriteFile can succeed with a short count: 100000 of 262144 bytes written is
                // raised as a full disk.
                if (count != piece.size()) throw_create_error(f.target, ERROR_HANDLE_DISK_FULL);
            };
            // An exception from write passes out through read_pieces, whose handle closes on the
            // way; only failures to open or read the source come back as a code.
            if (!f.source.empty()) {
                // A file on disk is copied as it reads; the check then holds it to its SHA-256.
                if (const DWORD read = read_pieces(
                        f.source, write, events ? events->hold_budget() : win::kHoldBudget);
                    read != ERROR_SUCCESS)
                    throw_failure(f.target, read, f.source);
            } else {
                // The payload comes through the program's file, a piece at a time (see
                // ByteSource).
                ByteSource source(f.bytes);
                for (auto piece = source.next(kWritePiece); !piece.empty();
                     piece = source.next(kWritePiece))
                    write(piece);
            }
            if (written) written(f.staged);
            checker.written(i);
        }
        // After an early end of the loop above, the files not reached have no handle and are
        // skipped. Each handle must be closed before the caller renames the file, because it was
        // opened without FILE_SHARE_DELETE.
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (open[i] && !::FlushFileBuffers(open[i].get()))
                throw_create_error(files[i].target, ::GetLastError());
            open[i].reset();
        }
        return checker.digests();
    } catch (...) {
        // Staged files are worth nothing once one failed: they go (their names were free or
        // ours before).
        open.clear();
        // The writing handles are closed and the checker stopped before the deletions, since an
        // open handle that does not share deletion would have them refused.
        checker.stop();
        for (std::size_t i = 0; i < files.size(); ++i)
            if (created[i]) remove_file(files[i].staged, events);
        throw;
    }
}

Sha256Digest put_in_place(const Staging& file, win::HoldEvents* events) {
    const Sha256Digest digest = stage_files(std::span(&file, 1), {}, events).front();
    const DWORD code = win::retry_while_held(
        [&] {
            // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on the disk.
            return win::result_of(
                ::MoveFileExW(file.staged.c_str(), file.target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        },
        file.target, events);
    if (code != ERROR_SUCCESS) {
        remove_file(file.staged, events);
        throw_failure(file.target, code, file.target);
    }
    return digest;
}

std::uint32_t remove_file(const std::wstring& path, win::HoldEvents* events) {
    const DWORD code = win::retry_while_held([&] { return win::result_of(win::delete_file(path)); },
                                             path, events, win::HoldNeed::Leftover);
    // Only a hold is reported as left; another refusal shows in the returned code alone.
    if (code != ERROR_SUCCESS && events && win::is_hold(code, path)) events->left(path);
    return code;
}

std::uint32_t read_pieces(const std::wstring& path,
                          const std::function<void(std::span<const std::byte>)>& take,
                          std::chrono::milliseconds hold_budget) {
    // Shared for writing too: a staged file is read back while its writer flushes it.
    win::UniqueFile file;
    // Each call starts a wait of its own, so several reads in a row can each use the whole budget.
    win::SilentHoldWait wait(hold_budget);
    const DWORD opened = win::retry_while_held(
        [&] {
            file.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
            return file ? ERROR_SUCCESS : ::GetLastError();
        },
        path, &wait);
    if (opened != ERROR_SUCCESS) return opened;
    std::vector<std::byte> piece(kReadPiece);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), piece.data(), kReadPiece, &got, nullptr))
            return ::GetLastError();
        // A successful read of zero bytes is the end of the file. A file of 600 KiB reaches take
        // as 262144, 262144 and 90112 bytes; an empty one never calls it.
        if (got == 0) return ERROR_SUCCESS;
        take(std::span<const std::byte>(piece.data(), got));
    }
}

std::uint32_t read_facts(const std::wstring& path, FileFacts& facts,
                         std::chrono::milliseconds hold_budget) {
    Sha256 hash;
    // Cleared first because size is added up piece by piece. After a failed read, size can hold a
    // partial count and sha256 stays zero, so facts count only when the code is 0.
    facts = {};
    const DWORD code = read_pieces(
        path,
        [&](std::span<const std::byte> piece) {
            hash.update(piece);
            facts.size += piece.size();
        },
        hold_budget);
    if (code == ERROR_SUCCESS) facts.sha256 = hash.finish();
    return code;
}

std::optional<FileFacts> file_facts(const std::wstring& path) {
    FileFacts facts;
    if (read_facts(path, facts) != ERROR_SUCCESS) return std::nullopt;
    return facts;
}

}  // namespace ledg::update
