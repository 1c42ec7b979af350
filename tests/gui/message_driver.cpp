#include "message_driver.h"

#include "platform/error_text.h"
#include "platform/gui/screen.h"
#include "platform/win/win32_error.h"
#include "support/screen_dump.h"

namespace ledg::test {

void GuiTest::SetUp() {
    gui::compute_screen_scale();
    app_ = std::make_unique<gui::Application>();
    app_->set_title(L"Ledgora frissítés");
    app_->on_exception = [this](std::exception_ptr e) {
        handler_errors.push_back(win::to_utf8(describe_error(e)));
    };
}

void GuiTest::TearDown() {
    app_.reset();
    // Checked after the application is gone, so that an error reported during its end still
    // counts. front() is evaluated only when the check fails, that is, when the list is not empty.
    EXPECT_TRUE(handler_errors.empty()) << handler_errors.front();
}

namespace {

constexpr auto kStepTime = std::chrono::seconds(20);
constexpr auto kEffectTime = std::chrono::seconds(15);

}  // namespace

Driver::Driver(gui::Component& owner)
    : timer_(owner.create<gui::Timer>(40u)),
      owner_(owner),
      step_started_(std::chrono::steady_clock::now()),
      watch_("step 1 of the driver") {
    // The callback holds this, so the destructor has to free the timer before the driver is gone,
    // and the owner has to outlive the driver.
    timer_.on_timer = [this] { tick(); };
}

Driver::~Driver() { owner_.free_component(timer_); }

Driver& Driver::then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

Driver& Driver::wait(std::chrono::milliseconds time) {
    // step_started_ is set when the previous step comes true, so the pause counts from there and
    // not from this call. A pause has to stay below kStepTime, or tick() gives up on it.
    return then([this, time] { return std::chrono::steady_clock::now() - step_started_ >= time; });
}

void Driver::tick() {
    // A step may open a nested loop (a message box): its ticks must not run steps again.
    if (busy_ || gave_up_) return;
    busy_ = true;
    // Clears busy_ on each way out, the early returns and an exception from a step included; a
    // flag left set would stop all further steps.
    struct Leave {
        bool& b;
        ~Leave() { b = false; }
    } leave{busy_};
    const auto since = std::chrono::steady_clock::now() - step_started_;
    if (finished()) {
        // The loop that the last step should have ended still runs.
        if (since > kEffectTime)
            give_up("the driver's last step (" + std::to_string(steps_.size()) +
                    ") was done, but the program's loop still runs " +
                    std::to_string(kEffectTime.count()) + " s later");
        return;
    }
    if (since > kStepTime) {
        give_up("step " + std::to_string(next_ + 1) + " of the driver did not come true within " +
                std::to_string(kStepTime.count()) + " s");
        return;
    }
    if (on_tick) on_tick();
    // next_ counts from 0 and the messages from 1: with next_ at 1 after the first of several
    // steps, the watch reads "step 2 of the driver". The clock restarts only on success, so
    // repeated tries share one limit.
    if (steps_[next_]()) {
        ++next_;
        step_started_ = std::chrono::steady_clock::now();
        watch_.restart(finished() ? "the effect of the driver's last step"
                                  : "step " + std::to_string(next_ + 1) + " of the driver");
    }
}

void Driver::give_up(const std::string& why) {
    // The test fails with what is on the screen, and the windows that would keep it in a modal
    // loop are closed.
    ADD_FAILURE() << why << "; the windows of the program:\n" << describe_windows();
    // From here on tick() returns at once, and finished() holds even if steps were skipped; the
    // failure added above is what marks the test.
    gave_up_ = true;
    next_ = steps_.size();
    watch_.restart("the end of the program's loop after the driver gave up");
    if (HWND box = open_message_box(L"Üzenet")) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (ui::TAbl_uzen* form = open_message()) {
        form->esc_lehet = true;
        form->close();
    }
}

ui::TAbl_uzen* open_message() {
    for (HWND w : thread_windows())
        if (::IsWindowVisible(w))
            if (auto* f = dynamic_cast<ui::TAbl_uzen*>(gui::Control::from_handle(w))) return f;
    return nullptr;
}

HWND open_message_box(const std::wstring& caption, std::wstring* text) {
    for (HWND w : thread_windows()) {
        if (!::IsWindowVisible(w) || class_name(w) != L"#32770" || window_text(w) != caption)
            continue;
        if (text) {
            text->clear();
            for (HWND c : child_windows(w))
                if (_wcsicmp(class_name(c).c_str(), L"Static") == 0) *text += window_text(c);
        }
        return w;
    }
    return nullptr;
}

gui::Button* message_button(ui::TAbl_uzen& form, int number) {
    return dynamic_cast<gui::Button*>(form.find_component(L"Btn" + std::to_wstring(number)));
}

void press_key(WORD vk) {
    HWND target = ::GetFocus();
    if (!target)
        if (ui::TAbl_uzen* form = open_message()) target = form->handle();
    BYTE keys[256];
    ::GetKeyboardState(keys);
    const bool alt = keys[VK_MENU] & 0x80;
    const bool system = alt || vk == VK_F10;
    const UINT scan = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    // Bit 0 is the repeat count, bits 16 to 23 hold the scan code and bit 29 is the Alt flag; the
    // key-up adds bits 30 and 31. Alt+F4 with scan code 0x3E gives 0x203E0001 down and 0xE03E0001
    // up.
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (alt ? (1 << 29) : 0);
    const LPARAM up = down | (1u << 30) | (1u << 31);
    ::PostMessageW(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
    ::PostMessageW(target, system ? WM_SYSKEYUP : WM_KEYUP, vk, up);
}

// Reads the whole table first so that the other keys keep their state. Call it before press_key(),
// which takes Alt from the same table, and undo it only after the posted key was handled.
void set_alt_down(bool down) {
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_MENU] = down ? 0x80 : 0;
    keys[VK_LMENU] = keys[VK_MENU];
    ::SetKeyboardState(keys);
}

void click(HWND button) {
    // Two posted mouse messages can be split by a focus change that the X server delivers
    // between them (the button lets go of its press when it loses the focus), and the click
    // is lost; BM_CLICK presses and lets go in one call.
    ::SendMessageW(button, BM_CLICK, 0, 0);
}

// Posted rather than sent: a refused close may open a message box, and its nested loop inside the
// step would keep busy_ set, so no later step could answer the box.
void click_title_close(HWND window) {
    // What the title bar's close button sends to its window.
    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

Step when_message_open(std::function<void(ui::TAbl_uzen&)> act) {
    return [act] {
        ui::TAbl_uzen* form = open_message();
        if (!form) return false;
        act(*form);
        return true;
    };
}

Step when_message_box(const std::wstring& caption,
                      std::function<void(HWND, const std::wstring&)> act) {
    return [caption, act] {
        std::wstring text;
        HWND box = open_message_box(caption, &text);
        if (!box) return false;
        act(box, text);
        return true;
    };
}

ui::MessageSettings ok_message(std::wstring icon, std::vector<std::wstring> lines) {
    return {.caption = L"Cím",
            .icon = std::move(icon),
            .lines = std::move(lines),
            .buttons = {L"&OK"},
            .default_button = 1};
}

ShownMessage inspect(ui::TAbl_uzen& form) {
    ShownMessage shown;
    for (std::size_t i = 0; i < form.component_count(); ++i) {
        gui::Component& c = form.component(i);
        if (auto* label = dynamic_cast<gui::Label*>(&c)) {
            if (label != &form.LblIdo && label->visible()) shown.labels.push_back(label);
        } else if (auto* memo = dynamic_cast<gui::Memo*>(&c)) {
            shown.memo = memo;
        } else if (auto* button = dynamic_cast<gui::Button*>(&c)) {
            if (ui::is_button_name(button->name())) shown.buttons.push_back(button);
        }
    }
    shown.client_width = form.client_width();
    shown.client_height = form.client_height();
    HWND focus = ::GetFocus();
    shown.focused = gui::Control::from_handle(focus);
    shown.form_focused = focus == form.handle();
    return shown;
}

std::int8_t show_and_inspect(
    gui::Component& owner, const std::function<std::int8_t()>& show,
    const std::function<void(ui::TAbl_uzen&, const ShownMessage&)>& check) {
    // The driver has to exist before show(), which blocks until the step below has closed the
    // window. If show() opens no window, the step is left undone and the check of finished()
    // fails.
    Driver d(owner);
    d.then(when_message_open([&](ui::TAbl_uzen& form) {
        const ShownMessage shown = inspect(form);
        check(form, shown);
        if (!shown.buttons.empty())
            click(shown.buttons.front()->handle());
        else
            press_key(VK_ESCAPE);
    }));
    const std::int8_t result = show();
    EXPECT_TRUE(d.finished());
    return result;
}

}  // namespace ledg::test
