/*
 * Tests whether a file can be replaced, writes its new content under a temporary name and reads
 * that back from the disk. A caller runs stage_file before verify_staged and does the final rename
 * itself, as nothing here touches the target's content. Failures in these steps are raised as
 * create errors, while can_replace and file_facts answer with a value instead.
 */
#include "app/file_staging.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "app/payload_error.h"
#include "platform/checked.h"
#include "platform/win/handle.h"

namespace ledg::app {

namespace {

// Read back in pieces: memory stays small whatever the file's size.
constexpr DWORD kReadPiece = 256 * 1024;

// Returns the Windows error that would stop a replacement, or ERROR_SUCCESS. A missing file is no
// obstacle, but a missing folder (ERROR_PATH_NOT_FOUND) is.
DWORD replace_refusal(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : code;
    }
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_ACCESS_DENIED;
    // Share mode 0 makes the open fail while another process has the file open. OPEN_EXISTING
    // creates nothing, and the probe is closed again on return.
    win::UniqueFile probe(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe ? ERROR_SUCCESS : ::GetLastError();
}

// Reads an open file to its end in pieces, giving each to take; the error code of a failed
// read, else ERROR_SUCCESS.
template <typename Take>
DWORD read_to_end(HANDLE file, Take&& take) {
    // One buffer serves all the reads: a 600 KB file arrives as 256, 256 and 88 KB, and a read of
    // 0 bytes then marks the end. take must not keep its span, since the next read overwrites it.
    std::vector<std::byte> piece(kReadPiece);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, piece.data(), kReadPiece, &got, nullptr)) return ::GetLastError();
        if (got == 0) return ERROR_SUCCESS;
        take(std::span<const std::byte>(piece.data(), got));
    }
}

// Others may read the file meanwhile but not write it; the open fails if someone already has it
// open for writing.
win::UniqueFile open_for_reading(const std::wstring& path) {
    return win::UniqueFile(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

}  // namespace

void check_replaceable(const std::wstring& path) {
    if (const DWORD code = replace_refusal(path); code != ERROR_SUCCESS)
        throw_create_error(path, code);
}

// Also true for a missing file.
bool can_replace(const std::wstring& path) { return replace_refusal(path) == ERROR_SUCCESS; }

void stage_file(const std::wstring& target, const std::wstring& staged,
                std::span<const std::byte> bytes) {
    win::UniqueFile file(::CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw_create_error(target, ::GetLastError());
    DWORD code = ERROR_SUCCESS;
    // One write straight from the caller's bytes (the mapped resource): no buffer in between.
    DWORD written = 0;
    // The flush runs only after a successful write, so GetLastError belongs to the call that
    // failed.
    if (!::WriteFile(file.get(), bytes.data(), checked<DWORD>(bytes.size()), &written, nullptr) ||
        !::FlushFileBuffers(file.get()))
        code = ::GetLastError();
    else if (written != bytes.size())
        code = ERROR_HANDLE_DISK_FULL;
    if (code == ERROR_SUCCESS) return;
    // A part of the file is worth nothing: it goes (the name was free or ours before).
    file.reset();
    ::DeleteFileW(staged.c_str());
    // The file was closed before the delete because its handle shares nothing. code was saved
    // earlier, as both calls can change the last error.
    throw_create_error(target, code);
}

Sha256Digest verify_staged(const std::wstring& target, const std::wstring& staged,
                           std::span<const std::byte> bytes) {
    win::UniqueFile file = open_for_reading(staged);
    if (!file) throw_create_error(target, ::GetLastError());
    Sha256 hash;
    std::size_t at = 0;
    bool same = true;
    const DWORD code = read_to_end(file.get(), [&](std::span<const std::byte> piece) {
        // The size test comes first so that memcmp stays inside bytes: with 300 KB expected and
        // 301 KB on disk, the second piece of 45 KB exceeds the 44 KB left. After a mismatch same
        // stops the subtraction, though at keeps growing.
        same = same && piece.size() <= bytes.size() - at &&
               std::memcmp(piece.data(), bytes.data() + at, piece.size()) == 0;
        hash.update(piece);
        at += piece.size();
    });
    if (code != ERROR_SUCCESS) throw_create_error(target, code);
    // same catches altered or surplus content, at a file that ends too early.
    if (!same || at != bytes.size()) throw_create_error(target, ERROR_FILE_CORRUPT);
    return hash.finish();
}

std::optional<FileFacts> file_facts(const std::wstring& path) {
    win::UniqueFile file = open_for_reading(path);
    if (!file) return std::nullopt;
    Sha256 hash;
    FileFacts facts;
    const DWORD code = read_to_end(file.get(), [&](std::span<const std::byte> piece) {
        hash.update(piece);
        facts.size += piece.size();
    });
    // A read that fails halfway gives nothing, never a partial size or hash.
    if (code != ERROR_SUCCESS) return std::nullopt;
    facts.sha256 = hash.finish();
    return facts;
}

}  // namespace ledg::app
