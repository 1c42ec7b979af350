// Picture controls: a bitmap drawn at the top-left corner without stretching; a transparent
// picture leaves out the colour of its bottom-left pixel.
#pragma once

#include "platform/gui/control.h"

namespace ledg::gui {

class Image : public Control {
  public:
    Image(Component* owner, Control* parent);

    // The picture; empty until one is set.
    HBITMAP picture() const { return picture_.get(); }
    // Takes ownership of the bitmap (an empty one clears the picture).
    void set_picture(win::UniqueHbitmap picture);
    bool transparent() const { return transparent_; }
    void set_transparent(bool on);

  protected:
    void paint(HDC dc, const RECT& area) override;

  private:
    win::UniqueHbitmap picture_;
    bool transparent_ = false;
};

}  // namespace ledg::gui
