#include "app/exit_codes.h"

namespace ledg::app {

int exit_code(const std::optional<update::Outcome>& outcome, bool help_shown,
              bool ended_from_error_report) {
    if (outcome && update::completed(*outcome)) {
        if (*outcome == update::Outcome::LocalOnly) return kExitCompletedLocallyOnly;
        return *outcome == update::Outcome::NoPackages ? kExitCompletedWithoutPackages
                                                       : kExitCompleted;
    }
    if (help_shown) return kExitCompleted;
    if (ended_from_error_report) return kExitErrorReport;
    return kExitNotCompleted;
}

}  // namespace ledg::app
