// Hungarian upper-casing and character removal, to compare texts such as button captions
// whatever their case and wherever their "&" accelerator mark stands.
#pragma once

#include <string>

namespace ledg::ui {

// Texts are walked with a 16-bit counter: more than 65535 characters raise ledg::RangeError.

// ASCII letters and the nine Hungarian accented lower-case letters (á é í ó ö ú ü ő ű) in
// upper case; every other character, other accented letters included, unchanged.
std::wstring upper_case_hungarian(const std::wstring& text);

// The text without every character that occurs in chars.
std::wstring remove_chars(const std::wstring& text, const std::wstring& chars);

}  // namespace ledg::ui
