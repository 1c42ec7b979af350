// Small text and path functions for taking folder paths apart: separator positions, fields,
// trimming, the trailing backslash of a folder path, and testing for or creating a folder.
#pragma once

#include <cstdint>
#include <string>

namespace ledg::install {

// Positions are 1-based character indexes (one UTF-16 code unit each); 0 means "not found".

// The text without its leading and trailing runs of c; other white space stays.
std::wstring trim_char(std::wstring text, wchar_t c);
// trim_char with the space character.
std::wstring trim_spaces(std::wstring text);

// Position of the last character of the n-th occurrence of separator, counted from the start
// without overlap; 0 when there is none, and for n <= 0 or an empty separator.
std::int32_t find_nth(std::int32_t n, const std::wstring& text, const std::wstring& separator);

// Position of the first character of the n-th occurrence of separator, counted from the end
// without overlap; 0 when there is none, the character count + 1 when n is 0.
std::int32_t find_nth_from_end(std::int32_t n, const std::wstring& text,
                               const std::wstring& separator);

// The n-th field between separators, counted from the start (mode 'E') or from the end
// (mode 'V'); the mode letter is case-blind. n 0, another mode, or a text of spaces only give
// the text back unchanged.
std::wstring extract_field(const std::wstring& text, wchar_t mode, wchar_t separator,
                           std::int32_t n);

// Folder paths are kept in 8-bit counters: a path of more than 255 characters raises
// ledg::RangeError.

// The path with one "\" appended, unless it is empty or already ends in "\".
std::wstring add_backslash(const std::wstring& path);
// The path without one trailing "\".
std::wstring remove_backslash(const std::wstring& path);
// True when the folder exists (links followed) or, with create, was created together with its
// missing parents. Other failures show only in the result.
bool make_folder(const std::wstring& path, bool create);

}  // namespace ledg::install
