#include "app/restore_run.h"

#include "app/exit_codes.h"
#include "app/program_application.h"
#include "app/update_log.h"
#include "app/verify_run.h"
#include "platform/error_text.h"
#include "platform/gui/application.h"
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

// What a restore that changed nothing met, in a few words.
const wchar_t* why_not(update::RestoreOutcome outcome) {
    using update::RestoreOutcome;
    switch (outcome) {
        case RestoreOutcome::NothingKept:
            return L"nincs visszaállítható előző változat";
        case RestoreOutcome::KeptDiffers:
            return L"egy megőrzött fájl hiányzik vagy megváltozott";
        case RestoreOutcome::Busy:
            return L"egy másik frissítés módosítja a mappát";
        case RestoreOutcome::Blocked:
            return L"a program fájlja nem cserélhető (fut, vagy csak olvasható)";
        case RestoreOutcome::Held:
            return L"egy fájlt egy másik program használ";
        default:
            return L"egy fájl nem írható";
    }
}

RunEnd restore(const CommandLine& command, const UpdateLog& log) {
    RestoreProgress progress(log);
    const install::Location location = find_installation(command.params, log);
    if (!location.found()) {
        progress.tell(location.failure);
        return {kExitNotCompleted, L"nem állt vissza: nincs telepítés"};
    }
    // An update or a restore cut off by a kill is finished or undone first, as at every start.
    update::recover_at_start(location.settings, progress);
    const auto outcome = update::restore_previous(location.settings, progress);
    if (outcome == update::RestoreOutcome::Restored)
        return {kExitCompleted, L"az előző változat visszaállítva"};
    return {kExitNotCompleted, L"nem állt vissza: " + std::wstring(why_not(outcome))};
}

}  // namespace

// The restore opens no main window and no database session: only its messages.
RunEnd run_restore(const CommandLine& command, const UpdateLog& log) {
    const auto app = make_application(command, log);
    try {
        return restore(command, log);
    } catch (...) {
        gui::Application::report_exception(std::current_exception());
    }
    return {kExitErrorReport, L"váratlan hiba: " + operator_summary(app->last_reported_error())};
}

}  // namespace ledg::app
