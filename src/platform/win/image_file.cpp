#include "platform/win/image_file.h"

#include <windows.h>

#include <algorithm>

namespace ledg::win {

namespace {

std::wstring module_path(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::optional<ImageFileRange> image_file_range(std::span<const std::byte> bytes) {
    if (bytes.empty()) return std::nullopt;
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(bytes.data()), &module))
        return std::nullopt;
    const auto* base = reinterpret_cast<const std::byte*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return std::nullopt;

    const auto first = static_cast<std::uint64_t>(bytes.data() - base);
    const std::uint64_t end = first + bytes.size();
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        // Past its raw data a section is zero-filled memory that the file does not hold.
        const DWORD virtual_size =
            section->Misc.VirtualSize ? section->Misc.VirtualSize : section->SizeOfRawData;
        const std::uint64_t start = section->VirtualAddress;
        const std::uint64_t in_file = start + std::min(virtual_size, section->SizeOfRawData);
        if (first < start || end > in_file) continue;
        std::wstring path = module_path(module);
        if (path.empty()) return std::nullopt;
        return ImageFileRange{std::move(path), section->PointerToRawData + (first - start)};
    }
    return std::nullopt;
}

}  // namespace ledg::win
