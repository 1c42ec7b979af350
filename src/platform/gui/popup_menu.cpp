#include "platform/gui/popup_menu.h"

#include "platform/win/handle.h"
#include "platform/win/win32_error.h"

namespace ledg::gui {

MenuItem& PopupMenu::add(const std::wstring& name, const std::wstring& caption, ShortCut sc) {
    MenuItem& item = create<MenuItem>();
    item.set_name(name);
    item.caption = caption;
    item.shortcut = sc;
    return item;
}

void PopupMenu::popup(int x, int y, HWND owner) {
    // The handler runs before the items are read, so its changes to them show in this opening.
    if (on_popup) on_popup();
    win::UniqueHmenu menu(::CreatePopupMenu());
    if (!menu) win::throw_last_error(L"CreatePopupMenu");
    for (std::size_t i = 0; i < item_count(); ++i) {
        const MenuItem& it = item(i);
        if (!it.visible) continue;
        if (it.separator()) {
            ::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
            continue;
        }
        std::wstring text = it.caption;
        if (it.shortcut) text += L"\t" + shortcut_text(it.shortcut);
        UINT flags = MF_STRING;
        if (it.checked) flags |= MF_CHECKED;
        if (!it.enabled) flags |= MF_GRAYED;
        ::AppendMenuW(menu.get(), flags, i + 1, text.c_str());
    }
    // TPM_RETURNCMD returns the chosen id, or 0 for no choice, so ids are the item index plus one.
    // Skipped items still use up their number: with item 0 hidden, item 1 keeps id 2.
    const int chosen =
        ::TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
    if (chosen > 0 && static_cast<std::size_t>(chosen) <= item_count()) item(chosen - 1).click();
}

bool PopupMenu::run_shortcut(ShortCut sc) {
    for (std::size_t i = 0; i < item_count(); ++i) {
        MenuItem& it = item(i);
        if (it.shortcut == sc && it.visible && it.enabled && !it.separator()) {
            it.click();
            return true;
        }
    }
    return false;
}

}  // namespace ledg::gui
