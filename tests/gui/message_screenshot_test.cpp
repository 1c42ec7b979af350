// Keeps the parameter list of the program open for a screenshot: runs only when
// LEDG_SCREENSHOT_DONE names a file, and closes the window once that file exists
// (tests/gui/message_screenshot.sh takes the picture in between).
#include <cstdlib>

#include "message_driver.h"
#include "platform/win/win32_error.h"
#include "ui/message_dialog.h"

namespace ledg::test {
namespace {

class MessageScreenshot : public GuiTest {};

TEST_F(MessageScreenshot, ParameterList) {
    const char* done = std::getenv("LEDG_SCREENSHOT_DONE");
    if (!done) GTEST_SKIP() << "only for tests/gui/message_screenshot.sh";
    const std::wstring done_file = win::from_utf8(done);
    Driver d(app());
    d.then(when_message_open([](ui::TAbl_uzen&) {}))
        .then([&] { return ::GetFileAttributesW(done_file.c_str()) != INVALID_FILE_ATTRIBUTES; })
        .then(when_message_open(
            [](ui::TAbl_uzen& f) { click(inspect(f).buttons.front()->handle()); }));
    ui::show_info(
        L"Lehetséges paraméterek: \r    /?        : ez a súgó \r    /silent   : csendes frissítés "
        L"\r    /verysilent : felügyelet nélküli frissítés");
    EXPECT_TRUE(d.finished());
}

}  // namespace
}  // namespace ledg::test
