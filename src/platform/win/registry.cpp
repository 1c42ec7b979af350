/*
 * Wraps the Win32 registry calls around a key handle held in a RegistryKey. Opening and creating
 * turn every failure into std::nullopt, whatever its code, while the value methods raise through
 * check_win32. A missing value is no error when reading or deleting.
 */
#include "platform/win/registry.h"

#include <vector>

#include "platform/win/win32_error.h"

namespace ledg::win {

RegistryError::RegistryError(const std::wstring& message)
    : std::runtime_error(to_utf8(message)), text_(message) {}

std::wstring relative_key_path(const std::wstring& path) {
    // Only one backslash goes: a path starting with two keeps the second.
    return !path.empty() && path.front() == L'\\' ? path.substr(1) : path;
}

std::optional<RegistryKey> RegistryKey::open(HKEY root, const std::wstring& path,
                                             KeyAccess access) {
    UniqueHkey key;
    const REGSAM sam = access == KeyAccess::ReadWrite ? KEY_READ | KEY_WRITE : KEY_READ;
    if (::RegOpenKeyExW(root, relative_key_path(path).c_str(), 0, sam, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    return RegistryKey(std::move(key));
}

std::optional<RegistryKey> RegistryKey::create(HKEY root, const std::wstring& path) {
    UniqueHkey key;
    // An existing key is opened with its values untouched; missing parent keys are created too.
    if (::RegCreateKeyExW(root, relative_key_path(path).c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    return RegistryKey(std::move(key));
}

std::wstring RegistryKey::read_string(const std::wstring& name) const {
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer this call only reports the type and the size in bytes.
    LONG rc = ::RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return {};
    check_win32(rc, L"RegQueryValueEx " + name);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw RegistryError(L"Invalid data type for '" + name + L"'");
    // The stored text may lack its terminator or have an odd byte count, hence the spare
    // character. "abc" stored with its terminator gives size 8 and a buffer of 5.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    check_win32(::RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(buffer.data()), &bytes),
                L"RegQueryValueEx " + name);
    // The second call set bytes to the amount really read: 8 gives 4 characters, and the loop
    // drops the terminator. REG_EXPAND_SZ text keeps its %NAME% parts unexpanded.
    std::wstring value(buffer.data(), bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

void RegistryKey::write_string(const std::wstring& name, const std::wstring& value) const {
    // The size is in bytes and must count the terminator: "abc" is written as 8.
    check_win32(::RegSetValueExW(key_.get(), name.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                L"RegSetValueEx " + name);
}

void RegistryKey::write_dword(const std::wstring& name, DWORD value) const {
    check_win32(::RegSetValueExW(key_.get(), name.c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&value), sizeof value),
                L"RegSetValueEx " + name);
}

void RegistryKey::delete_value(const std::wstring& name) const {
    LONG rc = ::RegDeleteValueW(key_.get(), name.c_str());
    // Deleting an absent value counts as done, so repeating the call is harmless.
    if (rc != ERROR_FILE_NOT_FOUND) check_win32(rc, L"RegDeleteValue " + name);
}

}  // namespace ledg::win
