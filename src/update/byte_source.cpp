#include "update/byte_source.h"

#include <windows.h>

#include <algorithm>

#include "platform/win/image_file.h"

namespace ledg::update {

namespace {

// Below this, opening the program's file costs more than touching the pages.
constexpr std::size_t kWorthTheFile = 256 * 1024;

}  // namespace

ByteSource::ByteSource(std::span<const std::byte> bytes) : bytes_(bytes) {
    if (bytes.size() < kWorthTheFile) return;
    const auto range = win::image_file_range(bytes);
    if (!range) return;
    // The loader holds the file too; every kind of sharing is left to others.
    file_.reset(::CreateFileW(range->path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // A program put in place under our name while we run holds other bytes: memory then.
    LARGE_INTEGER offset{};
    offset.QuadPart = static_cast<LONGLONG>(range->offset);
    if (file_ && (!win::file_holds_image_of(file_.get(), bytes) ||
                  !::SetFilePointerEx(file_.get(), offset, nullptr, FILE_BEGIN)))
        file_.reset();
}

std::span<const std::byte> ByteSource::next(std::size_t n) {
    const std::size_t count = std::min(n, remaining());
    if (count == 0) return {};
    if (file_) {
        if (buffer_.size() < count) buffer_.resize(count);
        DWORD got = 0;
        if (::ReadFile(file_.get(), buffer_.data(), static_cast<DWORD>(count), &got, nullptr) &&
            got == count) {
            at_ += count;
            return {buffer_.data(), count};
        }
        // The file let us down (it changed under us, a network error): memory from here on.
        file_.reset();
        buffer_ = {};
    }
    const auto piece = bytes_.subspan(at_, count);
    at_ += count;
    return piece;
}

}  // namespace ledg::update
