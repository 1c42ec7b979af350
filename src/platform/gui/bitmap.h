// Bitmaps of the toolkit: the program's bitmap resources, a bitmap's size and a bitmap of one
// colour that pictures are drawn or stretched onto.
#pragma once

#include <windows.h>

#include "platform/win/handle.h"

namespace ledg::gui {

// The colour of a picture's pixels that is left out when it is drawn.
constexpr COLORREF kTransparentColor = RGB(255, 0, 255);
// Loads a bitmap resource of the program.
win::UniqueHbitmap load_bitmap(int resource_id);
// Size of a bitmap in pixels.
SIZE bitmap_size(HBITMAP bitmap);
// A bitmap of the screen's kind, of that size, filled with the colour.
win::UniqueHbitmap solid_bitmap(int width, int height, COLORREF color);

}  // namespace ledg::gui
