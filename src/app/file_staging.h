// The steps of putting a new file in place without ever leaving a damaged one: is the old file
// replaceable, write the new bytes under a temporary name and flush them, read them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/sha256.h"

namespace ledg::app {

// A new file is staged as <target> + kStagedSuffix beside its target (same volume, so the swap
// is a rename); an old file is kept aside as <target> + kSideSuffix until the swap is done.
inline constexpr wchar_t kStagedSuffix[] = L".~tmp";
inline constexpr wchar_t kSideSuffix[] = L".~old";

// Raises the create error of path where Windows would refuse to replace or delete the file: a
// read-only file or a folder (tested by hand: Wine running as root writes read-only files
// anyway), or a file that another process holds open or runs from (opened for writing and
// deleting without sharing, which Windows refuses for a running program). A missing file is
// fine.
void check_replaceable(const std::wstring& path);
// The same test as a Boolean, for a file that exists.
bool can_replace(const std::wstring& path);

// Writes bytes to staged (created or truncated) and flushes them to the disk. Failures raise
// the create error of target, the file that the operator knows.
void stage_file(const std::wstring& target, const std::wstring& staged,
                std::span<const std::byte> bytes);

// Reads staged back from the disk and compares it with bytes; returns the SHA-256 of what is on
// disk. A difference raises the create error of target (ERROR_FILE_CORRUPT).
Sha256Digest verify_staged(const std::wstring& target, const std::wstring& staged,
                           std::span<const std::byte> bytes);

struct FileFacts {
    std::uint64_t size = 0;
    Sha256Digest sha256{};
};
// The size and SHA-256 of a file's content; nothing when it cannot be read.
std::optional<FileFacts> file_facts(const std::wstring& path);

}  // namespace ledg::app
