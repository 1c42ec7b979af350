// Registry access with the semantics the program relies on: key paths may start with a
// backslash (meaning the root), a missing value reads as empty, a value that is not a
// string raises RegistryError.
#pragma once

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/win/handle.h"

namespace ledg::win {

class RegistryError : public std::runtime_error {
  public:
    explicit RegistryError(const std::wstring& message);
    const std::wstring& text() const { return text_; }

  private:
    std::wstring text_;
};

// What a key is opened for.
enum class KeyAccess { Read, ReadWrite };

class RegistryKey {
  public:
    // Opens the key root\path as it is; std::nullopt when it is missing or cannot be opened.
    static std::optional<RegistryKey> open(HKEY root, const std::wstring& path,
                                           KeyAccess access = KeyAccess::Read);
    // Opens root\path for reading and writing, creating it when it is missing; std::nullopt
    // when it can be neither opened nor created.
    static std::optional<RegistryKey> create(HKEY root, const std::wstring& path);

    // The string value of that name; empty when the value is missing. A value of another
    // type raises RegistryError ("Invalid data type for 'name'").
    std::wstring read_string(const std::wstring& name) const;
    void write_string(const std::wstring& name, const std::wstring& value) const;
    void write_dword(const std::wstring& name, DWORD value) const;
    void delete_value(const std::wstring& name) const;

    HKEY get() const { return key_.get(); }

  private:
    explicit RegistryKey(UniqueHkey key) : key_(std::move(key)) {}
    UniqueHkey key_;
};

// Strips the leading backslash of a key path: "\Software\X" names the same key as "Software\X".
std::wstring relative_key_path(const std::wstring& path);

}  // namespace ledg::win
