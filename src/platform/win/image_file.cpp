/*
 * Translates an address inside a loaded module into a position in the module's file, and checks an
 * open file against the headers in memory. Both public functions start from image_of, which finds
 * the module and its PE headers from the address alone. One then walks the section table to turn a
 * memory offset into a file offset; the other compares header bytes with what it reads from the
 * file.
 */
#include "platform/win/image_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ledg::win {

namespace {

std::wstring module_path(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A cut path returns n equal to the buffer size, so only a smaller n is a whole path. The
        // buffer doubles from 260 characters up to 33280, beyond the longest path Windows allows,
        // and then the function gives up with an empty result.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

// The headers of the loaded module that holds bytes.
struct Image {
    HMODULE module;
    const std::byte* base;
    const IMAGE_NT_HEADERS* nt;
};

std::optional<Image> image_of(std::span<const std::byte> bytes) {
    if (bytes.empty()) return std::nullopt;
    HMODULE module = nullptr;
    // With the from-address flag the name parameter is an address within the module. The reference
    // count is left alone, so there is nothing to free, but the module must stay loaded while the
    // Image is used.
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(bytes.data()), &module))
        return std::nullopt;
    // A module handle is the address at which the image is mapped; e_lfanew is the offset of the
    // NT headers from there.
    const auto* base = reinterpret_cast<const std::byte*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return std::nullopt;
    return Image{module, base, nt};
}

// The file's bytes at offset are exactly memory.
bool file_has(HANDLE file, std::uint64_t offset, std::span<const std::byte> memory) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    std::vector<std::byte> read(memory.size());
    DWORD got = 0;
    // A read that comes up short, as in a smaller file, counts as a difference.
    return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           ::ReadFile(file, read.data(), static_cast<DWORD>(read.size()), &got, nullptr) &&
           got == read.size() && std::memcmp(read.data(), memory.data(), read.size()) == 0;
}

}  // namespace

bool file_holds_image_of(HANDLE file, std::span<const std::byte> bytes) {
    const auto image = image_of(bytes);
    if (!image) return false;
    // The file header and the section table, which the loader leaves as the file has them (the
    // optional header between them may carry the base the image was moved to).
    const auto* header = reinterpret_cast<const std::byte*>(&image->nt->FileHeader);
    const auto* sections = reinterpret_cast<const std::byte*>(IMAGE_FIRST_SECTION(image->nt));
    // The headers are mapped from the start of the file without shifting, so their distance from
    // the base is also their file offset. Section data has no such match and needs the table walk
    // of image_file_range.
    return file_has(file, static_cast<std::uint64_t>(header - image->base),
                    {header, sizeof(IMAGE_FILE_HEADER)}) &&
           file_has(
               file, static_cast<std::uint64_t>(sections - image->base),
               {sections, image->nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER)});
}

std::optional<ImageFileRange> image_file_range(std::span<const std::byte> bytes) {
    const auto image = image_of(bytes);
    if (!image) return std::nullopt;
    const auto* base = image->base;
    const auto* nt = image->nt;
    const HMODULE module = image->module;

    // Offsets from the image base, the same measure as a section's VirtualAddress.
    const auto first = static_cast<std::uint64_t>(bytes.data() - base);
    const std::uint64_t end = first + bytes.size();
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        // Past its raw data a section is zero-filled memory that the file does not hold.
        const DWORD virtual_size =
            section->Misc.VirtualSize ? section->Misc.VirtualSize : section->SizeOfRawData;
        const std::uint64_t start = section->VirtualAddress;
        const std::uint64_t in_file = start + std::min(virtual_size, section->SizeOfRawData);
        // The whole range must fit in one section's file-backed part. With VirtualAddress 0x1000,
        // virtual size 0x1800, raw size 0x1600 and raw data at 0x400, that part is 0x1000 to
        // 0x2600; bytes starting at 0x1200 lie at 0x400 + 0x200 = 0x600 in the file.
        if (first < start || end > in_file) continue;
        std::wstring path = module_path(module);
        if (path.empty()) return std::nullopt;
        return ImageFileRange{std::move(path), section->PointerToRawData + (first - start)};
    }
    return std::nullopt;
}

}  // namespace ledg::win
