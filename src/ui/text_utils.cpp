// Hungarian text helpers.
#include "ui/text_utils.h"

#include <cstdint>
#include <utility>

#include "platform/checked.h"
#include "platform/text.h"

namespace ledg::ui {

namespace {

// The Hungarian accented letters, lower and upper case: á é í ó ö ú ü ő ű.
constexpr std::pair<wchar_t, wchar_t> kHungarianLetters[] = {
    {L'\u00e1', L'\u00c1'}, {L'\u00e9', L'\u00c9'}, {L'\u00ed', L'\u00cd'},
    {L'\u00f3', L'\u00d3'}, {L'\u00f6', L'\u00d6'}, {L'\u00fa', L'\u00da'},
    {L'\u00fc', L'\u00dc'}, {L'\u0151', L'\u0150'}, {L'\u0171', L'\u0170'},
};

// Upper case of one character, independent of the locale.
wchar_t upper_hungarian(wchar_t c) {
    if (c < 0x80) return text::ascii_upper(c);
    for (const auto& [lower, upper] : kHungarianLetters) {
        if (c == lower) return upper;
    }
    return c;
}

}  // namespace

std::wstring upper_case_hungarian(const std::wstring& text) {
    const auto n = checked_length<std::uint16_t>(text);
    std::wstring result(text);
    for (std::uint16_t i = 0; i < n; ++i) result[i] = upper_hungarian(result[i]);
    return result;
}

std::wstring remove_chars(const std::wstring& text, const std::wstring& chars) {
    const auto n = checked_length<std::uint16_t>(text);
    std::wstring result;
    result.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        if (chars.find(text[i]) == std::wstring::npos) result.push_back(text[i]);
    }
    return result;
}

}  // namespace ledg::ui
