// The message dialog's layout on real windows at 96 dots per inch: text block, memo, button
// row and icon, the numbering of the buttons and the focus.
#include <cmath>

#include "message_driver.h"
#include "platform/gui/screen.h"
#include "ui/message_dialog.h"

namespace ledg::test {
namespace {

using ui::message_dialog;
using ui::TAbl_uzen;

// Opens the dialog for each case and compares the positions, sizes, captions and focus of its live
// controls with pixel values worked out in the test. Most cases hand show_and_inspect one lambda
// that opens the dialog and one that checks it; the keyboard case queues a key press on a Driver
// instead. Text sizes are measured with the font from window_font, so the expectations follow the
// fonts of the machine, while margins and gaps are fixed numbers. Those hold at 96 dots per inch
// only, so SetUp skips the tests on other screens.
class MessageDialog96 : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (gui::screen_dpi() != 96) GTEST_SKIP() << "needs a screen of 96 dots per inch";
    }
    // The window's font, as the labels and buttons use it at 96 dots per inch.
    static gui::Font window_font() {
        // Name and height have to match the font the dialog really uses, because the expected
        // label and button widths are measured with this one.
        gui::Font f;
        f.name = L"Arial";
        f.height = -11;
        f.color = ::GetSysColor(COLOR_WINDOWTEXT);
        return f;
    }
};

// The count is of breaks, not lines: lines_text(2) gives "Sor 0", "Sor 1" and "Sor 2", three lines
// parted by lone carriage returns.
std::wstring lines_text(int breaks) {
    std::wstring t = L"Sor 0";
    for (int i = 1; i <= breaks; ++i) t += L"\rSor " + std::to_wstring(i);
    return t;
}

TEST_F(MessageDialog96, ShowInfoLaysOutOneLabelAndTheOkButton) {
    std::wstring text = L"A frissítés sikeresen befejeződött.";
    const SIZE text_size = gui::measure_text(window_font(), text, false);
    const auto result = show_and_inspect(
        app(),
        [&] {
            ui::show_info(text);
            // No button number is taken from show_info, so the lambda supplies the 1 that the
            // check of result compares.
            return std::int8_t{1};
        },
        [&](TAbl_uzen& f, const ShownMessage& m) {
            EXPECT_EQ(f.caption(), L"Üzenet");
            EXPECT_DOUBLE_EQ(f.fbv, 1.0);
            ASSERT_EQ(m.labels.size(), 1u);
            EXPECT_EQ(m.memo, nullptr);
            const gui::Label& l = *m.labels[0];
            EXPECT_EQ(l.text(), text);
            EXPECT_EQ(l.left(), 44);
            EXPECT_EQ(l.top(), 15);
            EXPECT_EQ(l.width(), text_size.cx);
            EXPECT_EQ(l.height(), text_size.cy);
            // The label's top, its height, the gap of 2 after a label and 15 above the button row:
            // a 14-pixel line gives 15 + 14 + 2 + 15 = 46.
            const int y = 15 + l.height() + 2 + 15;
            ASSERT_EQ(m.buttons.size(), 1u);
            const gui::Button& b = *m.buttons[0];
            EXPECT_EQ(b.name(), L"Btn1");
            EXPECT_EQ(b.text(), L"&OK");
            EXPECT_EQ(b.width(), 75);
            EXPECT_EQ(b.height(), 25);
            EXPECT_EQ(b.top(), y);
            EXPECT_EQ(m.focused, &b);
            EXPECT_EQ(m.client_height, y + 25 + 10);
            // The wider of text and button row decides, each with 44 on the left and 10 on the
            // right. A 200-pixel label gives 254; a very short one leaves the 129 the button
            // needs.
            EXPECT_EQ(m.client_width, std::max(44 + l.width() + 10, 44 + 75 + 10));
            // The row is centred when the window is shown.
            EXPECT_EQ(b.left(), static_cast<int>(std::trunc(m.client_width / 2.0 - 37.5)));
            // A 14-pixel line puts the icon's centre at 23 - 18.5: raised to 5.
            const int icon_top = static_cast<int>(std::trunc(y / 2.0 - 18.5));
            EXPECT_EQ(f.Image1.top(), icon_top < 5 ? 5 : icon_top);
            EXPECT_EQ(f.Image1.left(), 2);
            EXPECT_NE(f.Image1.picture(), nullptr);
            EXPECT_FALSE(f.LblIdo.visible());
            std::printf("[ info ] line height %d, label %dx%d, client %dx%d, button top %d\n",
                        static_cast<int>(text_size.cy), l.width(), l.height(), m.client_width,
                        m.client_height, b.top());
        });
    EXPECT_EQ(result, 1);
}

TEST_F(MessageDialog96, WithoutIconTheTextStartsAtTen) {
    show_and_inspect(
        app(), [] { return message_dialog(ok_message(L"", {L"Szöveg"})); },
        [](TAbl_uzen& f, const ShownMessage& m) {
            ASSERT_EQ(m.labels.size(), 1u);
            // An empty icon name reserves no room, so the text moves left by 34 pixels from the
            // usual 44.
            EXPECT_EQ(m.labels[0]->left(), 10);
            EXPECT_EQ(m.buttons[0]->width(), 75);
            EXPECT_EQ(f.Image1.picture(), nullptr);
        });
}

TEST_F(MessageDialog96, AnUnknownIconKeepsTheRoomButShowsNothing) {
    show_and_inspect(
        app(), [] { return message_dialog(ok_message(L"Info", {L"Szöveg"})); },
        [](TAbl_uzen& f, const ShownMessage& m) {
            // Icon names are case-sensitive: "Info" is not "info". The indent depends on the name
            // not being empty, not on a picture being found.
            EXPECT_EQ(m.labels[0]->left(), 44);
            EXPECT_EQ(f.Image1.picture(), nullptr);
        });
}

TEST_F(MessageDialog96, NoTextPutsTheButtonsAtThirty) {
    show_and_inspect(
        app(), [] { return message_dialog(ok_message(L"stop", {})); },
        [](TAbl_uzen& f, const ShownMessage& m) {
            EXPECT_TRUE(m.labels.empty());
            EXPECT_EQ(m.memo, nullptr);
            // With no labels nothing is added between the top margin of 15 and the 15 above the
            // buttons.
            EXPECT_EQ(m.buttons[0]->top(), 30);
            EXPECT_EQ(f.Image1.top(), 5);  // Trunc(15 - 18.5) = -3, raised
            EXPECT_EQ(m.client_height, 30 + 25 + 10);
        });
}

TEST_F(MessageDialog96, TwentyBreaksAreOneLabelTwentyOneGoToTheMemo) {
    const SIZE one = gui::measure_text(window_font(), L"Sor 0", false);
    show_and_inspect(
        app(), [] { return message_dialog(ok_message(L"info", {lines_text(20)})); },
        [&](TAbl_uzen&, const ShownMessage& m) {
            ASSERT_EQ(m.labels.size(), 1u);
            EXPECT_EQ(m.memo, nullptr);
            // Twenty breaks make 21 lines, the most that one element may have and still be a
            // label.
            EXPECT_EQ(m.labels[0]->height(), 21 * one.cy);
        });
    show_and_inspect(
        app(), [] { return message_dialog(ok_message(L"info", {lines_text(21)})); },
        [](TAbl_uzen&, const ShownMessage& m) {
            EXPECT_TRUE(m.labels.empty());
            ASSERT_NE(m.memo, nullptr);
            EXPECT_EQ(m.memo->left(), 44);
            EXPECT_EQ(m.memo->top(), 15);
            EXPECT_EQ(m.memo->width(), 750);
            EXPECT_EQ(m.memo->height(), 350);
            EXPECT_EQ(m.memo->lines().size(), 22u);
            EXPECT_EQ(m.memo->lines().back(), L"Sor 21");
            // This is not the sum used for labels, which would be 44 + 750 + 10 = 804: with this
            // memo the client area is 800 wide.
            EXPECT_EQ(m.client_width, 800);
            EXPECT_EQ(m.buttons[0]->top(), 15 + 350 + 2 + 15);
            const LONG_PTR style = ::GetWindowLongPtrW(m.memo->handle(), GWL_STYLE);
            EXPECT_TRUE(style & ES_READONLY);
            EXPECT_TRUE(style & WS_VSCROLL);
            EXPECT_TRUE(style & WS_HSCROLL);
            EXPECT_FALSE(style & ES_AUTOHSCROLL);  // long lines wrap
        });
}

TEST_F(MessageDialog96, TwentyOneElementsAreTwentyLabelsAndAMemo) {
    std::vector<std::wstring> lines;
    for (int i = 1; i <= 20; ++i) lines.push_back(L"Sor " + std::to_wstring(i) + L" & társa");
    // The last element's CR LF pairs are one line each; the blanks at its end go.
    lines.push_back(L"első\r\nmásodik\r\n\r\nharmadik  \r\n \t\r\n");
    // Here the number of elements brings up the memo, not the number of breaks: the first 20 stay
    // labels and the 21st goes to the memo although it is short.
    show_and_inspect(
        app(),
        [&] {
            return message_dialog(
                {.caption = L"Cím", .lines = lines, .buttons = {L"&OK"}, .default_button = 1});
        },
        [&](TAbl_uzen&, const ShownMessage& m) {
            ASSERT_EQ(m.labels.size(), 20u);
            int y = 15;
            for (std::size_t i = 0; i < 20; ++i) {
                EXPECT_EQ(m.labels[i]->top(), y);
                EXPECT_EQ(m.labels[i]->text(), lines[i]);  // "&" shown as it is
                EXPECT_EQ(m.labels[i]->width(),
                          gui::measure_text(window_font(), lines[i], false).cx);
                // Follows the dialog's own stacking, each label starting 2 pixels below the one
                // before. With 14-pixel lines the tops are 15, 31, 47 and so on.
                y += m.labels[i]->height() + 2;
            }
            ASSERT_NE(m.memo, nullptr);
            EXPECT_EQ(m.memo->top(), y);
            // Below labels the memo is 150 high, against 350 when it holds the whole text alone.
            EXPECT_EQ(m.memo->height(), 150);
            // Only the blanks and breaks at the very end are dropped; the empty line in the middle
            // stays.
            EXPECT_EQ(m.memo->text(), L"első\r\nmásodik\r\n\r\nharmadik");
            EXPECT_EQ(m.buttons[0]->top(), y + 150 + 2 + 15);
        });
}

TEST_F(MessageDialog96, AnEmptyButtonElementUsesUpItsNumber) {
    const auto result = show_and_inspect(
        app(),
        [] {
            return message_dialog({.caption = L"Cím",
                                   .lines = {L"Szöveg"},
                                   .buttons = {L"", L"&OK"},
                                   .default_button = 2});
        },
        [](TAbl_uzen& f, const ShownMessage& m) {
            ASSERT_EQ(m.buttons.size(), 1u);
            // Names and results follow the position in the buttons list, so skipping the empty
            // first element does not renumber the second.
            EXPECT_EQ(m.buttons[0]->name(), L"Btn2");
            EXPECT_EQ(f.find_component(L"Btn1"), nullptr);
            // The skipped button takes no room in the row either, so the single 75-pixel button is
            // centred by itself.
            EXPECT_EQ(m.buttons[0]->left(), (m.client_width - 75) / 2);
        });
    EXPECT_EQ(result, 2);
}

TEST_F(MessageDialog96, ButtonsAreAsWideAsTheirCaptionsAndTheDefaultHasTheFocus) {
    const std::wstring longer = L"&Frissítés indítása most";
    // A button is its caption's width plus 20, but at least 75. The caption is measured with true,
    // unlike label texts, whose "&" is shown.
    const int longer_width = gui::measure_text(window_font(), longer, true).cx + 20;
    const auto result = show_and_inspect(
        app(),
        [&] {
            return message_dialog({.caption = L"Cím",
                                   .icon = L"kerd",
                                   .lines = {L"Mit tegyek?"},
                                   .buttons = {L"&Igen", longer, L"&Nem"},
                                   .default_button = 2,
                                   .escape_allowed = false});
        },
        [&](TAbl_uzen&, const ShownMessage& m) {
            ASSERT_EQ(m.buttons.size(), 3u);
            EXPECT_EQ(m.buttons[0]->width(), 75);
            EXPECT_EQ(m.buttons[1]->width(), longer_width);
            // Makes sure the caption is long enough for the measured width to count, not the
            // minimum of 75.
            EXPECT_GT(longer_width, 75);
            EXPECT_EQ(m.focused, m.buttons[1]);
            // Three buttons with two gaps of 10. If the middle one were 150 wide, the row would be
            // 320, the client area 44 + 320 + 10 = 374 and the first button's left 187 - 160 = 27:
            // the row is centred in the whole window, not in the part right of the icon.
            const int row = 75 + 10 + longer_width + 10 + 75;
            EXPECT_EQ(m.client_width, std::max(44 + 75 + 10 + longer_width + 10 + 75 + 10,
                                               44 + m.buttons[0]->width() + 10));
            EXPECT_EQ(m.buttons[0]->left(),
                      static_cast<int>(std::trunc(m.client_width / 2.0 - row / 2.0)));
            EXPECT_EQ(m.buttons[2]->left(), m.buttons[0]->left() + 75 + 10 + longer_width + 10);
        });
    EXPECT_EQ(result, 1);  // the first button was clicked
}

TEST_F(MessageDialog96, WithoutDefaultButtonTheWindowHasTheFocus) {
    show_and_inspect(
        app(),
        [] {
            return message_dialog(
                {.caption = L"Cím", .lines = {L"Szöveg"}, .buttons = {L"&Igen", L"&Nem"}});
        },
        [](TAbl_uzen&, const ShownMessage& m) {
            // No default_button is given, so the focus stays on the form itself and neither button
            // has it.
            EXPECT_TRUE(m.form_focused);
            for (auto* b : m.buttons) EXPECT_FALSE(b->focused());
        });
}

TEST_F(MessageDialog96, EnterAndSpacePressTheFocusedButton) {
    for (WORD key : {WORD{VK_RETURN}, WORD{VK_SPACE}}) {
        Driver d(app());
        // The key press has to be queued before message_dialog is called, as that call returns
        // only with the pressed button's number.
        d.then(when_message_open([key](TAbl_uzen&) { press_key(key); }));
        EXPECT_EQ(message_dialog({.caption = L"Cím",
                                  .lines = {L"Szöveg"},
                                  .buttons = {L"&Igen", L"&Nem"},
                                  .default_button = 2,
                                  .escape_allowed = false}),
                  2);
        EXPECT_TRUE(d.finished());
    }
}

}  // namespace
}  // namespace ledg::test
