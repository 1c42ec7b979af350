// Popup menus: entries with caption, shortcut, check mark, visibility and a click event,
// an event when the menu opens; shortcuts answer key presses routed by the application.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/component.h"
#include "platform/gui/types.h"

namespace ledg::gui {

class MenuItem : public Component {
  public:
    explicit MenuItem(Component* owner) : Component(owner) {}

    std::wstring caption;  // "-" makes a separator
    ShortCut shortcut = 0;
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    std::function<void()> on_click;

    bool separator() const { return caption == L"-"; }
    void click() {
        if (on_click) on_click();
    }
};

class PopupMenu : public Component {
  public:
    explicit PopupMenu(Component* owner) : Component(owner) {}

    MenuItem& add(const std::wstring& name, const std::wstring& caption, ShortCut sc = 0);
    // Items in order.
    std::size_t item_count() const { return component_count(); }
    MenuItem& item(std::size_t index) const { return static_cast<MenuItem&>(component(index)); }

    // Raises on_popup, shows the menu at a screen position and runs the chosen entry.
    void popup(int x, int y, HWND owner);
    // Runs the click of the visible, enabled entry with this shortcut; false when there is none
    // (the key then goes on to the control).
    bool run_shortcut(ShortCut sc);

    // False: a right click (or the menu key) opens nothing; the shortcuts still answer.
    bool auto_popup = true;
    std::function<void()> on_popup;
};

}  // namespace ledg::gui
