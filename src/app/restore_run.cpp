#include "app/restore_run.h"

#include "app/exit_codes.h"
#include "app/update_log.h"
#include "app/verify_run.h"
#include "ui/message_dialog.h"
#include "update/engine.h"
#include "update/restore.h"

namespace ledg::app {

namespace {

// Messages in message windows, events in the log; there is no checklist.
class RestoreProgress : public update::Progress {
  public:
    explicit RestoreProgress(const UpdateLog& log) : log_(log) {}
    void advance() override {}
    void clear_steps() override {}
    void tell(const std::wstring& text) override { ui::show_info(text); }
    void log(const std::wstring& event) override { log_.write(event); }

  private:
    const UpdateLog& log_;
};

}  // namespace

int run_restore(const std::vector<std::wstring>& params, const UpdateLog& log) {
    RestoreProgress progress(log);
    const install::Location location = find_installation(params, log);
    if (!location.found()) {
        progress.tell(location.failure);
        return kExitNotCompleted;
    }
    // An update or a restore cut off by a kill is finished or undone first, as at every start.
    update::recover_at_start(location.settings, progress);
    const auto outcome = update::restore_previous(location.settings, progress);
    return outcome == update::RestoreOutcome::Restored ? kExitCompleted : kExitNotCompleted;
}

}  // namespace ledg::app
