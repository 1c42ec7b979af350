#include "app/update_progress.h"

#include <windows.h>

#include "platform/gui/checklist_label.h"

namespace ledg::app {

namespace {

// The checklist's second line: empty while the program files are copied, the step in progress
// afterwards; a wait is noted there while it lasts.
constexpr std::size_t kNoteLine = 1;

// Shorter waits are the everyday cost of a scanner and not worth a line of the log.
constexpr std::chrono::milliseconds kWorthLogging{500};

std::wstring file_name(const std::wstring& path) {
    const auto slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

UpdateProgress::UpdateProgress(gui::ChecklistLabel& checklist, gui::Control& window,
                               const UpdateLog* log, std::wstring prefix)
    : SwapLog(log, std::move(prefix)), checklist_(checklist), window_(window) {}

void UpdateProgress::show(const std::wstring& text) {
    if (text == shown_ || checklist_.line_count() <= kNoteLine) return;
    shown_ = text;
    checklist_.set_line_text(kNoteLine, text);
    window_.repaint();
}

void UpdateProgress::holding(const std::wstring& path) {
    show(L"Várakozás: " + file_name(path) + L" (egy másik program használja)");
    // The window is not drawn anew while the update runs; looking at the queue now and then
    // keeps the system from taking it for a hung program during a wait of seconds.
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

void UpdateProgress::hold_ended(const std::wstring& path, std::chrono::milliseconds waited,
                                bool released) {
    show(L"");
    if (waited >= kWorthLogging)
        write(L"várakozás: " + path + L" (egy másik program használta), " +
              std::to_wstring(waited.count()) + L" ms, " +
              (released ? L"felszabadult" : L"nem szabadult fel"));
}

void UpdateProgress::left(const std::wstring& path) {
    leftovers_ = true;
    write(L"most nem törölhető, mert egy másik program használja (később törlődik): " + path);
}

}  // namespace ledg::app
