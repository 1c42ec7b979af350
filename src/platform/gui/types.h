// Small value types of the toolkit: fonts, alignment, anchors, cursors, shortcuts.
#pragma once

#include <windows.h>

#include <string>

namespace ledg::gui {

struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontStyle&) const = default;
};

// A font as the design gives it: height in pixels (negative: character height, as LOGFONT).
struct Font {
    std::wstring name = L"Arial";
    int height = -12;
    FontStyle style;
    COLORREF color = RGB(0, 0, 0);
    bool operator==(const Font&) const = default;
};

enum class Align { None, Top, Client };

struct Anchors {
    bool left = true;
    bool top = true;
    bool right = false;
    bool bottom = false;
};

enum class Cursor { Default, HourGlass };

// A key with its modifiers, as menu shortcuts carry it.
using ShortCut = unsigned;
constexpr ShortCut kShift = 0x2000;
constexpr ShortCut kCtrl = 0x4000;
constexpr ShortCut kAlt = 0x8000;
constexpr ShortCut shortcut(unsigned vk, ShortCut modifiers = 0) { return vk | modifiers; }
// "F10", "Esc", "Alt+F4": the text shown beside a menu entry.
std::wstring shortcut_text(ShortCut sc);

// The standard dialog results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// The system's button face colour.
inline COLORREF button_face_color() { return ::GetSysColor(COLOR_BTNFACE); }

}  // namespace ledg::gui
