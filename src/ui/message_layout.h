// The arithmetic of the message window's layout, apart from the windows: rounding, start
// values, how many text elements get labels, the memo's text, the icon's top, button widths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ledg::ui {

// Round to the nearest integer, halves to the even neighbour (12.5 gives 12, 13.5 gives 14).
long long round_half_even(double value);

// Most elements that get a label each; the rest goes into the memo.
constexpr std::size_t kMaxLabels = 20;
// A single element with more carriage returns than this goes whole into the memo.
constexpr std::int32_t kMaxLabelBreaks = 20;

// How many of the elements get labels.
std::size_t label_count(const std::vector<std::wstring>& lines);

// The memo's whole text for these elements: cut at carriage returns, line feeds dropped,
// lines joined with CR LF, and every character below 33 removed from the end.
std::wstring memo_text(const std::vector<std::wstring>::const_iterator first,
                       const std::vector<std::wstring>::const_iterator last);

// Start values of the text block, in pixels at the screen's scale.
struct TextStart {
    std::uint16_t x;  // left edge of the text (and of the button row)
    std::uint16_t y;  // top of the first label
    std::uint16_t r;  // right edge so far
};
TextStart text_start(bool with_icon, double screen_scale);

// The icon's top when the text block (and its gap) ends at y: centred on it, but never
// above 5 pixels at the screen's scale.
int icon_top(std::uint16_t y, int picture_height, double screen_scale);

// The narrowest button: 75 pixels scaled by the window's factor and the screen's scale.
int min_button_width(double factor, double screen_scale);

}  // namespace ledg::ui
