// Push buttons with an "&" accelerator, an optional picture left of the caption (fuchsia
// is transparent) and an optional modal result that closes their modal form.
#pragma once

#include "platform/gui/bitmap.h"
#include "platform/gui/control.h"

namespace ledg::gui {

// The size of a newly created push button.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

class Button : public Control {
  public:
    Button(Component* owner, Control* parent);

    // Raises on_click, then sets the form's modal result when the button has one.
    void click();
    void press() override { click(); }
    int modal_result() const { return modal_result_; }
    void set_modal_result(int result) { modal_result_ = result; }

    HBITMAP glyph() const { return glyph_.get(); }
    // Takes ownership of the bitmap.
    void set_glyph(win::UniqueHbitmap glyph);

  protected:
    void command(WORD notification) override;
    void draw_item(const DRAWITEMSTRUCT& item) override;
    LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp) override;

  private:
    int modal_result_ = 0;
    win::UniqueHbitmap glyph_;
};

}  // namespace ledg::gui
