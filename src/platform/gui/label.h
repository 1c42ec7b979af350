// Labels: text on the parent's background, sized to the text (no word wrap) unless auto
// size is off; "&" marks the accelerator unless show_accel_char is off.
#pragma once

#include "platform/gui/control.h"

namespace ledg::gui {

enum class TextAlign { Left, Right, Center };

class Label : public Control {
  public:
    Label(Component* owner, Control* parent);

    void set_text(const std::wstring& text) override;
    bool auto_size() const { return auto_size_; }
    void set_auto_size(bool on);
    bool show_accel_char() const { return show_accel_char_; }
    void set_show_accel_char(bool on);
    TextAlign alignment() const { return alignment_; }
    void set_alignment(TextAlign alignment);
    void adjust_size();

  protected:
    void paint(HDC dc, const RECT& area) override;
    void font_changed() override { adjust_size(); }

  private:
    bool auto_size_ = true;
    bool show_accel_char_ = true;
    TextAlign alignment_ = TextAlign::Left;
};

}  // namespace ledg::gui
