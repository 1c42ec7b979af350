// The message window on a 1920 x 1080 screen at 120 dots per inch (the prefix of the
// 120-dpi run): the window is scaled by 130 %, the icons are redrawn at 43 x 43 and the
// buttons are built with the window's factor.
#include <cmath>

#include "message_driver.h"
#include "platform/gui/screen.h"
#include "ui/message_dialog.h"
#include "ui/scaling.h"

namespace ledg::test {
namespace {

using ui::message_dialog;
using ui::TAbl_uzen;

class MessageDpi120 : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (gui::screen_dpi() != 120 || ::GetSystemMetrics(SM_CXSCREEN) != 1920 ||
            ::GetSystemMetrics(SM_CYSCREEN) != 1080)
            GTEST_SKIP() << "needs a 1920 x 1080 screen at 120 dots per inch";
    }
};

constexpr double kFactor = ((1080 / 500.0 - 1) / 2.5 + 1) / 1.118033988749895;

TEST_F(MessageDpi120, ShowInfoIsScaledByTheFactor) {
    show_and_inspect(
        app(),
        [] {
            ui::show_info(L"A frissítés sikeresen befejeződött.");
            return std::int8_t{1};
        },
        [](TAbl_uzen& f, const ShownMessage& m) {
            EXPECT_NEAR(f.fbv, 1.3094, 1e-4);
            EXPECT_DOUBLE_EQ(f.fbv, kFactor);
            EXPECT_TRUE(f.scaled());
            // 130 %: the design's font and picture frame, and the countdown in its corner.
            EXPECT_EQ(f.font().height, -14);
            EXPECT_EQ(f.Image1.width(), 48);
            EXPECT_EQ(f.Image1.left(), 3);  // 2.6 rounded
            EXPECT_EQ(f.LblIdo.left() + f.LblIdo.width(), m.client_width);
            // The icons are redrawn at 34 * 120 / 96 = 42.5, rounded up.
            EXPECT_EQ(f.ImageList1.width(), 43);
            EXPECT_EQ(f.ImageList1.count(), 4);
            ASSERT_NE(f.Image1.picture(), nullptr);
            EXPECT_EQ(gui::bitmap_size(f.Image1.picture()).cx, 43);
            ASSERT_EQ(m.labels.size(), 1u);
            EXPECT_EQ(m.labels[0]->left(), 55);
            EXPECT_EQ(m.labels[0]->top(), 19);
            EXPECT_EQ(m.labels[0]->font().height, -14);
            ASSERT_EQ(m.buttons.size(), 1u);
            EXPECT_EQ(m.buttons[0]->width(), 122);  // Trunc(75 * 1.3094 * 1.25)
            EXPECT_EQ(m.buttons[0]->height(), 32);  // Trunc(25 * 1.3094)
            const int y = 19 + m.labels[0]->height() + 2 + 15;
            EXPECT_EQ(m.buttons[0]->top(), y);
            EXPECT_EQ(m.client_height, y + 32 + 10);
            std::printf("[ info ] 120 dpi: label %dx%d, client %dx%d, icon top %d\n",
                        m.labels[0]->width(), m.labels[0]->height(), m.client_width,
                        m.client_height, f.Image1.top());
        });
}

TEST_F(MessageDpi120, RedrawnIconsKeepTheirTransparentBackground) {
    auto& form = app().create<TAbl_uzen>();
    ui::scale_form(form, gui::button_face_color());
    for (int i = 0; i < 4; ++i) {
        auto bitmap = form.ImageList1.get_bitmap(i);
        win::UniqueMemDc dc(::CreateCompatibleDC(nullptr));
        win::SelectObject sel(dc.get(), bitmap.get());
        // Corners are outside every icon: the list's fuchsia, not the white it was drawn on.
        EXPECT_EQ(::GetPixel(dc.get(), 0, 0), RGB(255, 0, 255)) << i;
        EXPECT_EQ(::GetPixel(dc.get(), 42, 0), RGB(255, 0, 255)) << i;
        EXPECT_NE(::GetPixel(dc.get(), 21, 21), RGB(255, 0, 255)) << i;
    }
    app().free_component(form);
}

TEST_F(MessageDpi120, WithoutIconTheTextStartsAtTwelve) {
    show_and_inspect(
        app(), [] { return message_dialog(ok_message(L"", {L"Szöveg"})); },
        [](TAbl_uzen& f, const ShownMessage& m) {
            EXPECT_EQ(m.labels[0]->left(), 12);  // 12.5 rounds to the even 12
            EXPECT_EQ(f.Image1.picture(), nullptr);
        });
}

}  // namespace
}  // namespace ledg::test
