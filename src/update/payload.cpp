#include "update/payload.h"

#include "update/file_staging.h"
#include "update/file_error.h"
#include "platform/text.h"
#include "platform/win/win32_error.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace ledg::update {

std::span<const std::byte> resource_data(const std::wstring& resource_name) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, resource_name.c_str(), RT_RCDATA);
    if (!info) {
        DWORD code = ::GetLastError();
        throw win::Win32Error::with_text(code ? code : ERROR_RESOURCE_NAME_NOT_FOUND,
                                         L"Resource " + resource_name + L" not found");
    }
    HGLOBAL loaded = ::LoadResource(module, info);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) win::throw_last_error(L"LoadResource " + resource_name);
    return {static_cast<const std::byte*>(data), ::SizeofResource(module, info)};
}

Sha256Digest expected_sha256(const std::wstring& resource_name) {
    const auto recorded = recorded_sha256(resource_name);
    return recorded ? *recorded : sha256(resource_data(resource_name));
}

std::optional<Sha256Digest> recorded_sha256(const std::wstring& resource_name) {
    const auto record = resource_data(L"PAYLOADSHA256");
    std::string_view text(reinterpret_cast<const char*>(record.data()), record.size());
    // Lines "<RESOURCE> <hex>", names upper-cased as the resource lookup does (they are ASCII).
    const std::wstring upper = text::ascii_upper(resource_name);
    std::string name;
    for (wchar_t c : upper) {
        if (c > 0x7e) return std::nullopt;
        name += static_cast<char>(c);
    }
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() == name.size() + 65 && line.substr(0, name.size()) == name &&
            line[name.size()] == ' ')
            return from_hex(line.substr(name.size() + 1));
    }
    return std::nullopt;
}

FileFacts save_resource(const std::wstring& resource_name, const std::wstring& file_name,
                        win::HoldEvents* events) {
    std::span<const std::byte> data = resource_data(resource_name);
    check_replaceable(file_name, events);
    // A file cut short by a full disk or a power cut must not stand in for the real one: the
    // bytes go to a temporary file beside the target (same volume, so the move is a rename),
    // are read back, and replace the target only once they are completely on disk.
    const Sha256Digest digest = put_in_place(
        {file_name, file_name + kStagedSuffix, data, recorded_sha256(resource_name)}, events);
    return {data.size(), digest};
}

}  // namespace ledg::update
