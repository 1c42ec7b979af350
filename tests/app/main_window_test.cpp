// The main window's design, its menu and the year rule of "Index ellenőrzés" and "Teljes index
// ellenőrzés".
#include <gtest/gtest.h>

#include "app/main_window_fixture.h"
#include "platform/gui/screen.h"

namespace ledg::test {
namespace {

TEST_F(MainWindowTest, DesignAt96Dpi) {
    // Positions and font heights are pixels and change with the scaling, so another resolution
    // skips the test instead of failing it.
    if (gui::screen_dpi() != 96) GTEST_SKIP() << "the design figures are those of 96 dpi";
    auto& w = make_window();
    EXPECT_EQ(w.name(), L"Abl_konv");
    EXPECT_EQ(w.caption(), L"Ledgora+ verzió frissítés - 2026.01.21");
    EXPECT_EQ(w.client_width(), 359);
    EXPECT_EQ(w.client_height(), 258);
    EXPECT_EQ(w.color(), RGB(255, 255, 255));
    EXPECT_EQ(w.font().name, L"Arial");
    // A negative height is the character height without internal leading: 12 pixels at 96 dpi are
    // 9 points.
    EXPECT_EQ(w.font().height, -12);

    // Positions are relative to the parent. The two panels fill the client area, 89 + 169 = 258
    // high, and JvInstallLabel1 keeps a border of 2 inside Panel1: 2 + 355 + 2 = 359 wide and 2 +
    // 165 + 2 = 169 high. When one figure changes, its neighbours usually have to follow.
    struct Expect {
        gui::Control* control;
        const wchar_t* name;
        int left, top, width, height;
    } controls[] = {
        {&w.Panel2, L"Panel2", 0, 0, 359, 89},
        {&w.utprg, L"utprg", 15, 24, 305, 23},
        {&w.BitBtn2, L"BitBtn2", 321, 24, 21, 21},
        {&w.bStart, L"bStart", 74, 52, 212, 31},
        {&w.Panel1, L"Panel1", 0, 89, 359, 169},
        {&w.JvInstallLabel1, L"JvInstallLabel1", 2, 2, 355, 165},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(testing::Message() << c.control->name().size());
        EXPECT_EQ(c.control->name(), c.name);
        EXPECT_EQ(c.control->left(), c.left);
        EXPECT_EQ(c.control->top(), c.top);
        EXPECT_EQ(c.control->width(), c.width);
        EXPECT_EQ(c.control->height(), c.height);
    }
    EXPECT_EQ(w.Label1.left(), 15);
    EXPECT_EQ(w.Label1.top(), 8);
    EXPECT_EQ(w.Panel2.color(), RGB(120, 187, 226));
    EXPECT_EQ(w.Panel1.color(), RGB(255, 255, 255));
    EXPECT_EQ(w.BitBtn2.text(), L"...");
    EXPECT_EQ(w.bStart.text(), L"Verzió frissítés indítása [F10]");
    // Fatal, because the next line reads the size of this bitmap.
    ASSERT_NE(w.bStart.glyph(), nullptr);
    EXPECT_EQ(gui::bitmap_size(w.bStart.glyph()).cx, 24);
    EXPECT_EQ(w.JvInstallLabel1.font().height, -16);
    ASSERT_EQ(w.JvInstallLabel1.line_count(), 2u);
    EXPECT_EQ(w.JvInstallLabel1.line_text(0), L"Új program másolása...");
    EXPECT_EQ(w.JvInstallLabel1.line_text(1), L"");
    EXPECT_EQ(w.ImageList1.width(), 16);
    EXPECT_EQ(w.ImageList1.count(), 2);
    // utprg is first in the tab order.
    EXPECT_EQ(::GetNextDlgTabItem(w.handle(), nullptr, FALSE), w.utprg.handle());
}

TEST_F(MainWindowTest, PopupMenuEntries) {
    auto& w = make_window();
    // The order of the rows is the order in the menu. A shortcut of 0 means none, and the caption
    // "-" is the separator.
    struct Item {
        const wchar_t* name;
        const wchar_t* caption;
        gui::ShortCut shortcut;
    } items[] = {{L"Frissts1", L"Frissítés", VK_F10},
                 {L"Kzlnyadatokbetltse1", L"Közlöny adatok betöltése", 0},
                 {L"Indexellenrzs1", L"Index ellenőrzés", 0},
                 {L"Teljesindexellenrzs1", L"Teljes index ellenőrzés", 0},
                 {L"N1", L"-", 0},
                 {L"Kilps1", L"Kilépés", VK_ESCAPE}};
    // Stops the test on a different count, so the loop cannot index past the end of the menu.
    ASSERT_EQ(w.PopupMenu1.item_count(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        EXPECT_EQ(w.PopupMenu1.item(i).name(), items[i].name);
        EXPECT_EQ(w.PopupMenu1.item(i).caption, items[i].caption);
        EXPECT_EQ(w.PopupMenu1.item(i).shortcut, items[i].shortcut);
    }
    EXPECT_EQ(w.popup_menu(), &w.PopupMenu1);
    // The entry starts checked and each click flips it, so two clicks bring it back.
    EXPECT_TRUE(w.Kzlnyadatokbetltse1.checked);
    w.Kzlnyadatokbetltse1.click();
    EXPECT_FALSE(w.Kzlnyadatokbetltse1.checked);
    w.Kzlnyadatokbetltse1.click();
    EXPECT_TRUE(w.Kzlnyadatokbetltse1.checked);
}

TEST_F(MainWindowTest, IndexCheckEntryOnlyFor2010To2018) {
    auto& w = make_window();
    // The expected results fit a text comparison of the last folder name with "2010" and "2018",
    // not a numeric one: "2010old" sorts after "2010" and before "2018" and is shown, while
    // "2018a" sorts after "2018" and is hidden. A closing backslash is ignored, and a path without
    // a year is hidden.
    const struct {
        const wchar_t* folder;
        bool visible;
    } cases[] = {{L"C:\\LEDGPRG\\2015", true},  {L"C:\\LEDGPRG\\2015\\", true},
                 {L"C:\\LEDGPRG\\2010", true},  {L"C:\\LEDGPRG\\2018", true},
                 {L"C:\\LEDGPRG\\2026", false}, {L"C:\\LEDGPRG\\2009", false},
                 {L"C:\\LEDGPRG", false},       {L"C:\\X\\2010old", true},
                 {L"C:\\X\\2018a", false},      {L"", false}};
    for (const auto& c : cases) {
        w.utprg.set_text(c.folder);
        // Called directly in place of opening the menu. It reads the box, so the text must be set
        // first. One window serves all the cases, so the entries must be shown again after having
        // been hidden.
        w.PopupMenu1Popup();
        EXPECT_EQ(w.Indexellenrzs1.visible, c.visible)
            << testing::PrintToString(std::wstring(c.folder));
        EXPECT_EQ(w.Teljesindexellenrzs1.visible, c.visible)
            << testing::PrintToString(std::wstring(c.folder));
    }
}

// F10 in the edit box reaches the menu's "Frissítés"; Esc closes the window. The keys go
// through the message loop as the system delivers them.
TEST_F(MainWindowTest, ShortcutsOfTheMenuWorkFromTheEditBox) {
    auto& w = make_window();
    int starts = 0;
    // Replaces the real handler, so that F10 is counted and no update starts.
    w.Frissts1.on_click = [&] { ++starts; };
    show_window();
    w.utprg.set_focus();
    ::PostMessageW(w.utprg.handle(), WM_SYSKEYDOWN, VK_F10, 0);
    // Windows delivers F10 as a system key, hence WM_SYSKEYDOWN above and WM_KEYDOWN for Esc. Both
    // are posted, not sent, because a sent message would go straight to the edit box and bypass
    // the loop.
    app->process_messages();
    EXPECT_EQ(starts, 1);
    ::PostMessageW(w.utprg.handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    app->process_messages();
    EXPECT_FALSE(::IsWindowVisible(w.handle()));
    EXPECT_TRUE(app->terminated());
}

}  // namespace
}  // namespace ledg::test
