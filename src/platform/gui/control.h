// Controls: components with a window. Geometry in pixels relative to the parent's client
// area, a font, a colour, a caption, alignment and anchors, focus and an immediate repaint.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/component.h"
#include "platform/gui/types.h"
#include "platform/win/handle.h"

namespace ledg::gui {

class Form;
class PopupMenu;

class Control : public Component {
  public:
    // parent is the control whose window holds this one (nullptr for a form).
    Control(Component* owner, Control* parent);
    ~Control() override;

    HWND handle() const { return wnd_.get(); }
    Control* parent() const { return parent_; }
    // The form that holds this control (the control itself for a form).
    Form* form();
    // The control that owns the window, or nullptr for a window that is not ours.
    static Control* from_handle(HWND wnd);

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    virtual void set_bounds(int left, int top, int width, int height);
    void set_left(int v) { set_bounds(v, top_, width_, height_); }
    void set_top(int v) { set_bounds(left_, v, width_, height_); }
    void set_width(int v) { set_bounds(left_, top_, v, height_); }
    void set_height(int v) { set_bounds(left_, top_, width_, v); }
    int client_width() const;
    int client_height() const;

    bool visible() const { return visible_; }
    virtual void set_visible(bool visible);
    bool enabled() const;
    void set_enabled(bool enabled);

    const Font& font() const { return font_; }
    void set_font(const Font& font);
    HFONT font_handle() const { return hfont_.get(); }

    // The caption of a button or label, the text of an edit box.
    std::wstring text() const;
    virtual void set_text(const std::wstring& text);

    COLORREF color() const { return color_; }
    void set_color(COLORREF color);
    // A control that paints with its parent's background (labels) asks for this colour.
    COLORREF background_color() const;
    bool parent_background() const { return parent_background_; }
    void set_parent_background(bool on);

    Align align() const { return align_; }
    void set_align(Align align);
    const Anchors& anchors() const { return anchors_; }
    void set_anchors(const Anchors& anchors);

    PopupMenu* popup_menu() const { return popup_menu_; }
    void set_popup_menu(PopupMenu* menu) { popup_menu_ = menu; }

    void set_focus();
    bool focused() const;
    bool can_focus() const;
    // Paints the control and its children now, without waiting for the message loop.
    void repaint();
    void invalidate();

    // Child controls in creation order.
    const std::vector<Control*>& controls() const { return children_; }

    // Proportional scaling of position, size and font, children included.
    virtual void scale_by(int multiplier, int divisor);

    // What Enter from the dialog manager does to the focused control: a push button is
    // clicked; other controls ignore it.
    virtual void press() {}

    std::function<void()> on_click;

  protected:
    // Hooks of the top-level window for the controls inside it; a control hands them on to its
    // parent. A form is its own form, gives the cursor its controls show and notes the control
    // that took the focus.
    virtual Form* as_form() { return nullptr; }
    virtual Cursor client_cursor() const {
        return parent_ ? parent_->client_cursor() : Cursor::Default;
    }
    virtual void control_focused(Control& control) {
        if (parent_) parent_->control_focused(control);
    }

    // Creates the window of this control: class name, styles. Standard window classes are
    // subclassed so that their messages reach handle_message.
    void create_window(const wchar_t* class_name, DWORD style, DWORD ex_style);
    virtual LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT default_message(UINT msg, WPARAM wp, LPARAM lp);
    // Painting of the toolkit's own controls.
    virtual void paint(HDC dc, const RECT& area);
    // WM_COMMAND notification from the control's own window (BN_CLICKED, EN_CHANGE ...).
    virtual void command(WORD notification);
    virtual void draw_item(const DRAWITEMSTRUCT& item);
    virtual void font_changed() {}
    // Lays out aligned and anchored children after a size change.
    void realign();
    // The part of the client area that aligned children fill (inside a panel's bevels).
    virtual RECT align_rect_of(RECT client) const;
    void fill_background(HDC dc, const RECT& area);
    bool is_own_class() const { return own_class_; }

    static const wchar_t* control_class();

  private:
    static LRESULT CALLBACK window_proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    // Gives the window back to its class's window procedure.
    void unhook();
    void apply_bounds();
    bool set_cursor_for_client();
    // WM_CONTEXTMENU at a screen position (-1, -1: from the keyboard); false when the system's
    // own menu of the control is left to show.
    bool open_context_menu(LPARAM lp);

    Control* parent_;
    win::UniqueHwnd wnd_;
    WNDPROC base_proc_ = nullptr;  // the window procedure of the window's class
    bool own_class_ = false;
    std::vector<Control*> children_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int right_margin_ = 0, bottom_margin_ = 0;
    bool visible_ = true;
    Font font_;
    win::UniqueHfont hfont_;
    COLORREF color_;
    bool parent_background_ = false;
    Align align_ = Align::None;
    Anchors anchors_;
    PopupMenu* popup_menu_ = nullptr;
    bool aligning_ = false;
};

// Creates the HFONT of a font.
win::UniqueHfont make_font(const Font& font);
// Width and height of a text in a font, as a label without word wrap shows it; "&" is the
// accelerator mark unless show_accel_char is false.
SIZE measure_text(const Font& font, const std::wstring& text, bool show_accel_char);

}  // namespace ledg::gui
