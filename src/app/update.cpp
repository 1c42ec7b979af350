// The main window's side of the update: the update itself is the engine's (update/engine.h);
// the window shows its steps on the checklist, its messages in message windows, and writes its
// events to the log.
#include <windows.h>

#include "app/U_conv.h"
#include "app/update_log.h"
#include "install/settings.h"
#include "platform/checked.h"
#include "ui/message_dialog.h"

namespace ledg::app {

void TAbl_konv::start() {
    outcome_ = update::run_update(install::settings(), silent, *this);
    if (update::completed(*outcome_)) close();
}

void TAbl_konv::advance() {
    Jelol();
    // The copying blocks the window: each mark must be on screen before the work it marks.
    repaint();
}

void TAbl_konv::clear_steps() { Jelol_torol(); }

void TAbl_konv::tell(const std::wstring& text) { ui::show_info(text); }

void TAbl_konv::log(const std::wstring& event) {
    if (log_) log_->write(event);
}

// The checklist's second line holds the note of a wait for a held file while it lasts; what
// stood there before comes back after it.
void TAbl_konv::waiting(const std::wstring& note) {
    constexpr std::size_t kNoteLine = 1;
    if (JvInstallLabel1.line_count() <= kNoteLine) return;
    if (!note.empty() && !waiting_) waiting_ = JvInstallLabel1.line_text(kNoteLine);
    JvInstallLabel1.set_line_text(kNoteLine, note.empty() ? waiting_.value_or(L"") : note);
    if (note.empty()) waiting_.reset();
    repaint();
    // The window is not drawn anew while the update runs; looking at the queue now and then
    // keeps the system from taking it for a hung program during a wait of seconds.
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

void TAbl_konv::Jelol() {
    const auto lines = static_cast<std::int32_t>(JvInstallLabel1.line_count());
    if (checklist_step_ >= lines) return;
    const gui::FontStyle bold{true, false, false};
    if (checklist_step_ == 0) {
        JvInstallLabel1.set_line_exclusive(0, 0, bold);
    } else {
        JvInstallLabel1.set_line(static_cast<std::size_t>(checklist_step_), 0, bold);
        JvInstallLabel1.set_line(static_cast<std::size_t>(checklist_step_ - 1), 1,
                                 JvInstallLabel1.font().style);
    }
    ++checklist_step_;
}

void TAbl_konv::Jelol_torol() {
    const auto lines = checked<std::uint8_t>(JvInstallLabel1.line_count());
    for (std::size_t i = 0; i < lines; ++i)
        JvInstallLabel1.set_line(i, -1, JvInstallLabel1.font().style);
    checklist_step_ = 0;
}

}  // namespace ledg::app
