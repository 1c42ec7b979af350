/*
 * Implements the searching, splitting and case functions on UTF-16 text without using the locale.
 * Counting and searching consume each match whole before looking further. Results that go out as
 * 32-bit numbers pass through checked, since string sizes may be wider.
 */
#include "platform/text.h"

#include <algorithm>

#include "platform/checked.h"

namespace ledg::text {

std::wstring ascii_lower(std::wstring text) {
    for (auto& c : text) c = ascii_lower(c);
    return text;
}

std::wstring ascii_upper(std::wstring text) {
    for (auto& c : text) c = ascii_upper(c);
    return text;
}

bool ascii_equal_nocase(std::wstring_view a, std::wstring_view b) {
    // Given both ends, std::equal also returns false when the lengths differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](wchar_t x, wchar_t y) { return ascii_lower(x) == ascii_lower(y); });
}

std::vector<std::wstring> split(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // On the last part npos serves as the length, which substr cuts to what is left. After a
        // trailing separator start equals the size, which substr accepts and answers with an empty
        // part.
        parts.emplace_back(text.substr(start, end == std::wstring_view::npos ? end : end - start));
        if (end == std::wstring_view::npos) return parts;
        start = end + 1;
    }
}

std::wstring trim_blanks(std::wstring_view text) {
    std::size_t start = 0, end = text.size();
    while (start < end && text[start] <= L' ') ++start;
    while (end > start && text[end - 1] <= L' ') --end;
    return std::wstring(text.substr(start, end - start));
}

std::int32_t count_substring(const std::wstring& needle, const std::wstring& text) {
    if (needle.empty()) return 0;
    std::int32_t count = 0;
    std::size_t pos = text.find(needle);
    while (pos != std::wstring::npos) {
        // The sum is formed in 64 bits so that it cannot overflow before checked sees it.
        count = checked<std::int32_t>(static_cast<long long>(count) + 1);
        pos = text.find(needle, pos + needle.size());
    }
    return count;
}

// The scratch text of the walk is emptied at every occurrence, so "the scratch text contains
// the separator" is the same as "it ends with it" (or begins, walking backwards); that is
// what is tested here, without building the scratch text.
std::int32_t find_nth(std::int32_t n, const std::wstring& text, const std::wstring& separator) {
    if (n <= 0 || separator.empty()) return 0;
    const std::size_t len = separator.size();
    std::size_t scratch = 0;  // characters since the last occurrence
    std::int32_t count = 0;
    for (std::size_t pos = 1; pos <= text.size(); ++pos) {
        ++scratch;
        // scratch never exceeds pos, so this guard also keeps pos - len from going below zero. In
        // "aaa" the separator "aa" matches at pos 2; at pos 3 scratch is only 1.
        if (scratch >= len && text.compare(pos - len, len, separator) == 0) {
            scratch = 0;
            if (++count == n) return checked<std::int32_t>(pos);
        }
    }
    return 0;
}

std::int32_t find_nth_from_end(std::int32_t n, const std::wstring& text,
                               const std::wstring& separator) {
    // This comes before the separator test, so n = 0 gives the position past the end even for an
    // empty separator.
    if (n == 0) return checked<std::int32_t>(text.size() + 1);
    if (n < 0 || separator.empty()) return 0;
    const std::size_t len = separator.size();
    std::size_t scratch = 0;
    std::int32_t count = 0;
    for (std::size_t pos = text.size(); pos >= 1; --pos) {
        ++scratch;
        // Overlaps resolve from the end here: "aa" in "aaa" is found at position 2, whereas
        // find_nth takes the pair starting at 1.
        if (scratch >= len && text.compare(pos - 1, len, separator) == 0) {
            scratch = 0;
            if (++count == n) return checked<std::int32_t>(pos);
        }
    }
    return 0;
}

}  // namespace ledg::text
