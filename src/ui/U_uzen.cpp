/*
 * Runs the message window from its creation to the answer left in gvissza. The constructor builds
 * the fixed parts and resets the result; the caller then sets the public fields and adds the
 * buttons before showing the window, because FormShow reads both. A button, the shortcut menu or
 * the countdown stores a number in gvissza and closes the window. FormCloseQuery has the last word
 * and refuses to close while an answer is required and gvissza is still 0.
 */
#include "ui/U_uzen.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/checked.h"
#include "platform/gui/button.h"
#include "platform/gui/dialogs.h"
#include "platform/win/win32_error.h"
#include "resources/resource_ids.h"
#include "ui/text_utils.h"

namespace ledg::ui {

namespace {

constexpr COLORREF kFuchsia = RGB(255, 0, 255);

// The icon kinds in the order of the image list.
constexpr const wchar_t* kIconKinds[] = {L"stop", L"figy", L"info", L"kerd"};
// Must stay in step with kIconKinds: FormShow uses the position of the kind as the index of the
// picture.
constexpr int kIconResources[] = {IDB_MSG_STOP, IDB_MSG_FIGY, IDB_MSG_INFO, IDB_MSG_KERD};

}  // namespace

// A name shorter than three characters compares as different and raises nothing.
bool is_button_name(const std::wstring& name) { return name.compare(0, 3, L"Btn") == 0; }

std::int8_t button_number(const std::wstring& name) {
    const std::wstring digits = name.size() > 3 ? name.substr(3, 100) : std::wstring();
    std::size_t i = 0;
    // A sign is accepted, so "Btn-5" gives -5; a sign with no digits after it is refused like a
    // missing number.
    const bool negative = !digits.empty() && digits[0] == L'-';
    if (!digits.empty() && (digits[0] == L'-' || digits[0] == L'+')) ++i;
    if (i == digits.size())
        throw std::invalid_argument(win::to_utf8(L"'" + name + L"' is not a numbered button"));
    long long value = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < L'0' || digits[i] > L'9')
            throw std::invalid_argument(win::to_utf8(L"'" + name + L"' is not a numbered button"));
        value = value * 10 + (digits[i] - L'0');
        // Stopping here keeps value from overflowing on a long row of digits. Smaller numbers that
        // still do not fit, such as 128, are caught by the checked conversion below.
        if (value > 1000) throw RangeError();  // far beyond any button number
    }
    return checked<std::int8_t>(negative ? -value : value);
}

TAbl_uzen::TAbl_uzen(gui::Component* owner)
    : gui::Form(owner),
      Image1(create<gui::Image>(this)),
      LblIdo(create<gui::Label>(this)),
      PopupMenu1(create<gui::PopupMenu>()),
      OK1(PopupMenu1.add(L"OK1", L"OK", gui::shortcut(VK_F10))),
      Kilps1(PopupMenu1.add(L"Kilps1", L"Kilépés", gui::shortcut(VK_ESCAPE))),
      Kilps2(PopupMenu1.add(L"Kilps2", L"Kilépés", gui::shortcut(VK_F4, gui::kAlt))),
      ImageList1(create<gui::ImageList>(34, 34)),
      Timer1(create<gui::Timer>(1000u)) {
    set_name(L"Abl_uzen");
    set_caption(L"Abl_uzen");
    set_color(gui::button_face_color());
    gui::Font window_font;
    window_font.name = L"Arial";
    window_font.height = -11;
    window_font.color = ::GetSysColor(COLOR_WINDOWTEXT);
    set_font(window_font);
    set_client_size(271, 254);
    set_position(gui::FormPosition::ScreenCenter);
    set_popup_menu(&PopupMenu1);

    Image1.set_name(L"Image1");
    Image1.set_font(window_font);
    Image1.set_bounds(2, 0, 37, 37);
    Image1.set_transparent(true);

    LblIdo.set_name(L"LblIdo");
    LblIdo.set_font(window_font);
    LblIdo.set_auto_size(false);
    LblIdo.set_text(L"LblIdo");
    LblIdo.set_alignment(gui::TextAlign::Right);
    LblIdo.set_bounds(237, 0, 34, 14);
    // The countdown stays in the top-right corner whatever width the message gives the window.
    LblIdo.set_anchors({.left = false, .top = true, .right = true, .bottom = false});
    LblIdo.set_visible(false);

    PopupMenu1.set_name(L"PopupMenu1");
    OK1.on_click = [this] { OK1Click(); };
    Kilps1.on_click = [this] { Kilps1Click(); };
    Kilps2.on_click = [this] { Kilps1Click(); };

    ImageList1.set_name(L"ImageList1");
    ImageList1.set_background_color(kFuchsia);
    // Bitmaps are added in array order, which gives each its index in the list; fuchsia pixels
    // become the transparent part.
    for (int id : kIconResources) ImageList1.add_masked(gui::load_bitmap(id).get(), kFuchsia);

    Timer1.set_name(L"Timer1");
    Timer1.set_enabled(false);
    Timer1.set_interval(1000);
    Timer1.on_timer = [this] { Timer1Timer(); };

    on_show = [this] { FormShow(); };
    on_close_query = [this](bool& can_close) { FormCloseQuery(can_close); };
    // Runs last and sets defaults for the closing rule, the result and the countdown, so a
    // caller's own values have to be assigned after construction.
    FormCreate();
}

void TAbl_uzen::FormCreate() {
    esc_lehet = true;
    gvissza = 0;
    def_auto_nyom_mp = 0;
}

void TAbl_uzen::FormShow() {
    // Without a default button no button may look chosen: the window keeps the focus.
    if (def_btn == 0) {
        set_active_control(nullptr);
        ::SetFocus(handle());
    }

    // An empty or unknown kind matches none of the four and leaves the image without a picture.
    for (int i = 0; i < 4; ++i) {
        if (ikon == kIconKinds[i]) {
            Image1.set_picture(ImageList1.get_bitmap(i));
            break;
        }
    }

    ButtonCount = 0;
    // Starts at -10 because each button adds its width and a gap of 10, one gap more than the row
    // has. Two buttons of 75 make 160.
    int row_width = -10;
    std::vector<gui::Button*> row;
    for (std::size_t i = 0; i < component_count(); ++i) {
        auto* button = dynamic_cast<gui::Button*>(&component(i));
        if (!button || !is_button_name(button->name())) continue;
        row_width += button->width() + 10;
        ++ButtonCount;
        row.push_back(button);
    }
    // Centres the row: in a client width of 271, a row of 160 starts at trunc(135.5 - 80) = 55,
    // and a second button after one of 75 stands at 140.
    int left = static_cast<int>(std::trunc(client_width() / 2.0 - row_width / 2.0));
    for (gui::Button* button : row) {
        button->set_left(left);
        left += button->width() + 10;
    }

    // Zero seconds means no countdown: the label stays hidden and the timer off.
    if (def_auto_nyom_mp != 0) {
        LblIdo.set_text(std::to_wstring(def_auto_nyom_mp));
        LblIdo.set_visible(true);
        Timer1.set_enabled(true);
    }
}

void TAbl_uzen::BtnClick(gui::Component& sender) {
    // The number has to be stored before close, as FormCloseQuery looks at it to decide.
    gvissza = button_number(sender.name());
    close();
}

void TAbl_uzen::OK1Click() {
    // Every button reading OK is pressed in turn: the last one's number stands.
    for (std::size_t i = 0; i < component_count(); ++i) {
        gui::Component& c = component(i);
        if (!is_button_name(c.name())) continue;
        auto* control = dynamic_cast<gui::Control*>(&c);
        if (!control) continue;
        // Upper-casing and dropping the "&" makes "&Ok" count as OK.
        if (remove_chars(upper_case_hungarian(control->text()), L"&") == L"OK") {
            gvissza = button_number(c.name());
            close();
        }
    }
}

void TAbl_uzen::Kilps1Click() {
    // When leaving without a choice is not allowed the key does nothing, not even the reminder of
    // FormCloseQuery.
    if (!esc_lehet) return;
    gvissza = 0;
    close();
}

void TAbl_uzen::FormCloseQuery(bool& can_close) {
    // A non-zero result counts as an answer even where escaping is forbidden.
    if (esc_lehet || gvissza != 0) {
        can_close = true;
        return;
    }
    // The reminder to choose appears just when there are buttons to choose from.
    if (ButtonCount > 0) gui::message_box(L"Kérem válasszon !", L"Üzenet", MB_OK);
    can_close = false;
}

void TAbl_uzen::Timer1Timer() {
    // The count is above zero here, since FormShow starts the timer for a non-zero count and the
    // tick that reaches zero stops it. From 2 the label goes to 1, then 0.
    def_auto_nyom_mp = checked<std::uint16_t>(def_auto_nyom_mp - 1);
    LblIdo.set_text(std::to_wstring(def_auto_nyom_mp));
    if (def_auto_nyom_mp == 0) {
        // The timer stops before the window closes: one more tick would compute -1, which the
        // unsigned count cannot hold.
        Timer1.set_enabled(false);
        gvissza = def_btn;
        close();
    }
}

}  // namespace ledg::ui
