#include "platform/gui/bitmap.h"

#include <string>

#include "platform/win/win32_error.h"

namespace ledg::gui {

win::UniqueHbitmap load_bitmap(int resource_id) {
    win::UniqueHbitmap b(static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource_id), IMAGE_BITMAP, 0, 0,
                     LR_CREATEDIBSECTION)));
    if (!b) win::throw_last_error(L"LoadImage bitmap " + std::to_wstring(resource_id));
    return b;
}

SIZE bitmap_size(HBITMAP bitmap) {
    BITMAP bm{};
    ::GetObjectW(bitmap, sizeof bm, &bm);
    return {bm.bmWidth, bm.bmHeight};
}

win::UniqueHbitmap solid_bitmap(int width, int height, COLORREF color) {
    win::WindowDc screen(nullptr);
    win::UniqueHbitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
    if (!bitmap) win::throw_last_error(L"CreateCompatibleBitmap");
    win::UniqueMemDc dc(::CreateCompatibleDC(screen.get()));
    if (!dc) win::throw_last_error(L"CreateCompatibleDC");
    win::SelectObject sel(dc.get(), bitmap.get());
    win::UniqueHbrush brush(::CreateSolidBrush(color));
    RECT r{0, 0, width, height};
    ::FillRect(dc.get(), &r, brush.get());
    return bitmap;
}

}  // namespace ledg::gui
