// The message window's layout arithmetic apart from the windows: rounding, start values,
// labels or memo, the memo's text, the icon's top, button widths, the scale factor and the
// numbered buttons' names.
#include <gtest/gtest.h>

#include "platform/checked.h"
#include "ui/U_uzen.h"
#include "ui/message_layout.h"
#include "ui/scaling.h"

namespace ledg::ui {
namespace {

TEST(MessageLayout, RoundsHalvesToEven) {
    const struct {
        double value;
        long long rounded;
    } cases[] = {{12.5, 12}, {13.5, 14},  {18.75, 19}, {55.0, 55}, {0.5, 0},
                 {1.5, 2},   {2.4999, 2}, {-0.5, 0},   {-1.5, -2}, {6.25, 6}};
    for (const auto& c : cases) EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
}

TEST(MessageLayout, StartValuesFollowTheScreensScale) {
    const struct {
        bool icon;
        double scale;
        int x, y, r;
    } cases[] = {{true, 1.0, 44, 15, 10},   {false, 1.0, 10, 15, 10}, {true, 1.25, 55, 19, 12},
                 {false, 1.25, 12, 19, 12}, {true, 1.5, 66, 22, 15},  {false, 2.0, 20, 30, 20}};
    for (const auto& c : cases) {
        const TextStart s = text_start(c.icon, c.scale);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.r, c.r);
    }
}

TEST(MessageLayout, LongSingleTextsGoToTheMemo) {
    const auto breaks = [](int n) {
        std::wstring t = L"x";
        for (int i = 0; i < n; ++i) t += L"\rx";
        return t;
    };
    EXPECT_EQ(label_count({}), 0u);
    EXPECT_EQ(label_count({breaks(20)}), 1u);
    EXPECT_EQ(label_count({breaks(21)}), 0u);
    // Only a single element is judged by its breaks.
    EXPECT_EQ(label_count({breaks(21), L"y"}), 2u);
    EXPECT_EQ(label_count(std::vector<std::wstring>(21, L"x")), 20u);
    EXPECT_EQ(label_count(std::vector<std::wstring>(1000, L"x")), 20u);
}

TEST(MessageLayout, MemoText) {
    const struct {
        std::vector<std::wstring> elements;
        std::wstring text;
    } cases[] = {
        {{L"a\rb"}, L"a\r\nb"},
        {{L"a\r\nb\r\nc"}, L"a\r\nb\r\nc"},  // CR LF pairs: one line each
        {{L"a\r"}, L"a"},                    // no extra line for a final break
        {{L"a", L"", L"b"}, L"a\r\n\r\nb"},  // an empty element is an empty line
        {{L"a\n\nb"}, L"ab"},                // line feeds alone are dropped
        {{L"a  \r \t\r\n\r\n"}, L"a"},       // trailing blanks and breaks go
        {{L" a"}, L" a"},                    // leading ones stay
        {{L"", L""}, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(memo_text(c.elements.begin(), c.elements.end()), c.text)
            << testing::PrintToString(c.elements);
}

TEST(MessageLayout, IconTopAndButtonWidth) {
    EXPECT_EQ(icon_top(46, 37, 1.0), 5);    // Trunc(23 - 18.5) = 4, raised
    EXPECT_EQ(icon_top(30, 37, 1.0), 5);    // Trunc(15 - 18.5) = -3, raised
    EXPECT_EQ(icon_top(30, 48, 1.25), 6);   // Round(6.25)
    EXPECT_EQ(icon_top(100, 37, 1.0), 31);  // Trunc(31.5)
    EXPECT_EQ(min_button_width(1.0, 1.0), 75);
    EXPECT_EQ(min_button_width(*form_scale_factor(1920, 1080, 1.25), 1.25), 122);
}

TEST(MessageLayout, ScaleFactorGrowsWithTheScreenAndShrinksWithTheDensity) {
    const struct {
        int w, h;
        double scale;
        double factor;  // its first four decimals; 0: not scaled
        int percent;
    } cases[] = {{1920, 1080, 1.25, 1.3094, 130}, {1920, 1080, 1.5, 1.1953, 119},
                 {3840, 2160, 2.0, 1.6461, 164},  {800, 600, 1.25, 0.9659, 96},
                 {640, 480, 1.25, 0, 0},          {1920, 1080, 1.0, 0, 0},
                 {1280, 1024, 0.75, 0, 0}};
    for (const auto& c : cases) {
        const auto f = form_scale_factor(c.w, c.h, c.scale);
        if (c.factor == 0) {
            EXPECT_FALSE(f.has_value()) << c.w << "x" << c.h << " " << c.scale;
            continue;
        }
        ASSERT_TRUE(f.has_value());
        EXPECT_GE(*f, c.factor);
        EXPECT_LT(*f, c.factor + 1e-4);
        EXPECT_EQ(static_cast<int>(*f * 100), c.percent);
    }
}

TEST(MessageLayout, NumberedButtonNames) {
    EXPECT_TRUE(is_button_name(L"Btn1"));
    EXPECT_TRUE(is_button_name(L"Btn"));
    EXPECT_FALSE(is_button_name(L"btn1"));
    EXPECT_FALSE(is_button_name(L"Bt"));
    EXPECT_EQ(button_number(L"Btn1"), 1);
    EXPECT_EQ(button_number(L"Btn127"), 127);
    EXPECT_THROW(button_number(L"Btn128"), RangeError);
    EXPECT_THROW(button_number(L"Btn99999999999999999999"), RangeError);
    EXPECT_THROW(button_number(L"Btn"), std::invalid_argument);
    EXPECT_THROW(button_number(L"Btnx"), std::invalid_argument);
}

}  // namespace
}  // namespace ledg::ui
