// The program's messages: the message window built at run time for a text, a row of
// numbered buttons and an icon; show_info is the plain information message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ledg::ui {

// Shows the message modally; the number of the chosen button, 0 when closed without one.
std::int8_t message_dialog(const std::wstring& caption, const std::wstring& icon,
                           const std::vector<std::wstring>& lines,
                           const std::vector<std::wstring>& buttons, std::int8_t default_button,
                           bool escape_allowed, std::uint16_t auto_press_seconds);

// The information message: caption "Üzenet", information icon, one "&OK" button.
void show_info(const std::wstring& text);

}  // namespace ledg::ui
