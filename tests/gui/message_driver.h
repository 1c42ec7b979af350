// Drives the program's modal windows from inside their loops: a timer of the application runs
// the steps of a test one after the other (each waits until its condition holds, then acts),
// and the keys and clicks reach the windows as the system delivers them.
#pragma once

#include <windows.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/application.h"
#include "support/watchdog.h"
#include "support/windows.h"
#include "platform/gui/button.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/timer.h"
#include "ui/U_uzen.h"
#include "ui/message_dialog.h"

namespace ledg::test {

// One application object per test, with the screen's scale read as at start-up; an exception
// that leaves an event handler fails the test.
class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    gui::Application& app() { return *app_; }

    std::vector<std::string> handler_errors;

  private:
    std::unique_ptr<gui::Application> app_;
};

// A step returns true when it is done; the next one starts at the following tick. A step that
// is not done within 20 seconds fails the test; so does a driver still ticking 15 seconds after
// its last step (the window its last step should have closed is still open): either way the
// failure shows the windows on the screen and the open message windows are closed.
using Step = std::function<bool()>;

class Driver {
  public:
    explicit Driver(gui::Component& owner);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    Driver& then(Step step);
    // Waits until the time has passed since the previous step ended.
    Driver& wait(std::chrono::milliseconds time);
    // Runs on every tick while steps are left (before the step), e.g. to record a label.
    std::function<void()> on_tick;
    bool finished() const { return next_ >= steps_.size(); }

  private:
    void tick();
    void give_up(const std::string& why);
    gui::Timer& timer_;
    gui::Component& owner_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool busy_ = false;
    bool gave_up_ = false;
    std::chrono::steady_clock::time_point step_started_;
    Watch watch_;
};

// The message window that is open now, or nullptr.
ui::TAbl_uzen* open_message();
// The system's message box with this caption that is open now, or nullptr; its text in *text.
HWND open_message_box(const std::wstring& caption, std::wstring* text = nullptr);
// The numbered button of the open message window, or nullptr.
gui::Button* message_button(ui::TAbl_uzen& form, int number);

// A key press posted to the focused window of the test (or to the open message window) as
// the keyboard sends it: key down, key up; F10 and Alt combinations as system keys. Posted
// input reaches only this process, so GUI tests running side by side do not disturb it.
void press_key(WORD vk);
// The Alt key's state as the window sees it while it handles a posted key (GetKeyState).
void set_alt_down(bool down);
// A click of a button as Windows makes it when the button is clicked for sure (BM_CLICK): the
// button's handler runs before this returns.
void click(HWND button);
// The close button of the title bar.
void click_title_close(HWND window);

// Steps built from the above.
Step when_message_open(std::function<void(ui::TAbl_uzen&)> act);
Step when_message_box(const std::wstring& caption,
                      std::function<void(HWND, const std::wstring&)> act);

// The message of most layout cases: caption "Cím", one "&OK" button that is the default, with
// this icon ("" for none) and these lines.
ui::MessageSettings ok_message(std::wstring icon, std::vector<std::wstring> lines);

// What an open message window shows.
struct ShownMessage {
    std::vector<gui::Label*> labels;  // the visible labels, countdown excluded
    gui::Memo* memo = nullptr;
    std::vector<gui::Button*> buttons;  // the numbered buttons in creation order
    int client_width = 0;
    int client_height = 0;
    gui::Control* focused = nullptr;  // the control with the keyboard focus
    bool form_focused = false;        // the window itself has it
};
ShownMessage inspect(ui::TAbl_uzen& form);

// Runs show (which opens a message window), hands the open window to check, then closes it
// by its first button (or by Esc when it has none); returns what show returned.
std::int8_t show_and_inspect(gui::Component& owner, const std::function<std::int8_t()>& show,
                             const std::function<void(ui::TAbl_uzen&, const ShownMessage&)>& check);

}  // namespace ledg::test
