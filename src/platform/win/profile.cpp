/*
 * Reads INI values through the Windows profile call, enlarging the buffer until the value fits;
 * integers are read as strings first and then converted.
 */
#include "platform/win/profile.h"

#include <windows.h>

#include <vector>

#include "platform/format.h"

namespace ledg::win {

std::wstring read_profile_string(const std::wstring& file, const std::wstring& section,
                                 const std::wstring& key, const std::wstring& def) {
    std::vector<wchar_t> buffer(2048);
    for (;;) {
        DWORD n =
            ::GetPrivateProfileStringW(section.c_str(), key.c_str(), def.c_str(), buffer.data(),
                                       static_cast<DWORD>(buffer.size()), file.c_str());
        // n == size - 1 means the value was cut: read again with a larger buffer.
        if (n + 1 < buffer.size()) return std::wstring(buffer.data(), n);
        // A value of exactly 2047 characters is read again with 8192, because its length looks the
        // same as a cut one.
        buffer.resize(buffer.size() * 4);
    }
}

int read_profile_int(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                     int def) {
    return str_to_int_def(read_profile_string(file, section, key, L""), def);
}

}  // namespace ledg::win
