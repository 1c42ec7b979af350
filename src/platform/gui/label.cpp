/*
 * Draws a text over the background that fill_background supplies and, while auto size is on, fits
 * the window to the measured text. Changes that can alter the extent go through adjust_size, which
 * needs a window handle and keeps the top left corner in place. Alignment only moves the text
 * within the bounds, so changing it just repaints.
 */
#include "platform/gui/label.h"

namespace ledg::gui {

Label::Label(Component* owner, Control* parent) : Control(owner, parent) {
    create_window(control_class(), 0, 0);
    adjust_size();
}

void Label::set_text(const std::wstring& text) {
    Control::set_text(text);
    adjust_size();
}

void Label::set_auto_size(bool on) {
    auto_size_ = on;
    adjust_size();
}

void Label::set_show_accel_char(bool on) {
    show_accel_char_ = on;
    adjust_size();
    invalidate();
}

void Label::set_alignment(TextAlign alignment) {
    alignment_ = alignment;
    invalidate();
}

void Label::adjust_size() {
    if (!auto_size_ || !handle()) return;
    const SIZE s = measure_text(font(), text(), show_accel_char_);
    set_bounds(left(), top(), s.cx, s.cy);
}

void Label::paint(HDC dc, const RECT&) {
    RECT r;
    ::GetClientRect(handle(), &r);
    fill_background(dc, r);  // a label has no colour of its own: the parent's shows
    win::SelectObject sel(dc, font_handle());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, font().color);
    const std::wstring t = text();
    UINT flags = DT_EXPANDTABS | DT_NOCLIP;
    if (alignment_ == TextAlign::Right)
        flags |= DT_RIGHT;
    else if (alignment_ == TextAlign::Center)
        flags |= DT_CENTER;
    // Without DT_NOPREFIX, DrawTextW swallows a single "&" and underlines the character after it.
    if (!show_accel_char_) flags |= DT_NOPREFIX;
    ::DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, flags);
}

}  // namespace ledg::gui
