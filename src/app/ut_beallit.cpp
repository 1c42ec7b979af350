// The main window's side of the locator: the folder box, the message when the folder holds no
// installation, the log, the recovery of an interrupted update and the database session.
#include <windows.h>

#include "app/U_conv.h"
#include "data/U_Data.h"
#include "install/locator.h"
#include "install/path_utils.h"
#include "install/settings.h"
#include "platform/gui/application.h"
#include "update/engine.h"

namespace ledg::app {

// A session connected by an earlier call is left alone, even when the server settings read
// now differ: they take effect in the next run.
void TAbl_konv::open_session_when_closed() {
    if (data_ && !data_->EDBSession1.Connected()) data::open_session(*data_);
}

bool TAbl_konv::ut_beallit(bool init) {
    auto& s = install::settings();
    const auto readers = install::LocatorReaders::system(true);
    if (init) {
        utprg.set_text(install::program_folder_candidate(params_, s.current_year, readers));
        s.program_dir = install::add_backslash(utprg.text());
    }
    const install::Location location = install::locate_installation(s, readers);
    s = location.settings;
    if (!location.found()) {
        ended_why_ = L"nincs telepítés (" + location.failure + L"): " + s.program_dir;
        const auto* app = gui::Application::current();
        gui::message_box(location.failure, app ? app->title() : L"", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Every path the run will build fits the system's limit, or nothing changes.
    install::check_path_limits(location, update::appended_names(s.current_year));
    // The network year folder is created on every call, so showing the window creates it.
    if (!install::create_network_year_folder(location))
        log(L"figyelmeztetés: a hálózati évmappa nem hozható létre: " + location.network_base +
            s.current_year + L" (a hálózatról induló gépek a régi programot kapják)");
    // The locator runs at show and again at the start: the log gets the installation once
    // unless it changed.
    if (std::wstring installation = install::describe_installation(s);
        installation != logged_installation_) {
        log(installation);
        logged_installation_ = std::move(installation);
    }
    // An update cut off by a kill or a power loss is finished or undone before anything else
    // uses the program folders.
    update::recover_at_start(s, *this);
    open_session_when_closed();
    return true;
}

}  // namespace ledg::app
