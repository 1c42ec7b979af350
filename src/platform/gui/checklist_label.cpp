/*
 * Keeps a list of lines and draws them from top to bottom in one pass. The setters change only
 * this list and invalidate the window; row heights are worked out anew at each paint, so no layout
 * has to be kept in step. The image list is a plain pointer that is not owned and must stay valid
 * while it is set.
 */
#include "platform/gui/checklist_label.h"

#include <algorithm>

#include "platform/gui/image_list.h"

namespace ledg::gui {

ChecklistLabel::ChecklistLabel(Component* owner, Control* parent) : Control(owner, parent) {
    create_window(control_class(), 0, 0);
}

void ChecklistLabel::set_images(ImageList* images) {
    images_ = images;
    invalidate();
}

void ChecklistLabel::set_lines(const std::vector<std::wstring>& lines) {
    lines_.clear();
    // Lines start with no image and a copy of the label's present style, which a later change of
    // the label's font does not update.
    for (const auto& t : lines) lines_.push_back({t, -1, font().style});
    invalidate();
}

void ChecklistLabel::set_line_text(std::size_t index, const std::wstring& text) {
    lines_.at(index).text = text;
    invalidate();
}

void ChecklistLabel::set_line(std::size_t index, int image, const FontStyle& style) {
    Line& line = lines_.at(index);
    line.image = image;
    line.style = style;
    invalidate();
}

void ChecklistLabel::set_line_exclusive(std::size_t index, int image, const FontStyle& style) {
    lines_.at(index);  // an index out of range changes nothing
    for (Line& line : lines_) {
        line.image = -1;
        line.style = font().style;
    }
    set_line(index, image, style);
}

void ChecklistLabel::paint(HDC dc, const RECT&) {
    RECT client;
    ::GetClientRect(handle(), &client);
    fill_background(dc, client);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, font().color);
    const int image_w = images_ ? images_->width() : 0;
    const int image_h = images_ ? images_->height() : 0;
    int y = 4;
    for (const Line& line : lines_) {
        Font f = font();
        f.style = line.style;
        const auto hfont = make_font(f);
        win::SelectObject sel(dc, hfont.get());
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        // The taller of text and image sets the row: text 13 and image 16 give 16 + 6 = 22, with
        // the image 3 pixels below the row's top.
        const int row = std::max<int>(tm.tmHeight, image_h) + 6;
        if (images_) images_->draw(dc, 4, y + (row - image_h) / 2, line.image);
        RECT tr{4 + image_w + 6, y, client.right, y + row};
        ::DrawTextW(dc, line.text.c_str(), static_cast<int>(line.text.size()), &tr,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        y += row;
    }
}

}  // namespace ledg::gui
