// Private-profile (INI) reads: one read per key, straight from the file.
#pragma once

#include <string>

namespace ledg::win {

// The value of key in section of file, or def when the file, section or key is missing.
std::wstring read_profile_string(const std::wstring& file, const std::wstring& section,
                                 const std::wstring& key, const std::wstring& def);

// The value read as a 32-bit integer; def when it is missing or not an integer.
int read_profile_int(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                     int def);

}  // namespace ledg::win
