#include "app/exit_codes.h"

#include "app/U_conv.h"
#include "platform/gui/application.h"

namespace ledg::app {

int exit_code(const TAbl_konv& main_window, const gui::Application& app) {
    if (main_window.update_completed()) {
        // The share missed matters more than a package: the workstations keep the old program.
        if (main_window.network_missed()) return kExitCompletedLocallyOnly;
        return main_window.packages_failed() ? kExitCompletedWithoutPackages : kExitCompleted;
    }
    if (main_window.help_shown()) return kExitCompleted;
    if (app.ended_from_error_report()) return kExitErrorReport;
    return kExitNotCompleted;
}

}  // namespace ledg::app
