// Small text functions that every layer uses: case folding of ASCII letters, splitting at a
// separator, trimming, and counting and finding occurrences of a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ledg::text {

// Only the ASCII letters change case; every other character (accented letters too) stays.
constexpr wchar_t ascii_lower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}
constexpr wchar_t ascii_upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}
std::wstring ascii_lower(std::wstring text);
std::wstring ascii_upper(std::wstring text);
// Equal when only the case of ASCII letters differs.
bool ascii_equal_nocase(std::wstring_view a, std::wstring_view b);

// The parts between separators: "a;b" gives "a" and "b", "" one empty part, "a;" "a" and "".
std::vector<std::wstring> split(std::wstring_view text, wchar_t separator);

// The text without blanks and control characters (everything up to the space) at both ends.
std::wstring trim_blanks(std::wstring_view text);

// Number of non-overlapping occurrences of needle in text, searched from the start; an empty
// needle gives 0.
std::int32_t count_substring(const std::wstring& needle, const std::wstring& text);

// Positions are 1-based character indexes (one UTF-16 code unit each); 0 means "not found".

// Position of the last character of the n-th occurrence of separator, counted from the start
// without overlap; 0 when there is none, and for n <= 0 or an empty separator.
std::int32_t find_nth(std::int32_t n, const std::wstring& text, const std::wstring& separator);

// Position of the first character of the n-th occurrence of separator, counted from the end
// without overlap; 0 when there is none, the character count + 1 when n is 0.
std::int32_t find_nth_from_end(std::int32_t n, const std::wstring& text,
                               const std::wstring& separator);

}  // namespace ledg::text
