// Image lists: images of one size with masks, drawn transparently. The list of the common
// controls is made at its first use (drawing, or asking for its handle); until then its size,
// colour and images wait here, so that a window that owns an image list does not load the
// common controls before it is on screen.
#pragma once

#include <vector>

#include "platform/gui/component.h"
#include "platform/win/handle.h"

namespace ledg::gui {

class ImageList : public Component {
  public:
    ImageList(Component* owner, int width, int height);

    // The list of the common controls, made now if it is not made yet.
    HIMAGELIST handle() const;
    int width() const { return width_; }
    int height() const { return height_; }
    int count() const;
    // A new size empties the list.
    void set_size(int width, int height);
    COLORREF background_color() const { return background_; }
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
    // An image added before the list was made: copies of the caller's bitmaps.
    struct Waiting {
        win::UniqueHbitmap image;
        win::UniqueHbitmap mask;
        bool masked;  // by mask_color instead of a mask bitmap
        COLORREF mask_color;
    };
    int append(HBITMAP image, HBITMAP mask, bool masked, COLORREF mask_color) const;

    int width_;
    int height_;
    COLORREF background_ = CLR_NONE;
    mutable std::vector<Waiting> waiting_;
    mutable win::UniqueImageList list_;
};

}  // namespace ledg::gui
