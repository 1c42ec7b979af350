#include "app/payload.h"

#include "app/payload_error.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"

#include <windows.h>

namespace ledg::app {

namespace {

[[noreturn]] void throw_create_error(const std::wstring& file_name, DWORD code) {
    throw PayloadError(code,
                       L"Cannot create file \"" + file_name + L"\". " + win::system_message(code));
}

// Refuses the target where Windows would refuse to overwrite it, before anything is written.
// The attribute is tested by hand because Wine running as root writes read-only files anyway.
// The open for writing without sharing fails while another process holds the file (a running
// program, a help file open in a viewer).
void check_target(const std::wstring& file_name) {
    DWORD attributes = ::GetFileAttributesW(file_name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return;  // a new file
        throw_create_error(file_name, code);
    }
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
        throw_create_error(file_name, ERROR_ACCESS_DENIED);
    win::UniqueFile probe(::CreateFileW(file_name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) throw_create_error(file_name, ::GetLastError());
}

}  // namespace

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

void save_resource(const std::wstring& resource_name, const std::wstring& file_name) {
    std::span<const std::byte> data = resource_data(resource_name);
    check_target(file_name);

    // A program file cut short by a full disk or a power cut must not stand in for the real
    // one: the bytes go to a temporary file beside the target (same volume, so the move is a
    // rename), which replaces the target only once it is completely on disk.
    const std::wstring temp_name = file_name + L".~tmp";
    bool moved = false;
    win::ScopeExit remove_temp([&] {
        if (!moved) ::DeleteFileW(temp_name.c_str());
    });
    {
        win::UniqueFile file(::CreateFileW(temp_name.c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) throw_create_error(file_name, ::GetLastError());
        // One write straight from the mapped resource: no buffer in between.
        DWORD written = 0;
        if (!::WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written,
                         nullptr) ||
            !::FlushFileBuffers(file.get()))
            throw_create_error(file_name, ::GetLastError());
        if (written != data.size()) throw_create_error(file_name, ERROR_HANDLE_DISK_FULL);
    }
    if (!::MoveFileExW(temp_name.c_str(), file_name.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw_create_error(file_name, ::GetLastError());
    moved = true;
}

}  // namespace ledg::app
