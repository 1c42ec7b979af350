// Top-level windows: caption, client size, dialog frame, centring, show and close-query
// events, the modal loop, the active control, the form's cursor and proportional scaling.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/control.h"

namespace ledg::gui {

// Where a form appears when it is shown: where it was put, or centred on the screen.
enum class FormPosition { Designed, ScreenCenter };

class Form : public Control {
  public:
    // owner is normally the application, which frees the form at the latest when it ends.
    explicit Form(Component* owner);
    ~Form() override;

    std::wstring caption() const { return text(); }
    void set_caption(const std::wstring& caption) { set_text(caption); }
    void set_client_size(int width, int height);
    void center_on_screen();
    FormPosition position() const { return position_; }
    void set_position(FormPosition position) { position_ = position; }

    // Shows the form and raises on_show.
    void show();
    void hide();
    // Asks on_close_query; when allowed, hides the form (the main form ends the program).
    // A modal form only sets its modal result; its loop asks on_close_query.
    void close();
    // Shows the form modally: every other window of the program is disabled until it
    // closes. Returns the modal result.
    int show_modal();
    bool modal() const { return modal_; }
    int modal_result() const { return modal_result_; }
    void set_modal_result(int result) { modal_result_ = result; }

    Control* active_control() const { return active_control_; }
    void set_active_control(Control* control) { active_control_ = control; }

    Cursor cursor() const { return cursor_; }
    void set_cursor(Cursor cursor);

    bool scaled() const { return scaled_; }
    void set_scaled(bool scaled) { scaled_ = scaled; }
    void scale_by(int multiplier, int divisor) override;

    std::function<void()> on_show;
    std::function<void(bool& can_close)> on_close_query;

  protected:
    LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp) override;
    Form* as_form() override { return this; }
    Cursor client_cursor() const override { return cursor_; }
    void control_focused(Control& control) override { active_control_ = &control; }
    bool close_query();

  private:
    bool close_modal();

    bool modal_ = false;
    int modal_result_ = 0;
    Control* active_control_ = nullptr;
    Cursor cursor_ = Cursor::Default;
    bool scaled_ = false;
    FormPosition position_ = FormPosition::Designed;
};

}  // namespace ledg::gui
