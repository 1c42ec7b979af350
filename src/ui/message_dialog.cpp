#include "ui/message_dialog.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/checked.h"
#include "platform/gui/application.h"
#include "platform/gui/button.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/screen.h"
#include "platform/win/handle.h"
#include "ui/U_uzen.h"
#include "ui/message_layout.h"
#include "ui/scaling.h"
#include "ui/text_utils.h"

namespace ledg::ui {

namespace {

// Memo sizes are plain pixels, whatever the screen.
constexpr int kMemoMinRight = 800;
constexpr int kMemoMargin = 50;
constexpr int kMemoHeightAlone = 350;
constexpr int kMemoHeightAfterLabels = 150;

// Layout positions are 16-bit; a sum outside 0 to 65535 raises an error instead of wrapping round
// to a small coordinate.
std::uint16_t add16(int a, int b) { return checked<std::uint16_t>(a + b); }

// Fills the window with the text, the memo and the buttons and sizes it.
void build(TAbl_uzen& form, const std::wstring& icon, const std::vector<std::wstring>& lines,
           const std::vector<std::wstring>& buttons, std::int8_t default_button) {
    const double s = gui::screen_scale();
    const double f = form.fbv;
    auto [x, y, r] = text_start(!icon.empty(), s);

    // The first k lines become labels and all remaining ones share a single memo.
    const std::size_t k = label_count(lines);
    for (std::size_t i = 0; i < k; ++i) {
        auto& label = form.create<gui::Label>(&form);
        label.set_show_accel_char(false);  // an "&" in a message is shown as it is
        label.set_auto_size(true);
        label.set_text(lines[i]);
        label.set_bounds(x, y, label.width(), label.height());
        // The auto-sized label already has its width here, so a label at 50 that is 300 wide moves
        // the right edge to 360.
        r = std::max(r, add16(label.left() + label.width(), 10));
        y = add16(y, label.height() + 2);
    }

    if (k < lines.size()) {
        auto& memo = form.create<gui::Memo>(
            &form, gui::MemoOptions{
                       .read_only = true, .word_wrap = true, .scroll_bars = gui::ScrollBars::Both});
        // No length limit beyond the system's: long reports are what the memo is for.
        ::SendMessageW(memo.handle(), EM_SETLIMITTEXT, 0, 0);
        memo.set_text(memo_text(lines.begin() + static_cast<std::ptrdiff_t>(k), lines.end()));
        // Text wider than 800 widens the memo too; at r = 800 and x = 50 the memo is 750 - 50...
        // wide by the bounds below.
        r = std::max<std::uint16_t>(r, kMemoMinRight);
        const int height = lines.size() == 1 ? kMemoHeightAlone : kMemoHeightAfterLabels;
        memo.set_bounds(x, y, r - kMemoMargin, height);
        y = add16(y, height + 2);
    }

    y = add16(y, 15);

    // Waits until y is known, because the icon's place depends on how far down the text reaches.
    if (!icon.empty()) form.Image1.set_top(icon_top(y, form.Image1.height(), s));

    // Never shown: measures the captions as a button shows them ("&" takes no room).
    auto& measure = form.create<gui::Label>(&form);
    measure.set_visible(false);
    measure.set_show_accel_char(true);
    // The buttons are laid out from the left here to find the width they need; FormShow centres
    // them once the window has its size.
    std::uint16_t b = x;
    gui::Button* last = nullptr;
    for (std::size_t i = 1; i <= buttons.size(); ++i) {
        const std::wstring& caption = buttons[i - 1];
        // Captions "Yes", "" and "No" give Btn1 and Btn3, so an answer still matches its position
        // in the caller's list.
        if (caption.empty()) continue;  // its number stays used up
        auto& button = form.create<gui::Button>(&form);
        button.set_text(caption);
        button.set_name(L"Btn" + std::to_wstring(i));
        // The label takes over the button's font, otherwise the measured width would not be that
        // of the caption on the button.
        measure.set_font(button.font());
        measure.set_text(caption);
        const int width = std::max(measure.width() + 20, min_button_width(f, s));
        const int height = static_cast<int>(std::trunc(button.height() * f));
        button.set_bounds(b, y, width, height);
        button.on_click = [&form, &button] { form.BtnClick(button); };
        // cmp_equal compares signed with unsigned by value, so a negative default matches no
        // button.
        if (std::cmp_equal(i, default_button)) form.set_active_control(&button);
        b = add16(b, button.width() + 10);
        last = &button;
    }

    y = add16(y, last ? last->height() + 10 : 10);
    // The wider of text and button row sets the width, and b already includes a gap of 10 after
    // the last button.
    form.set_client_size(std::max(r, b), y);
}

// Builds the window, shows it and gives its answer; the window is freed on every path.
std::int8_t show(gui::Application& app, const MessageSettings& m) {
    auto& form = app.create<TAbl_uzen>();
    win::ScopeExit free_form([&app, &form] { app.free_component(form); });
    form.set_caption(m.caption);
    form.esc_lehet = m.escape_allowed;
    form.def_btn = m.default_button;
    form.ikon = m.icon;
    form.def_auto_nyom_mp = m.auto_press_seconds;
    form.fbv = scale_form(form, gui::button_face_color());

    build(form, m.icon, m.lines, m.buttons, m.default_button);
    form.show_modal();
    return form.gvissza;
}

}  // namespace

std::int8_t message_dialog(const MessageSettings& m) {
    gui::Application* app = gui::Application::current();
    if (!app) throw std::logic_error("message_dialog needs the application object");
    // Button numbers are the 8-bit result: a 128th button could never be answered.
    checked<std::int8_t>(m.buttons.size());
    const auto numbered = [&m](int answer) {
        return answer >= 1 && std::cmp_less_equal(answer, m.buttons.size());
    };
    std::wstring text;
    for (const auto& line : m.lines) text += (text.empty() ? L"" : L"\r") + line;
    return static_cast<std::int8_t>(gui::ask_operator(
        text, numbered(m.default_button) ? m.default_button : 0, [&] { return show(*app, m); },
        [&](int answer) {
            return numbered(answer) ? remove_chars(m.buttons[answer - 1], L"&") : L"-";
        }));
}

void show_info(const std::wstring& text) {
    message_dialog({.caption = L"Üzenet",
                    .icon = L"info",
                    .lines = {text},
                    .buttons = {L"&OK"},
                    .default_button = 1});
}

}  // namespace ledg::ui
