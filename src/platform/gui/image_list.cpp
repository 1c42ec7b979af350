#include "platform/gui/image_list.h"

#include <commctrl.h>

#include "platform/gui/bitmap.h"
#include "platform/win/win32_error.h"

namespace ledg::gui {

namespace {

// A null bitmap, such as the mask of a colour-masked image, gives an empty copy. The copy lets the
// caller free its own bitmap while the image waits.
win::UniqueHbitmap copy_bitmap(HBITMAP bitmap) {
    if (!bitmap) return {};
    win::UniqueHbitmap copy(
        static_cast<HBITMAP>(::CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!copy) win::throw_last_error(L"CopyImage");
    return copy;
}

}  // namespace

ImageList::ImageList(Component* owner, int width, int height)
    : Component(owner), width_(width), height_(height) {}

HIMAGELIST ImageList::handle() const {
    if (list_) return list_.get();
    win::UniqueImageList list(::ImageList_Create(width_, height_, ILC_COLOR24 | ILC_MASK, 4, 4));
    if (!list) win::throw_last_error(L"ImageList_Create");
    if (background_ != CLR_NONE) ::ImageList_SetBkColor(list.get(), background_);
    // Must be set before the replay: append() queues whenever list_ is empty.
    list_ = std::move(list);
    std::vector<Waiting> waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& w : waiting) append(w.image.get(), w.mask.get(), w.masked, w.mask_color);
    return list_.get();
}

// Counting does not create the list.
int ImageList::count() const {
    return list_ ? ::ImageList_GetImageCount(list_.get()) : static_cast<int>(waiting_.size());
}

void ImageList::set_size(int width, int height) {
    width_ = width;
    height_ = height;
    // Drops queued images, as ImageList_SetIconSize drops those of a list already made.
    waiting_.clear();
    if (list_) ::ImageList_SetIconSize(list_.get(), width, height);
}

void ImageList::set_background_color(COLORREF color) {
    background_ = color;
    if (list_) ::ImageList_SetBkColor(list_.get(), color);
}

int ImageList::append(HBITMAP image, HBITMAP mask, bool masked, COLORREF mask_color) const {
    if (!list_) {
        waiting_.push_back({copy_bitmap(image), copy_bitmap(mask), masked, mask_color});
        return static_cast<int>(waiting_.size()) - 1;
    }
    if (!masked) {
        const int i = ::ImageList_Add(list_.get(), image, mask);
        if (i < 0) win::throw_last_error(L"ImageList_Add");
        return i;
    }
    const int i = ::ImageList_AddMasked(list_.get(), image, mask_color);
    if (i < 0) win::throw_last_error(L"ImageList_AddMasked");
    return i;
}

int ImageList::add_masked(HBITMAP image, COLORREF mask_color) {
    return append(image, nullptr, true, mask_color);
}

int ImageList::add(HBITMAP image, HBITMAP mask) { return append(image, mask, false, CLR_NONE); }

win::UniqueHbitmap ImageList::get_bitmap(int index) const {
    COLORREF background = background_color();
    if (background == CLR_NONE) background = ::GetSysColor(COLOR_WINDOW);
    win::UniqueHbitmap bitmap = solid_bitmap(width(), height(), background);
    win::WindowDc screen(nullptr);
    win::UniqueMemDc dc(::CreateCompatibleDC(screen.get()));
    if (!dc) win::throw_last_error(L"CreateCompatibleDC");
    {
        win::SelectObject sel(dc.get(), bitmap.get());
        draw(dc.get(), 0, 0, index);
    }
    return bitmap;
}

void ImageList::draw(HDC dc, int x, int y, int index) const {
    // The range check comes first, so a wrong index draws nothing and does not create the list.
    if (index >= 0 && index < count()) ::ImageList_Draw(handle(), index, dc, x, y, ILD_TRANSPARENT);
}

}  // namespace ledg::gui
