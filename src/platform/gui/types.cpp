/*
 * Formats a shortcut as its modifiers, in the order Ctrl, Shift, Alt, followed by the key in the
 * low eight bits.
 */
#include "platform/gui/types.h"

namespace ledg::gui {

std::wstring shortcut_text(ShortCut sc) {
    std::wstring text;
    if (sc & kCtrl) text += L"Ctrl+";
    if (sc & kShift) text += L"Shift+";
    if (sc & kAlt) text += L"Alt+";
    const unsigned vk = sc & 0xFFu;
    // For 0x4074 the key is 0x74, four above VK_F1, which gives "Ctrl+F5".
    if (vk >= VK_F1 && vk <= VK_F24) return text + L"F" + std::to_wstring(vk - VK_F1 + 1);
    switch (vk) {
        case VK_ESCAPE:
            return text + L"Esc";
        case VK_RETURN:
            return text + L"Enter";
        case VK_DELETE:
            return text + L"Del";
        case VK_INSERT:
            return text + L"Ins";
        default:
            break;
    }
    // The virtual key codes of digits and capital letters equal their character codes.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return text + wchar_t(vk);
    return text;
}

}  // namespace ledg::gui
