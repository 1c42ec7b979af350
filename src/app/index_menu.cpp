// The main window's index checks: the menu entries "Index ellenőrzés" and "Teljes index
// ellenőrzés", the database of the year in the folder box, the walk through the catalogue with
// the table's name in the caption, and for the full check every index read whole, its findings
// in the update log.
#include "app/U_conv.h"

#include <windows.h>

#include <optional>

#include "install/path_utils.h"
#include "install/settings.h"
#include "maintenance/catalogue.h"
#include "maintenance/database_indexes.h"
#include "maintenance/full_index_check.h"
#include "maintenance/index_check.h"
#include "maintenance/request_lanes.h"
#include "platform/edb/edb_error.h"
#include "platform/win/handle.h"
#include "ui/message_dialog.h"

namespace ledg::app {

void TAbl_konv::Indexellenrzs1Click() { run_index_check(false); }

void TAbl_konv::Teljesindexellenrzs1Click() { run_index_check(true); }

void TAbl_konv::run_index_check(bool full) {
    if (index_check_running_) return;
    index_check_running_ = true;
    set_cursor(gui::Cursor::HourGlass);
    win::ScopeExit restore([this] {
        set_cursor(gui::Cursor::Default);
        index_check_running_ = false;
    });
    const std::wstring year_component = install::extract_field(utprg.text(), L'V', L'\\', 1);
    const auto& s = install::settings();
    if (s.db_name.empty())
        ui::show_info(
            L"Üres az adatbázis név ! (prg indulás és útvonal átírás után rögtön "
            L"indítható az Indexelés)");
    index_check_database = database_elozo(s.db_name, year_component);
    std::optional<maintenance::FullIndexCheck> full_check;
    if (full)
        full_check.emplace(index_check_database, [this](const std::wstring& line) { log(line); });
    // Nothing is connected until the first index is built or checked.
    maintenance::RequestLanes lanes(s.session_name, index_check_database);
    check_all_tables(lanes, full_check ? &*full_check : nullptr);
    if (full_check) log(full_check->summary_line());
}

std::wstring TAbl_konv::database_elozo(const std::wstring& DataBase, const std::wstring& Ev) {
    return maintenance::database_of_year(DataBase, install::settings().current_year, Ev);
}

void TAbl_konv::check_all_tables(maintenance::RequestLanes& lanes,
                                 maintenance::FullIndexCheck* full_check) {
    const std::size_t tables = maintenance::index_catalogue.size();
    std::vector<std::wstring> names;
    for (const auto& row : maintenance::index_catalogue) names.emplace_back(row.table);
    // Which tables the database has and their indexes: asked once, at the first table.
    maintenance::DatabaseIndexes database(install::settings().session_name, index_check_database,
                                          std::move(names));
    for (std::size_t i = 0; i < tables; ++i) {
        const auto& row = maintenance::index_catalogue[i];
        const std::wstring table(row.table);
        check_catalogue_row(
            full_check ? std::to_wstring(i + 1) + L"/" + std::to_wstring(tables) + L" " + table
                       : table,
            table, std::wstring(row.index_spec), database, lanes, full_check);
    }
    lanes.wait_all();
    set_caption(L"Kész!");
}

void TAbl_konv::check_catalogue_row(const std::wstring& caption, const std::wstring& table,
                                    const std::wstring& notation,
                                    maintenance::DatabaseIndexes& database,
                                    maintenance::RequestLanes& lanes,
                                    maintenance::FullIndexCheck* full_check) {
    // The work runs on this thread: paint now so that the operator sees the table's name. The
    // new caption is drawn as it is set; what else is out of date (a part of the window that
    // was covered) is painted here, not the whole window with every control each time.
    set_caption(caption);
    ::RedrawWindow(handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    lanes.poll();
    try {
        maintenance::check_table_indexes(
            install::settings().session_name, index_check_database, table, notation, database,
            lanes, full_check ? full_check->follow_up(table, lanes) : maintenance::TableFollowUp{});
    } catch (const edb::EEDBError& e) {
        // The full check reports a table that another user keeps locked and goes on; an error of
        // a lane ends it.
        if (!full_check || e.ErrorCode() != edb::kErrorLock || lanes.failed()) throw;
        full_check->table_locked(table);
    }
}

}  // namespace ledg::app
