// Messages when nobody waits at the screen: the program's message window and the system's
// message box answer at once with their default, open no window, and tell the log the text and
// the answer, by the same rule.
#include "message_driver.h"
#include "platform/gui/dialogs.h"
#include "ui/message_dialog.h"

namespace ledg::test {
namespace {

class UnattendedMessage : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        app().set_unattended(true);
        app().on_message = [this](const std::wstring& text, const std::wstring& answer) {
            told.push_back(text + L" -> " + answer);
        };
    }
    std::vector<std::wstring> told;
};

TEST_F(UnattendedMessage, TheMessageWindowAnswersWithItsDefaultButton) {
    const struct {
        std::int8_t default_button;
        int answer;
        const wchar_t* told;
    } cases[] = {
        {2, 2, L"Mehet?\rBiztos? -> Nem"},  // its caption without the "&"
        {1, 1, L"Mehet?\rBiztos? -> Igen"},
        {0, 0, L"Mehet?\rBiztos? -> -"},  // no default: closed without a choice
        {3, 0, L"Mehet?\rBiztos? -> -"},  // no such button
    };
    for (const auto& c : cases) {
        told.clear();
        EXPECT_EQ(ui::message_dialog({.caption = L"Kérdés",
                                      .icon = L"kerd",
                                      .lines = {L"Mehet?", L"Biztos?"},
                                      .buttons = {L"&Igen", L"&Nem"},
                                      .default_button = c.default_button,
                                      .escape_allowed = false}),
                  c.answer);
        EXPECT_EQ(told, std::vector<std::wstring>{c.told});
        EXPECT_EQ(open_message(), nullptr);
    }
}

TEST_F(UnattendedMessage, TheMessageBoxAnswersWithTheButtonEnterWouldPress) {
    const struct {
        UINT flags;
        int answer;
        const wchar_t* told;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK, L"Nincs telepítés. -> OK"},
        {MB_YESNO, IDYES, L"Nincs telepítés. -> Igen"},
        {MB_YESNO | MB_DEFBUTTON2, IDNO, L"Nincs telepítés. -> Nem"},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL, L"Nincs telepítés. -> Mégse"},
    };
    for (const auto& c : cases) {
        told.clear();
        EXPECT_EQ(gui::message_box(L"Nincs telepítés.", L"Üzenet", c.flags), c.answer);
        EXPECT_EQ(told, std::vector<std::wstring>{c.told});
        EXPECT_EQ(open_message_box(L"Üzenet"), nullptr);
    }
}

}  // namespace
}  // namespace ledg::test
