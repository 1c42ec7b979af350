// A multi-line label whose lines each carry an image of an image list, drawn left of the
// text, and their own font style.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/control.h"

namespace ledg::gui {

class ImageList;

class ChecklistLabel : public Control {
  public:
    ChecklistLabel(Component* owner, Control* parent);

    void set_images(ImageList* images);
    void set_lines(const std::vector<std::wstring>& lines);
    std::size_t line_count() const { return lines_.size(); }
    const std::wstring& line_text(std::size_t index) const { return lines_.at(index).text; }
    int line_image(std::size_t index) const { return lines_.at(index).image; }
    const FontStyle& line_style(std::size_t index) const { return lines_.at(index).style; }

    // Sets one line's text (a passing note on a line that has none of its own).
    void set_line_text(std::size_t index, const std::wstring& text);
    // Sets one line's image (-1: none) and font style.
    void set_line(std::size_t index, int image, const FontStyle& style);
    // The same, after every other line went back to no image and the label font's style.
    void set_line_exclusive(std::size_t index, int image, const FontStyle& style);

  protected:
    void paint(HDC dc, const RECT& area) override;

  private:
    struct Line {
        std::wstring text;
        int image = -1;
        FontStyle style;
    };
    std::vector<Line> lines_;
    ImageList* images_ = nullptr;
};

}  // namespace ledg::gui
