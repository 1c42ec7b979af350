// Where bytes of a loaded module lie in the module's own file. The loader maps an image's
// sections from its file; bytes found there can be read back through the file (and the system's
// file cache) instead of through the mapped pages, whose first touch costs a page fault each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ledg::win {

struct ImageFileRange {
    std::wstring path;     // the module's file
    std::uint64_t offset;  // where the first byte lies in it
};

// The file range that holds bytes, when they lie whole in the raw data of one section of a
// loaded module; nothing for bytes elsewhere (the heap, a section's zero-filled tail).
std::optional<ImageFileRange> image_file_range(std::span<const std::byte> bytes);

}  // namespace ledg::win
