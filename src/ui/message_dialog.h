// The program's messages: the message window built at run time for a text, a row of
// numbered buttons and an icon; show_info is the plain information message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ledg::ui {

// A message and how it may be answered. A call names what it asks for
// (message_dialog({.caption = L"Üzenet", .icon = L"info", ...})); what it leaves out is the
// message window's own default: no icon, no default button, closable without a choice, no
// countdown.
struct MessageSettings {
    std::wstring caption{};
    // "stop", "figy", "info" or "kerd"; empty: no icon and no room for one.
    std::wstring icon{};
    // A label each (its carriage returns break its lines); a memo holds those beyond twenty,
    // and a single text of more than twenty lines whole.
    std::vector<std::wstring> lines{};
    // The captions in order, "&" before the accelerator; an empty one makes no button but uses
    // up its number.
    std::vector<std::wstring> buttons{};
    // The number of the button focused when the window opens and pressed by the countdown;
    // 0: none.
    std::int8_t default_button = 0;
    // Esc, Alt+F4 and the title bar's close button may close the window without a choice.
    bool escape_allowed = true;
    // Seconds after which the default button is pressed by itself; 0: never.
    std::uint16_t auto_press_seconds = 0;
};

// Shows the message modally; the number of the chosen button, 0 when closed without one.
// Unattended, the default button answers at once (gui::ask_operator).
std::int8_t message_dialog(const MessageSettings& message);

// The information message: caption "Üzenet", information icon, one "&OK" button.
void show_info(const std::wstring& text);

}  // namespace ledg::ui
