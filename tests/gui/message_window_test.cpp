// The message window's own rules on real windows: the button row, the icons, F10, Esc,
// Alt+F4, the title-bar close and the countdown, with keys and clicks from the system.
#include <chrono>

#include "message_driver.h"
#include "platform/win/win32_error.h"
#include "platform/gui/screen.h"
#include "ui/message_dialog.h"

namespace ledg::test {
namespace {

using namespace std::chrono_literals;
using ui::TAbl_uzen;

class MessageWindow : public GuiTest {};

TEST_F(MessageWindow, CentresTheNumberedButtonsOnly) {
    auto& form = app().create<TAbl_uzen>();
    const int widths[] = {75, 90, 75};
    for (int i = 0; i < 3; ++i) {
        auto& b = form.create<gui::Button>(&form);
        b.set_name(L"Btn" + std::to_wstring(i + 1));
        b.set_text(L"Gomb");
        b.set_bounds(0, 50, widths[i], 25);
        b.on_click = [&form, &b] { form.BtnClick(b); };
    }
    // Neither a button of another name nor a label named like a button is part of the row.
    auto& other = form.create<gui::Button>(&form);
    other.set_name(L"Egyeb");
    other.set_bounds(3, 3, 20, 20);
    form.create<gui::Label>(&form).set_name(L"Btn9");
    form.set_client_size(400, 100);

    Driver d(app());
    d.then(when_message_open([&other](TAbl_uzen& f) {
        // The widths add up to 75 + 90 + 75 = 240, and two gaps of 10 bring the row to 260. In a
        // client width of 400 it starts at (400 - 260) / 2 = 70; the next buttons follow at 70 +
        // 75 + 10 = 155 and 155 + 90 + 10 = 255.
        EXPECT_EQ(message_button(f, 1)->left(), 70);
        EXPECT_EQ(message_button(f, 2)->left(), 155);
        EXPECT_EQ(message_button(f, 3)->left(), 255);
        EXPECT_EQ(other.left(), 3);
        click(message_button(f, 2)->handle());
    }));
    form.show_modal();
    EXPECT_EQ(form.gvissza, 2);
    EXPECT_TRUE(d.finished());
    app().free_component(form);
}

// The picture's pixels, for comparing two bitmaps.
std::vector<std::uint32_t> pixels(HBITMAP bitmap) {
    const SIZE s = gui::bitmap_size(bitmap);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = s.cx;
    // A negative height asks for rows from the top down, so the first element is the top left
    // pixel. At 32 bits a pixel the rows need no padding, and cx * cy elements hold the picture.
    bi.bmiHeader.biHeight = -s.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(s.cx * s.cy));
    win::WindowDc dc(nullptr);
    ::GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(s.cy), px.data(), &bi, DIB_RGB_COLORS);
    return px;
}

// Calls FormShow() directly, so no window loop and no driver are needed. Each name gets a fresh
// form, so a picture from the case before cannot be taken for this one's. "Info" expects no
// picture because letter case counts.
TEST_F(MessageWindow, PicksTheIconByItsExactName) {
    const struct {
        const wchar_t* ikon;
        int index;
    } cases[] = {{L"stop", 0},  {L"figy", 1}, {L"info", 2}, {L"kerd", 3},
                 {L"Info", -1}, {L"", -1},    {L"hiba", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(win::to_utf8(c.ikon));
        auto& form = app().create<TAbl_uzen>();
        form.ikon = c.ikon;
        form.FormShow();
        if (c.index < 0) {
            EXPECT_EQ(form.Image1.picture(), nullptr);
        } else {
            ASSERT_NE(form.Image1.picture(), nullptr);
            const SIZE s = gui::bitmap_size(form.Image1.picture());
            EXPECT_EQ(s.cx, form.ImageList1.width());
            EXPECT_EQ(s.cy, form.ImageList1.height());
            auto expected = form.ImageList1.get_bitmap(c.index);
            EXPECT_EQ(pixels(form.Image1.picture()), pixels(expected.get()));
            // The background left out when the picture is drawn is the list's fuchsia.
            EXPECT_EQ(pixels(form.Image1.picture()).front() & 0xFFFFFFu, 0xFF00FFu);
        }
        app().free_component(form);
    }
    // The four pictures differ from each other.
    auto& form = app().create<TAbl_uzen>();
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(pixels(form.ImageList1.get_bitmap(i).get()),
                      pixels(form.ImageList1.get_bitmap(j).get()));
    app().free_component(form);
}

TEST_F(MessageWindow, F10PressesTheButtonThatReadsOk) {
    const struct {
        std::vector<std::wstring> buttons;
        int result;  // 0: F10 does nothing
    } cases[] = {
        {{L"&OK"}, 1},
        {{L"O&k"}, 1},
        {{L"ok"}, 1},
        {{L"Mégse", L"&Ok"}, 2},
        {{L"OK", L"Mégse", L"o&K"}, 3},  // the last one reading OK
        {{L"Igen", L"Nem"}, 0},
        {{L"&Rendben"}, 0},
        {{L"ÓK"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.buttons.front()));
        Driver d(app());
        d.then(when_message_open([](TAbl_uzen&) { press_key(VK_F10); }));
        if (c.result == 0) {
            d.wait(300ms).then([] {
                EXPECT_NE(open_message(), nullptr) << "F10 closed the window";
                press_key(VK_ESCAPE);
                return true;
            });
        }
        const auto result = ui::message_dialog(
            {.caption = L"Kérdés", .icon = L"kerd", .lines = {L"Mehet?"}, .buttons = c.buttons});
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(d.finished());
    }
}

enum class CloseBy { Esc, AltF4, TitleBar };

TEST_F(MessageWindow, ClosesWithoutAChoiceOnlyWhenAllowed) {
    const struct {
        CloseBy how;
        bool allowed;
    } cases[] = {{CloseBy::Esc, true},  {CloseBy::AltF4, true},  {CloseBy::TitleBar, true},
                 {CloseBy::Esc, false}, {CloseBy::AltF4, false}, {CloseBy::TitleBar, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "how " << static_cast<int>(c.how) << " allowed " << c.allowed);
        Driver d(app());
        d.then(when_message_open([&](TAbl_uzen& f) {
            switch (c.how) {
                case CloseBy::Esc:
                    press_key(VK_ESCAPE);
                    break;
                case CloseBy::AltF4:
                    set_alt_down(true);
                    press_key(VK_F4);
                    break;
                case CloseBy::TitleBar:
                    click_title_close(f.handle());
                    break;
            }
        }));
        if (!c.allowed) {
            if (c.how == CloseBy::TitleBar) {
                d.then(when_message_box(L"Üzenet", [](HWND box, const std::wstring& text) {
                    EXPECT_EQ(text, L"Kérem válasszon !");
                    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                }));
            }
            d.wait(300ms).then([] {
                // Esc and Alt+F4 say nothing; the window waits for a choice.
                EXPECT_EQ(open_message_box(L"Üzenet"), nullptr);
                TAbl_uzen* f = open_message();
                EXPECT_NE(f, nullptr);
                if (f) click(message_button(*f, 1)->handle());
                return true;
            });
        }
        const auto result = ui::message_dialog({.caption = L"Kérdés",
                                                .lines = {L"Biztos?"},
                                                .buttons = {L"&OK"},
                                                .default_button = 1,
                                                .escape_allowed = c.allowed});
        set_alt_down(false);
        EXPECT_EQ(result, c.allowed ? 0 : 1);
        EXPECT_TRUE(d.finished());
    }
}

TEST_F(MessageWindow, CountdownPressesTheDefaultButton) {
    Driver d(app());
    std::vector<std::wstring> shown;
    d.on_tick = [&] {
        TAbl_uzen* f = open_message();
        if (f && f->LblIdo.visible() && (shown.empty() || shown.back() != f->LblIdo.text()))
            shown.push_back(f->LblIdo.text());
    };
    d.then([] { return false; });  // records until the window closes itself
    const auto started = std::chrono::steady_clock::now();
    const auto result = ui::message_dialog({.caption = L"Frissítés",
                                            .icon = L"figy",
                                            .lines = {L"Indul a frissítés."},
                                            .buttons = {L"&Indítás", L"&Mégse"},
                                            .default_button = 1,
                                            .escape_allowed = false,
                                            .auto_press_seconds = 3});
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"3", L"2", L"1"}));
    EXPECT_GE(elapsed, 2500ms);
}

TEST_F(MessageWindow, CountdownWithoutDefaultButtonLeavesTheWindowOpen) {
    Driver d(app());
    d.then(when_message_box(L"Üzenet",
                            [](HWND box, const std::wstring& text) {
                                EXPECT_EQ(text, L"Kérem válasszon !");
                                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                            }))
        .wait(1500ms)
        .then(when_message_open([](TAbl_uzen& f) {
            EXPECT_FALSE(f.Timer1.enabled());
            EXPECT_EQ(f.LblIdo.text(), L"0");
            EXPECT_EQ(f.gvissza, 0);
            click(message_button(f, 2)->handle());
        }));
    const auto result = ui::message_dialog({.caption = L"Kérdés",
                                            .icon = L"kerd",
                                            .lines = {L"Folytatja?"},
                                            .buttons = {L"&Igen", L"&Nem"},
                                            .escape_allowed = false,
                                            .auto_press_seconds = 3});
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(d.finished());
}

TEST_F(MessageWindow, WithoutButtonsARefusedCloseSaysNothing) {
    Driver d(app());
    d.then(when_message_open([](TAbl_uzen& f) { click_title_close(f.handle()); }))
        .wait(400ms)
        .then([] {
            EXPECT_EQ(open_message_box(L"Üzenet"), nullptr);
            EXPECT_NE(open_message(), nullptr);
            return true;
        });
    // Closable only by its countdown, which presses button 1 although there is none.
    const auto result = ui::message_dialog({.caption = L"Várjon",
                                            .icon = L"info",
                                            .lines = {L"Egy pillanat..."},
                                            .buttons = {},
                                            .default_button = 1,
                                            .escape_allowed = false,
                                            .auto_press_seconds = 2});
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(d.finished());
}

}  // namespace
}  // namespace ledg::test
