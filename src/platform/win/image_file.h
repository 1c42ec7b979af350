// Where bytes of a loaded module lie in the module's own file. The loader maps an image's
// sections from its file; bytes found there can be read back through the file (and the system's
// file cache) instead of through the mapped pages, whose first touch costs a page fault each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <windows.h>

namespace ledg::win {

struct ImageFileRange {
    std::wstring path;     // the module's file
    std::uint64_t offset;  // where the first byte lies in it
};

// The file range that holds bytes, when they lie whole in the raw data of one section of a
// loaded module; nothing for bytes elsewhere (the heap, a section's zero-filled tail).
std::optional<ImageFileRange> image_file_range(std::span<const std::byte> bytes);

// Whether file (open for reading) still is the file that the module holding bytes was loaded
// from, as far as its file header and section table tell: a program put in place under the same
// name while this one runs differs in them. Leaves the file position anywhere.
bool file_holds_image_of(HANDLE file, std::span<const std::byte> bytes);

}  // namespace ledg::win
