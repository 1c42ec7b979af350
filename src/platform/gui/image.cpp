#include "platform/gui/image.h"

#include "platform/gui/bitmap.h"

namespace ledg::gui {

Image::Image(Component* owner, Control* parent) : Control(owner, parent) {
    create_window(control_class(), 0, 0);
}

void Image::set_picture(win::UniqueHbitmap picture) {
    picture_ = std::move(picture);
    invalidate();
}

void Image::set_transparent(bool on) {
    transparent_ = on;
    invalidate();
}

void Image::paint(HDC dc, const RECT&) {
    RECT r;
    ::GetClientRect(handle(), &r);
    // Needed even with a picture, which may be smaller than the control or let the background
    // through.
    fill_background(dc, r);
    if (!picture_) return;
    const SIZE s = bitmap_size(picture_.get());
    win::UniqueMemDc mem(::CreateCompatibleDC(dc));
    win::SelectObject sel(mem.get(), picture_.get());
    // Rows count from the top, so in a 16-row bitmap the bottom-left pixel is (0, 15).
    if (transparent_) {
        // The picture's background is the colour of its bottom-left pixel.
        const COLORREF key = ::GetPixel(mem.get(), 0, s.cy - 1);
        ::TransparentBlt(dc, 0, 0, s.cx, s.cy, mem.get(), 0, 0, s.cx, s.cy, key);
    } else {
        ::BitBlt(dc, 0, 0, s.cx, s.cy, mem.get(), 0, 0, SRCCOPY);
    }
}

}  // namespace ledg::gui
