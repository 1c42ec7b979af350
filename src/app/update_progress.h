// What the update tells on the way: each file written (to the log); each wait for a file that
// another program holds (on the checklist while it lasts, and in the log when it takes longer
// than half a second); the files removed; the side copies and temporary files that a hold kept
// for now.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/file_swap.h"

namespace ledg::gui {
class ChecklistLabel;
class Control;
}  // namespace ledg::gui

namespace ledg::app {

class UpdateProgress : public SwapEvents {
  public:
    using Log = std::function<void(const std::wstring&)>;
    // The wait is shown on checklist's second line, then the window is repainted.
    UpdateProgress(gui::ChecklistLabel& checklist, gui::Control& window, Log log);

    void holding(const std::wstring& path) override;
    void hold_ended(const std::wstring& path, std::chrono::milliseconds waited,
                    bool released) override;
    void removed(const std::wstring& path) override;
    void left(const std::wstring& path) override;
    void replaced(const std::wstring& path, std::uint64_t size,
                  const Sha256Digest& sha256) override;

    // Whether a side copy or temporary file was left behind by a hold.
    bool leftovers() const { return leftovers_; }

  private:
    void show(const std::wstring& text);

    gui::ChecklistLabel& checklist_;
    gui::Control& window_;
    Log log_;
    std::wstring shown_;
    bool leftovers_ = false;
};

// "írva: <path> (<size> bájt, SHA-256 <hex>)"
std::wstring written_event(const std::wstring& path, std::uint64_t size,
                           const Sha256Digest& sha256);

}  // namespace ledg::app
