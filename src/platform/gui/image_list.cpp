#include "platform/gui/image_list.h"

#include <commctrl.h>

#include "platform/win/win32_error.h"

namespace ledg::gui {

namespace {

win::UniqueImageList make_list(int width, int height) {
    win::UniqueImageList l(::ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 4, 4));
    if (!l) win::throw_last_error(L"ImageList_Create");
    return l;
}

}  // namespace

ImageList::ImageList(Component* owner, int width, int height)
    : Component(owner), list_(make_list(width, height)) {}

int ImageList::width() const {
    int w = 0, h = 0;
    ::ImageList_GetIconSize(list_.get(), &w, &h);
    return w;
}

int ImageList::height() const {
    int w = 0, h = 0;
    ::ImageList_GetIconSize(list_.get(), &w, &h);
    return h;
}

int ImageList::count() const { return ::ImageList_GetImageCount(list_.get()); }

void ImageList::set_size(int width, int height) {
    ::ImageList_SetIconSize(list_.get(), width, height);
}

COLORREF ImageList::background_color() const { return ::ImageList_GetBkColor(list_.get()); }

void ImageList::set_background_color(COLORREF color) { ::ImageList_SetBkColor(list_.get(), color); }

int ImageList::add_masked(HBITMAP image, COLORREF mask_color) {
    const int i = ::ImageList_AddMasked(list_.get(), image, mask_color);
    if (i < 0) win::throw_last_error(L"ImageList_AddMasked");
    return i;
}

int ImageList::add(HBITMAP image, HBITMAP mask) {
    const int i = ::ImageList_Add(list_.get(), image, mask);
    if (i < 0) win::throw_last_error(L"ImageList_Add");
    return i;
}

win::UniqueHbitmap ImageList::get_bitmap(int index) const {
    const int w = width(), h = height();
    win::WindowDc screen(nullptr);
    win::UniqueHbitmap bitmap(::CreateCompatibleBitmap(screen.get(), w, h));
    if (!bitmap) win::throw_last_error(L"CreateCompatibleBitmap");
    win::UniqueMemDc dc(::CreateCompatibleDC(screen.get()));
    if (!dc) win::throw_last_error(L"CreateCompatibleDC");
    {
        win::SelectObject sel(dc.get(), bitmap.get());
        COLORREF bk = background_color();
        if (bk == CLR_NONE) bk = ::GetSysColor(COLOR_WINDOW);
        win::UniqueHbrush brush(::CreateSolidBrush(bk));
        RECT r{0, 0, w, h};
        ::FillRect(dc.get(), &r, brush.get());
        draw(dc.get(), 0, 0, index);
    }
    return bitmap;
}

void ImageList::draw(HDC dc, int x, int y, int index) const {
    if (index >= 0 && index < count())
        ::ImageList_Draw(list_.get(), index, dc, x, y, ILD_TRANSPARENT);
}

}  // namespace ledg::gui
