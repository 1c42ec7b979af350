// Image lists: images of one size with masks, drawn transparently.
#pragma once

#include "platform/gui/component.h"
#include "platform/win/handle.h"

namespace ledg::gui {

class ImageList : public Component {
  public:
    ImageList(Component* owner, int width, int height);

    HIMAGELIST handle() const { return list_.get(); }
    int width() const;
    int height() const;
    int count() const;
    // A new size empties the list.
    void set_size(int width, int height);
    COLORREF background_color() const;
    void set_background_color(COLORREF color);
    // Appends an image; pixels of the mask colour become transparent. Returns its index.
    int add_masked(HBITMAP image, COLORREF mask_color);
    // Appends an image with its own mask bitmap.
    int add(HBITMAP image, HBITMAP mask);
    // Image index as a bitmap of the list's size: the image drawn transparently on the
    // list's background colour.
    win::UniqueHbitmap get_bitmap(int index) const;
    // Draws image index at x, y (nothing for a negative index).
    void draw(HDC dc, int x, int y, int index) const;

  private:
    win::UniqueImageList list_;
};

}  // namespace ledg::gui
