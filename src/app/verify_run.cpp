#include "app/verify_run.h"

#include "app/exit_codes.h"
#include "app/update_log.h"
#include "install/locator.h"
#include "install/path_utils.h"
#include "install/settings.h"
#include "update/kept_version.h"
#include "update/verify.h"

namespace ledg::app {

install::Location find_installation(const std::vector<std::wstring>& params, const UpdateLog& log) {
    const auto readers = install::LocatorReaders::system(false);
    install::InstallationSettings given;
    given.current_year = install::kUpdateYear;
    given.program_dir = install::add_backslash(
        install::program_folder_candidate(params, given.current_year, readers));
    install::Location location = install::locate_installation(given, readers);
    if (location.found())
        log.write(install::describe_installation(location.settings));
    else
        log.write(L"nincs telepítés: " + location.failure + L" (" + given.program_dir + L")");
    return location;
}

int run_verify(const std::vector<std::wstring>& params, const UpdateLog& log) {
    const install::Location location = find_installation(params, log);
    if (!location.found()) return kExitNotCompleted;
    const auto& s = location.settings;
    // The folder the update would write: the network year folder when its share is there.
    const bool network =
        !s.network_dir.empty() && install::make_folder(location.network_base, false);
    const std::wstring& folder = network ? s.network_dir : s.program_dir;
    const update::Verification verification = update::verify_folder(folder);
    for (const auto& line : update::describe(verification, folder)) log.write(line);
    // The previous version kept for /restore is told, and changes nothing of the answer.
    log.write(update::describe_kept(update::check_kept(folder), folder));
    return verification.intact() ? kExitCompleted : kExitNotIntact;
}

}  // namespace ledg::app
