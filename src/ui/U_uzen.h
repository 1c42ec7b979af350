// The message window: icon, countdown label and timer, the shortcut menu (F10, Esc, Alt+F4),
// and the rules for its numbered buttons "Btn1", "Btn2", ... and for closing it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/form.h"
#include "platform/gui/image.h"
#include "platform/gui/image_list.h"
#include "platform/gui/label.h"
#include "platform/gui/popup_menu.h"
#include "platform/gui/timer.h"

namespace ledg::ui {

class TAbl_uzen : public gui::Form {
  public:
    explicit TAbl_uzen(gui::Component* owner);

    gui::Image& Image1;
    gui::Label& LblIdo;
    gui::PopupMenu& PopupMenu1;
    gui::MenuItem& OK1;
    gui::MenuItem& Kilps1;
    gui::MenuItem& Kilps2;
    gui::ImageList& ImageList1;
    gui::Timer& Timer1;

    void FormCreate();
    void FormShow();
    // Click of a numbered button: its number is the result.
    void BtnClick(gui::Component& sender);
    // F10: presses the button captioned "OK", whatever its case and "&".
    void OK1Click();
    // Esc, Alt+F4: closes without a choice when that is allowed.
    void Kilps1Click();
    void FormCloseQuery(bool& can_close);
    void Timer1Timer();

  private:
    std::int32_t ButtonCount = 0;

  public:
    double fbv = 1.0;
    bool esc_lehet = true;
    std::int8_t gvissza = 0;
    std::int8_t def_btn = 0;
    std::uint16_t def_auto_nyom_mp = 0;
    std::wstring ikon;
};

// True for the numbered buttons' names: the first three characters are "Btn".
bool is_button_name(const std::wstring& name);
// The number in a numbered button's name ("Btn12" gives 12); raises ledg::RangeError when it
// does not fit the window's 8-bit result and std::invalid_argument when it is not a number.
std::int8_t button_number(const std::wstring& name);

}  // namespace ledg::ui
