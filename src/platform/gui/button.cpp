#include "platform/gui/button.h"

#include "platform/gui/form.h"

namespace ledg::gui {

Button::Button(Component* owner, Control* parent) : Control(owner, parent) {
    create_window(L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0);
    // A new button has the standard push-button size until it is placed.
    set_bounds(0, 0, kButtonWidth, kButtonHeight);
}

void Button::click() {
    // The handler runs first and the modal result is read afterwards, so on_click can still change
    // it or set it to 0 to keep the form open.
    if (on_click) on_click();
    if (modal_result_ != 0)
        if (Form* f = form()) f->set_modal_result(modal_result_);
}

void Button::set_glyph(win::UniqueHbitmap glyph) {
    glyph_ = std::move(glyph);
    invalidate();
}

void Button::command(WORD notification) {
    if (notification == BN_CLICKED) click();
}

LRESULT Button::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
    // An owner-drawn button repaints its focus and pressed state itself.
    if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) {
        const LRESULT r = Control::handle_message(msg, wp, lp);
        invalidate();
        return r;
    }
    // Tells the dialog key handling that this is a push button and not the default one.
    if (msg == WM_GETDLGCODE) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    return Control::handle_message(msg, wp, lp);
}

void Button::draw_item(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pressed = item.itemState & ODS_SELECTED;
    ::DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    const std::wstring caption = text();
    win::SelectObject sel(dc, font_handle());
    // DT_CALCRECT draws nothing and only fills in the size of the caption.
    RECT text_size{0, 0, 0, 0};
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text_size,
                DT_CALCRECT | DT_SINGLELINE);
    SIZE g{0, 0};
    if (glyph_) g = bitmap_size(glyph_.get());
    const int spacing = (glyph_ && !caption.empty()) ? 4 : 0;
    // Glyph, gap and caption are centred as one block: in a button 75 wide, a glyph of 16, the gap
    // of 4 and a caption of 30 make 50, which starts at (75 - 50) / 2 = 12. A pressed button
    // shifts it by one pixel right and down.
    const int block = g.cx + spacing + text_size.right;
    int x = r.left + (r.right - r.left - block) / 2 + (pressed ? 1 : 0);
    const int yoff = pressed ? 1 : 0;
    if (glyph_) {
        win::UniqueMemDc mem(::CreateCompatibleDC(dc));
        win::SelectObject sel_bmp(mem.get(), glyph_.get());
        const int y = r.top + (r.bottom - r.top - g.cy) / 2 + yoff;
        ::TransparentBlt(dc, x, y, g.cx, g.cy, mem.get(), 0, 0, g.cx, g.cy, kTransparentColor);
        x += g.cx + spacing;
    }
    RECT tr{x, r.top + yoff, x + text_size.right + 1, r.bottom + yoff};
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::IsWindowEnabled(handle()) ? font().color : ::GetSysColor(COLOR_GRAYTEXT));
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &tr,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (item.itemState & ODS_FOCUS) {
        RECT fr = item.rcItem;
        ::InflateRect(&fr, -4, -4);
        ::DrawFocusRect(dc, &fr);
    }
}

}  // namespace ledg::gui
