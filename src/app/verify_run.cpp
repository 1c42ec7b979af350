#include "app/verify_run.h"

#include "app/exit_codes.h"
#include "app/update_log.h"
#include "install/locator.h"
#include "install/path_utils.h"
#include "install/settings.h"
#include "platform/checked.h"
#include "platform/error_text.h"
#include "platform/win/win32_error.h"
#include "update/engine.h"
#include "update/kept_version.h"
#include "update/verify.h"

namespace ledg::app {

install::Location find_installation(const std::vector<std::wstring>& params, const UpdateLog& log) {
    const auto readers = install::LocatorReaders::system(false);
    install::InstallationSettings given;
    given.current_year = install::kUpdateYear;
    install::Location location;
    try {
        given.program_dir = install::add_backslash(
            install::program_folder_candidate(params, given.current_year, readers));
        location = install::locate_installation(given, readers);
        // Every path the run will build fits the system's limit, or nothing changes.
        if (location.found())
            install::check_path_limits(location, update::appended_names(given.current_year));
    } catch (const RangeError&) {
        // Without a window the range error is the reason there is no installation to work on,
        // told as the operator's text tells it (what is too long, and its limit).
        location.failure = operator_summary(std::current_exception());
    }
    if (location.found())
        log.write(install::describe_installation(location.settings));
    else
        log.write(L"nincs telepítés: " + location.failure + L" (" + given.program_dir + L")");
    return location;
}

RunEnd run_verify(const CommandLine& command, const UpdateLog& log) {
    const install::Location location = find_installation(command.params, log);
    if (!location.found()) return {kExitNotCompleted, L"nincs telepítés: " + location.failure};
    const std::wstring folder = update::next_update_folder(location);
    const update::Verification verification = update::verify_folder(folder);
    for (const auto& line : update::describe(verification, folder)) log.write(line);
    // The previous version kept for /restore is told, and changes nothing of the answer.
    log.write(update::describe_kept(update::check_kept(folder), folder));
    using Answer = update::Verification::Answer;
    const Answer answer = verification.answer();
    const int code = answer == Answer::Current       ? kExitCompleted
                     : answer == Answer::NeedsUpdate ? kExitNotIntact
                                                     : kExitDamaged;
    return {code, update::verdict(verification)};
}

}  // namespace ledg::app
