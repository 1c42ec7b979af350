// Small text and path functions for taking folder paths apart: fields, trimming, the trailing
// backslash of a folder path, and testing for or creating a folder. The separator positions
// (find_nth, find_nth_from_end) are in platform/text.h.
#pragma once

#include <cstdint>
#include <string>

namespace ledg::install {

// The text without its leading and trailing runs of c; other white space stays.
std::wstring trim_char(std::wstring text, wchar_t c);
// trim_char with the space character.
std::wstring trim_spaces(std::wstring text);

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
// The path ready for appending a name: unchanged when empty or ending in ":" or "\"; one ASCII
// letter becomes a drive root (C -> C:\); anything else gets "\" appended.
std::wstring folder_prefix(const std::wstring& path);
// True when the folder exists (one trailing "\" allowed; links followed).
bool folder_exists(const std::wstring& path);
// True when the folder exists or, with create, was created together with its missing parents
// (win::create_folders). Other failures show only in the result.
bool make_folder(const std::wstring& path, bool create);

}  // namespace ledg::install
