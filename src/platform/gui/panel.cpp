/*
 * Paints a container's background with up to two nested bevels, and keeps aligned children off
 * that border. paint and align_rect_of must agree on the border's width, which is why changing a
 * bevel both realigns and repaints.
 */
#include "platform/gui/panel.h"

namespace ledg::gui {

Panel::Panel(Component* owner, Control* parent) : Control(owner, parent) {
    set_color(button_face_color());
    create_window(control_class(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
}

void Panel::set_bevels(Bevel outer, Bevel inner) {
    outer_ = outer;
    inner_ = inner;
    realign();
    invalidate();
}

int Panel::bevel_width() const { return (outer_ != Bevel::None) + (inner_ != Bevel::None); }

RECT Panel::align_rect_of(RECT client) const {
    // With both bevels set, a client area of 100 by 50 becomes {2, 2, 98, 48}.
    const int b = bevel_width();
    return {client.left + b, client.top + b, client.right - b, client.bottom - b};
}

void Panel::paint(HDC dc, const RECT&) {
    RECT r;
    ::GetClientRect(handle(), &r);
    // A panel always paints its own colour, not the parent's.
    win::UniqueHbrush brush(
        ::CreateSolidBrush(color() == CLR_INVALID ? background_color() : color()));
    ::FillRect(dc, &r, brush.get());
    // Every style but None shrinks r by one pixel a side, so the second call draws inside the
    // first.
    auto edge = [&](Bevel b) {
        if (b == Bevel::Lowered)
            ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        else if (b == Bevel::Raised)
            ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        else if (b == Bevel::Space)
            ::InflateRect(&r, -1, -1);
    };
    edge(outer_);
    edge(inner_);
}

}  // namespace ledg::gui
