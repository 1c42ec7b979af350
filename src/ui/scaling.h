// Scaling of a window to the screen: a factor that grows with the screen's size and shrinks
// with its density, and the redrawing of image lists and button pictures at the density.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/gui/control.h"
#include "platform/gui/form.h"
#include "platform/gui/image_list.h"
#include "platform/win/handle.h"

namespace ledg::ui {

// The factor of a screen of that size (pixels) and scale (density / 96); none when a window
// is left as it is (96 dots per inch or less, or a screen of 480 pixels or less).
std::optional<double> form_scale_factor(int screen_width, int screen_height, double scale);

// Sets the form's background colour and, on screens above 96 dots per inch, scales it by
// the factor (in whole per cent) and redraws its pictures; returns the factor itself.
double scale_form(gui::Form& form, COLORREF background);
// Redraws the image lists owned by the control and the pictures of its buttons, children
// depth first, at the screen's density.
void rescale_glyphs(gui::Control& control);
// Redraws every image of the list at the screen's density (the list's size grows with it).
void rescale_image_list(gui::ImageList& list);
// The glyph redrawn at the screen's density (an empty glyph gives an empty bitmap); the
// caller puts it in the glyph's place.
win::UniqueHbitmap rescale_glyph(HBITMAP glyph);
// Stretches the whole source onto the whole target, half-tone.
void stretch_bitmap(HBITMAP source, HBITMAP target);

}  // namespace ledg::ui
