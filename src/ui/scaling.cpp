#include "ui/scaling.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/button.h"
#include "platform/gui/screen.h"
#include "platform/win/win32_error.h"

namespace ledg::ui {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

win::UniqueHbitmap white_bitmap(int width, int height) {
    return gui::solid_bitmap(width, height, kWhite);
}

// MulDiv rounds to the nearest: 16 pixels at 144 dots per inch become 24, and 15 at 120 become 19
// (from 18.75).
int at_screen_density(int pixels) { return ::MulDiv(pixels, gui::screen_dpi(), 96); }

}  // namespace

std::optional<double> form_scale_factor(int screen_width, int screen_height, double scale) {
    if (scale <= 1.0) return std::nullopt;
    const int m = std::min(screen_width, screen_height);
    if (m <= 480) return std::nullopt;
    // The shorter side counts, so turning the screen changes nothing. For 1920 x 1080 at scale
    // 1.5: 1080 / 500 is 2.16, the numerator 1.464, the factor about 1.195. It can fall below 1: a
    // shorter side of 768 at scale 2 gives about 0.86, and the form shrinks.
    return ((m / 500.0 - 1.0) / 2.5 + 1.0) / std::sqrt(scale);
}

double scale_form(gui::Form& form, COLORREF background) {
    form.set_color(background);
    // The full screen, not the work area.
    const auto factor = form_scale_factor(::GetSystemMetrics(SM_CXSCREEN),
                                          ::GetSystemMetrics(SM_CYSCREEN), gui::screen_scale());
    // The background colour is already set by now; 1.0 tells the caller that sizes stay as they
    // are.
    if (!factor) return 1.0;
    // The form gets whole per cents, 119 for a factor of 1.195, while the caller gets the uncut
    // factor.
    form.scale_by(static_cast<int>(std::trunc(*factor * 100.0)), 100);
    form.set_scaled(true);
    rescale_glyphs(form);
    return *factor;
}

void rescale_glyphs(gui::Control& control) {
    if (gui::screen_dpi() == 96) return;
    for (std::size_t i = 0; i < control.component_count(); ++i)
        if (auto* list = dynamic_cast<gui::ImageList*>(&control.component(i)))
            rescale_image_list(*list);
    for (gui::Control* child : control.controls()) {
        // A button only has its glyph replaced; the walk does not go on into its own components or
        // children.
        if (auto* button = dynamic_cast<gui::Button*>(child)) {
            if (button->glyph()) button->set_glyph(rescale_glyph(button->glyph()));
        } else if (child->handle()) {
            // A child without a handle is passed over together with everything beneath it.
            rescale_glyphs(*child);
        }
    }
}

void rescale_image_list(gui::ImageList& list) {
    if (gui::screen_dpi() == 96) return;
    // The width stands for both sides: the images are taken as square.
    const int w = list.width();
    // The copy keeps the old images at their old size while the list itself is resized and
    // refilled. They are added back in index order, so an image keeps its number.
    win::UniqueImageList copy(::ImageList_Duplicate(list.handle()));
    if (!copy) win::throw_last_error(L"ImageList_Duplicate");
    const int count = ::ImageList_GetImageCount(copy.get());
    const int t = at_screen_density(w);
    list.set_size(t, t);

    win::WindowDc screen(nullptr);
    win::UniqueMemDc dc(::CreateCompatibleDC(screen.get()));
    if (!dc) win::throw_last_error(L"CreateCompatibleDC");
    for (int i = 0; i < count; ++i) {
        auto image = white_bitmap(t, t);
        auto mask = white_bitmap(t, t);
        auto source_image = white_bitmap(w, w);
        auto source_mask = white_bitmap(w, w);
        {
            // The inner scope ends the selection before stretch_bitmap selects the same bitmap
            // into a DC of its own; Windows allows a bitmap in only one DC at a time.
            win::SelectObject sel(dc.get(), source_image.get());
            ::ImageList_DrawEx(copy.get(), i, dc.get(), 0, 0, w, w, CLR_NONE, CLR_NONE,
                               ILD_TRANSPARENT);
        }
        {
            win::SelectObject sel(dc.get(), source_mask.get());
            ::ImageList_DrawEx(copy.get(), i, dc.get(), 0, 0, w, w, CLR_NONE, CLR_NONE, ILD_MASK);
        }
        stretch_bitmap(source_image.get(), image.get());
        stretch_bitmap(source_mask.get(), mask.get());
        {
            // The list draws an image over its mask: what the mask leaves out must be black
            // in the image, or the white it was drawn on would show.
            win::UniqueMemDc mask_dc(::CreateCompatibleDC(screen.get()));
            win::SelectObject sel(dc.get(), image.get());
            win::SelectObject sel_mask(mask_dc.get(), mask.get());
            // A white mask pixel inverts to 0 and turns the image pixel black; a black one inverts
            // to all ones and leaves it unchanged.
            constexpr DWORD kDSna = 0x00220326;  // destination AND NOT source
            ::BitBlt(dc.get(), 0, 0, t, t, mask_dc.get(), 0, 0, kDSna);
        }
        list.add(image.get(), mask.get());
    }
}

win::UniqueHbitmap rescale_glyph(HBITMAP glyph) {
    if (!glyph) return {};
    const SIZE s = gui::bitmap_size(glyph);
    if (s.cx == 0 || s.cy == 0) return {};
    auto target = white_bitmap(at_screen_density(s.cx), at_screen_density(s.cy));
    stretch_bitmap(glyph, target.get());
    return target;
}

void stretch_bitmap(HBITMAP source, HBITMAP target) {
    const SIZE from = gui::bitmap_size(source);
    const SIZE to = gui::bitmap_size(target);
    win::WindowDc screen(nullptr);
    win::UniqueMemDc source_dc(::CreateCompatibleDC(screen.get()));
    win::UniqueMemDc target_dc(::CreateCompatibleDC(screen.get()));
    if (!source_dc || !target_dc) win::throw_last_error(L"CreateCompatibleDC");
    // Neither bitmap may be selected into another DC at this point.
    win::SelectObject sel_source(source_dc.get(), source);
    win::SelectObject sel_target(target_dc.get(), target);
    ::SetStretchBltMode(target_dc.get(), HALFTONE);
    ::SetBrushOrgEx(target_dc.get(), 0, 0, nullptr);
    // HALFTONE averages source pixels instead of dropping or repeating them. Windows asks for the
    // brush origin to be set again after that mode is chosen, so those two calls keep their order
    // and come before the stretch.
    if (!::StretchBlt(target_dc.get(), 0, 0, to.cx, to.cy, source_dc.get(), 0, 0, from.cx, from.cy,
                      SRCCOPY))
        win::throw_last_error(L"StretchBlt");
}

}  // namespace ledg::ui
