// What the update tells on the way: the log's lines of the file work (SwapLog), and each wait
// for a file that another program holds, on the checklist while it lasts and in the log when it
// takes longer than half a second, with the side copies and temporary files that a hold kept
// for now.
#pragma once

#include <string>

#include "app/swap_log.h"

namespace ledg::gui {
class ChecklistLabel;
class Control;
}  // namespace ledg::gui

namespace ledg::app {

class UpdateProgress : public SwapLog {
  public:
    // The wait is shown on checklist's second line, then window is repainted; log lines begin
    // with prefix.
    UpdateProgress(gui::ChecklistLabel& checklist, gui::Control& window, const UpdateLog* log,
                   std::wstring prefix);

    // No file is waited for from now on (a folder that refuses every file).
    void wait_for_nothing() { budget_ = std::chrono::milliseconds(0); }

    std::chrono::milliseconds hold_budget() const override { return budget_; }
    void holding(const std::wstring& path) override;
    void hold_ended(const std::wstring& path, std::chrono::milliseconds waited,
                    bool released) override;
    void left(const std::wstring& path) override;

    // Whether a side copy or temporary file was left behind by a hold.
    bool leftovers() const { return leftovers_; }

  private:
    void show(const std::wstring& text);

    gui::ChecklistLabel& checklist_;
    gui::Control& window_;
    std::chrono::milliseconds budget_ = win::kHoldBudget;
    std::wstring shown_;
    bool leftovers_ = false;
};

}  // namespace ledg::app
