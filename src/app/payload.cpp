#include "app/payload.h"

#include "app/file_staging.h"
#include "app/payload_error.h"
#include "platform/win/win32_error.h"

#include <windows.h>

namespace ledg::app {

std::span<const std::byte> resource_data(const std::wstring& resource_name) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, resource_name.c_str(), RT_RCDATA);
    if (!info) {
        DWORD code = ::GetLastError();
        throw PayloadError(code ? code : ERROR_RESOURCE_NAME_NOT_FOUND,
                           L"Resource " + resource_name + L" not found");
    }
    HGLOBAL loaded = ::LoadResource(module, info);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) win::throw_last_error(L"LoadResource " + resource_name);
    return {static_cast<const std::byte*>(data), ::SizeofResource(module, info)};
}

FileFacts save_resource(const std::wstring& resource_name, const std::wstring& file_name) {
    std::span<const std::byte> data = resource_data(resource_name);
    check_replaceable(file_name);
    // A file cut short by a full disk or a power cut must not stand in for the real one: the
    // bytes go to a temporary file beside the target (same volume, so the move is a rename),
    // are read back, and replace the target only once they are completely on disk.
    const std::wstring staged = file_name + kStagedSuffix;
    const Staging file{file_name, staged, data};
    try {
        const Sha256Digest digest = stage_files(std::span(&file, 1)).front();
        if (!::MoveFileExW(staged.c_str(), file_name.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw_create_error(file_name, ::GetLastError());
        return {data.size(), digest};
    } catch (...) {
        ::DeleteFileW(staged.c_str());
        throw;
    }
}

}  // namespace ledg::app
