// Text and path helpers for folder paths.
#include "install/path_utils.h"

#include <windows.h>

#include <limits>
#include <utility>

#include "platform/checked.h"
#include "platform/text.h"
#include "platform/win/files.h"

namespace ledg::install {

namespace {

// Characters of text from the 1-based position start, count of them, with the usual substring
// rule: a start before 1 counts as 1, a count of zero or less gives an empty text, and a count
// past the end stops at the end.
std::wstring copy_text(const std::wstring& text, std::int64_t start, std::int64_t count) {
    if (start < 1) start = 1;
    const auto size = static_cast<std::int64_t>(text.size());
    if (count <= 0 || start > size) return {};
    if (count > size - start + 1) count = size - start + 1;
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

}  // namespace

std::wstring trim_char(std::wstring text, wchar_t c) {
    const auto first = text.find_first_not_of(c);
    if (first == std::wstring::npos) return {};
    text.erase(text.find_last_not_of(c) + 1);
    text.erase(0, first);
    return text;
}

std::wstring trim_spaces(std::wstring text) { return trim_char(std::move(text), L' '); }

std::wstring extract_field(const std::wstring& text, wchar_t mode, wchar_t separator,
                           std::int32_t n) {
    if (n == 0) return text;
    std::wstring w = trim_spaces(text);
    if (w.empty()) return text;
    if (w.back() != separator) w.push_back(separator);
    if (w.front() != separator) w.insert(w.begin(), separator);
    mode = text::ascii_upper(mode);

    const std::wstring sep(1, separator);
    // No text holds 2^31 separators, so the field after the largest n does not exist.
    const bool last_n = n == std::numeric_limits<std::int32_t>::max();
    if (mode == L'E') {
        const std::int64_t a = text::find_nth(n, w, sep);
        const std::int64_t b = last_n ? 0 : text::find_nth(n + 1, w, sep);
        return copy_text(w, a + 1, b - a - 1);
    }
    if (mode == L'V') {
        const std::int64_t a = text::find_nth_from_end(n, w, sep);
        const std::int64_t b = last_n ? 0 : text::find_nth_from_end(n + 1, w, sep);
        return copy_text(w, b + 1, a - b - 1);
    }
    return text;
}

std::wstring add_backslash(const std::wstring& path) {
    const auto n = checked_length<std::uint8_t>(path);
    if (n > 0 && path[n - 1] != L'\\') return path + L'\\';
    return path;
}

std::wstring remove_backslash(const std::wstring& path) {
    const auto n = checked_length<std::uint8_t>(path);
    if (n > 0 && path[n - 1] == L'\\') return path.substr(0, n - 1);
    return path;
}

bool folder_exists(const std::wstring& path) { return win::folder_exists(remove_backslash(path)); }

bool make_folder(const std::wstring& path, bool create) {
    if (folder_exists(path)) return true;
    return create && win::create_folders(remove_backslash(path));
}

std::wstring folder_prefix(const std::wstring& path) {
    if (path.empty() || path.back() == L':' || path.back() == L'\\') return path;
    const bool letter = path.size() == 1 && text::ascii_upper(path[0]) >= L'A' &&
                        text::ascii_upper(path[0]) <= L'Z';
    if (letter) return path + L":\\";
    return path + L'\\';
}

}  // namespace ledg::install
