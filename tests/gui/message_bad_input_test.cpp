// The message dialog with oversized and odd input: each opens a usable window or raises the
// range error, and every window and GDI/USER object it made is freed again.
#include "message_driver.h"
#include "platform/checked.h"
#include "ui/message_dialog.h"

namespace ledg::test {
namespace {

using ui::message_dialog;
using ui::TAbl_uzen;

class MessageBadInput : public GuiTest {
  protected:
    std::size_t open_forms() { return app().component_count(); }
};

TEST_F(MessageBadInput, AHundredThousandCharactersOnOneLine) {
    // As wide as the text measures: on Windows far beyond the 16-bit layout values (the range
    // error); Wine's text measuring stops at 1024 characters a line, so there the window opens.
    Driver d(app());
    d.then(when_message_open([](TAbl_uzen& f) { click(inspect(f).buttons.front()->handle()); }));
    const std::size_t before = open_forms();
    try {
        EXPECT_EQ(message_dialog(ok_message(L"info", {std::wstring(100000, L'x')})), 1);
    } catch (const RangeError&) {
        EXPECT_FALSE(d.finished());
    }
    EXPECT_EQ(open_forms(), before);
    EXPECT_EQ(open_message(), nullptr);
}

TEST_F(MessageBadInput, ATextTallerThanTheLayoutValuesIsARangeError) {
    std::wstring tall = L"sor";
    for (int i = 0; i < 3000; ++i) tall += L"\rsor";
    const std::size_t before = open_forms();
    // Two elements of 3001 lines each: each becomes a label, and y runs past 65535.
    EXPECT_THROW(message_dialog(ok_message(L"info", {tall, tall})), RangeError);
    EXPECT_EQ(open_forms(), before);
    EXPECT_EQ(open_message(), nullptr);
}

TEST_F(MessageBadInput, AHundredThousandCharactersInLinesGoToTheMemo) {
    std::wstring text;
    while (text.size() < 100000) text += L"Ez egy hosszú jelentés sora, sok ismétléssel.\r";
    text.resize(100000);
    const auto result = show_and_inspect(
        app(), [&] { return message_dialog(ok_message(L"figy", {text})); },
        [&](TAbl_uzen&, const ShownMessage& m) {
            EXPECT_TRUE(m.labels.empty());
            ASSERT_NE(m.memo, nullptr);
            // Every character but the removed line breaks reached the memo.
            EXPECT_GT(m.memo->text().size(), 100000u);
            EXPECT_EQ(m.memo->height(), 350);
        });
    EXPECT_EQ(result, 1);
}

TEST_F(MessageBadInput, AThousandElements) {
    std::vector<std::wstring> lines;
    for (int i = 1; i <= 1000; ++i) lines.push_back(L"Tétel " + std::to_wstring(i));
    const auto result = show_and_inspect(
        app(),
        [&] {
            return message_dialog({.caption = L"Cím",
                                   .lines = lines,
                                   .buttons = {L"&OK"},
                                   .default_button = 1,
                                   .escape_allowed = false});
        },
        [](TAbl_uzen&, const ShownMessage& m) {
            EXPECT_EQ(m.labels.size(), 20u);
            ASSERT_NE(m.memo, nullptr);
            const auto memo_lines = m.memo->lines();
            ASSERT_EQ(memo_lines.size(), 980u);
            EXPECT_EQ(memo_lines.front(), L"Tétel 21");
            EXPECT_EQ(memo_lines.back(), L"Tétel 1000");
        });
    EXPECT_EQ(result, 1);
}

TEST_F(MessageBadInput, AHundredAndTwentySevenButtons) {
    std::vector<std::wstring> buttons;
    for (int i = 1; i <= 127; ++i) buttons.push_back(L"&" + std::to_wstring(i));
    Driver d(app());
    d.then(when_message_open([](TAbl_uzen& f) {
        const ShownMessage m = inspect(f);
        EXPECT_EQ(m.buttons.size(), 127u);
        EXPECT_EQ(m.buttons.back()->name(), L"Btn127");
        click(m.buttons.back()->handle());
    }));
    EXPECT_EQ(message_dialog({.caption = L"Cím",
                              .lines = {L"Válasszon"},
                              .buttons = buttons,
                              .default_button = 127,
                              .escape_allowed = false}),
              127);
    EXPECT_TRUE(d.finished());

    // A 128th button could never give its number back.
    const std::size_t before = open_forms();
    buttons.push_back(L"128");
    EXPECT_THROW(message_dialog({.caption = L"Cím",
                                 .lines = {L"Válasszon"},
                                 .buttons = buttons,
                                 .default_button = 1,
                                 .escape_allowed = false}),
                 RangeError);
    EXPECT_EQ(open_forms(), before);
}

TEST_F(MessageBadInput, NoButtonsButEscAllowed) {
    Driver d(app());
    d.then(when_message_open([](TAbl_uzen& f) {
        EXPECT_TRUE(inspect(f).buttons.empty());
        EXPECT_EQ(f.client_height(),
                  inspect(f).labels[0]->top() + inspect(f).labels[0]->height() + 2 + 15 + 10);
        press_key(VK_ESCAPE);
    }));
    EXPECT_EQ(message_dialog(
                  {.caption = L"Cím", .icon = L"info", .lines = {L"Nincs gomb"}, .buttons = {}}),
              0);
    EXPECT_TRUE(d.finished());
}

// The windows and GDI objects of an open message window: its own and its controls'.
struct Made {
    std::vector<HWND> windows;
    std::vector<HGDIOBJ> objects;
};

Made made_by(TAbl_uzen& f) {
    Made m;
    m.windows.push_back(f.handle());
    m.objects.push_back(f.font_handle());
    for (std::size_t i = 0; i < f.component_count(); ++i)
        if (auto* c = dynamic_cast<gui::Control*>(&f.component(i))) {
            m.windows.push_back(c->handle());
            m.objects.push_back(c->font_handle());
        }
    m.objects.push_back(f.Image1.picture());
    return m;
}

std::size_t thread_window_count() {
    std::size_t n = 0;
    for (HWND w : thread_windows()) n += 1 + child_windows(w).size();
    return n;
}

TEST_F(MessageBadInput, FiftyDialogsLeakNothing) {
    const auto gui_resources = [] {
        HANDLE self = ::GetCurrentProcess();
        return std::pair{::GetGuiResources(self, GR_GDIOBJECTS),
                         ::GetGuiResources(self, GR_USEROBJECTS)};
    };
    // Closed by a click or F10 in turn; every window and GDI object the dialog made is gone
    // when it returns.
    const auto show_one = [&](int i) {
        Made made;
        Driver d(app());
        d.then(when_message_open([i, &made](TAbl_uzen& f) {
            made = made_by(f);
            if (i % 2)
                click(inspect(f).buttons.front()->handle());
            else
                press_key(VK_F10);
        }));
        ui::show_info(L"Üzenet " + std::to_wstring(i) + L"\rmásodik sor");
        ASSERT_TRUE(d.finished());
        ASSERT_GE(made.windows.size(), 6u);
        for (HWND w : made.windows) EXPECT_FALSE(::IsWindow(w)) << i;
        for (HGDIOBJ o : made.objects) EXPECT_EQ(::GetObjectType(o), 0u) << i;
    };
    // One dialog first: window classes and cached system objects are made once.
    show_one(0);
    const auto before = gui_resources();
    const std::size_t windows_before = thread_window_count();
    for (int i = 1; i <= 50; ++i) show_one(i);
    const auto after = gui_resources();
    // Wine answers 0 for both counts; on Windows they are the real figures.
    std::printf("[ info ] GDI objects %lu -> %lu, USER objects %lu -> %lu, windows %zu -> %zu\n",
                before.first, after.first, before.second, after.second, windows_before,
                thread_window_count());
    EXPECT_EQ(after.first, before.first);
    EXPECT_EQ(after.second, before.second);
    EXPECT_EQ(thread_window_count(), windows_before);
    EXPECT_EQ(open_message(), nullptr);
}

}  // namespace
}  // namespace ledg::test
