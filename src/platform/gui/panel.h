// Panels: containers that paint their own colour, with optional outer and inner bevels.
#pragma once

#include "platform/gui/control.h"

namespace ledg::gui {

enum class Bevel { None, Lowered, Raised, Space };

class Panel : public Control {
  public:
    Panel(Component* owner, Control* parent);

    void set_bevels(Bevel outer, Bevel inner);
    Bevel bevel_outer() const { return outer_; }
    Bevel bevel_inner() const { return inner_; }

  protected:
    void paint(HDC dc, const RECT& area) override;
    RECT align_rect_of(RECT client) const override;

  private:
    int bevel_width() const;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
};

}  // namespace ledg::gui
