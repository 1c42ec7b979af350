#include "ui/message_dialog.h"

#include <windows.h>

#include <stdexcept>

namespace ledg::ui {

// Until the message window exists, messages use the system's message box.
std::int8_t message_dialog(const std::wstring& caption, const std::wstring&,
                           const std::vector<std::wstring>& lines,
                           const std::vector<std::wstring>&, std::int8_t, bool, std::uint16_t) {
    std::wstring text;
    for (const auto& l : lines) text += (text.empty() ? L"" : L"\r") + l;
    ::MessageBoxW(::GetActiveWindow(), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    return 1;
}

void show_info(const std::wstring& text) {
    message_dialog(L"Üzenet", L"info", {text}, {L"&OK"}, 1, true, 0);
}

}  // namespace ledg::ui
