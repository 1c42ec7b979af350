/*
 * Plain arithmetic and string work on the arguments alone: nothing here touches a window or keeps
 * state. round_half_even is the rounding step beneath the start values and the lifted icon
 * position, while centring and button widths cut the fraction off instead.
 */
#include "ui/message_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/checked.h"
#include "platform/text.h"

namespace ledg::ui {

long long round_half_even(double value) {
    const double lower = std::floor(value);
    const double diff = value - lower;
    double result = lower;
    // floor keeps this right below zero too: -2.5 gives lower -3 and diff 0.5, and fmod is -1, so
    // the result is -2. That is why the test is "not 0" and not "equal to 1".
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0.0)) result = lower + 1.0;
    return static_cast<long long>(result);
}

std::size_t label_count(const std::vector<std::wstring>& lines) {
    std::size_t k = std::min(lines.size(), kMaxLabels);
    // Breaks count only for a lone element: 21 of them give 0 labels, while two such elements
    // still give 2. An empty list has k 0, so lines[0] is not read.
    if (k == 1 && text::count_substring(L"\r", lines[0]) > kMaxLabelBreaks) k = 0;
    return k;
}

std::wstring memo_text(const std::vector<std::wstring>::const_iterator first,
                       const std::vector<std::wstring>::const_iterator last) {
    std::wstring text;
    for (auto element = first; element != last; ++element) {
        // An empty element is one empty line; a carriage return at the end adds none.
        std::size_t start = 0;
        do {
            const std::size_t cr = element->find(L'\r', start);
            const std::size_t end = cr == std::wstring::npos ? element->size() : cr;
            for (std::size_t i = start; i < end; ++i)
                if ((*element)[i] != L'\n') text += (*element)[i];
            text += L"\r\n";
            start = cr == std::wstring::npos ? element->size() : cr + 1;
        } while (start < element->size());
    }
    // Trailing blanks, tabs and line breaks go.
    const auto keep = std::find_if(text.rbegin(), text.rend(), [](wchar_t c) { return c >= 33; });
    // base() points just past the last kept character; when none is kept it is begin(), and the
    // whole text goes.
    text.erase(keep.base(), text.end());
    return text;
}

TextStart text_start(bool with_icon, double screen_scale) {
    // At scale 1.25 with an icon this gives x 55, y 19 (from 18.75) and r 12 (from 12.5).
    return {checked<std::uint16_t>(round_half_even((with_icon ? 44 : 10) * screen_scale)),
            checked<std::uint16_t>(round_half_even(15 * screen_scale)),
            checked<std::uint16_t>(round_half_even(10 * screen_scale))};
}

int icon_top(std::uint16_t y, int picture_height, double screen_scale) {
    const int top = static_cast<int>(std::trunc(y / 2.0 - picture_height / 2.0));
    if (top < 5) return static_cast<int>(round_half_even(5 * screen_scale));
    return top;
}

int min_button_width(double factor, double screen_scale) {
    // Cut, not rounded: factor 1 at scale 1.25 gives 93 from 93.75.
    return static_cast<int>(std::trunc(75 * factor * screen_scale));
}

}  // namespace ledg::ui
