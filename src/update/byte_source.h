// Bytes read in order, a piece at a time. Bytes that lie in the program's own image (the
// embedded payload) come through the program's file and the system's file cache instead of
// through the mapped image, whose pages cost a fault each at their first touch (tens of
// milliseconds for the 25 MB program); any other bytes, or when the file cannot be read, come
// straight from memory. Either way the pieces are exactly the bytes given.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/win/handle.h"

namespace ledg::update {

class ByteSource {
  public:
    explicit ByteSource(std::span<const std::byte> bytes);

    // The next n bytes, fewer only at the end, none after it. Valid until the next call.
    std::span<const std::byte> next(std::size_t n);
    std::size_t remaining() const { return bytes_.size() - at_; }

  private:
    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
    win::UniqueFile file_;  // open while the bytes come through the file
    std::vector<std::byte> buffer_;
};

}  // namespace ledg::update
