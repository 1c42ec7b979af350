// The main window's index check: the menu entry "Index ellenőrzés", the database of the year in
// the folder box, and the walk through the catalogue with the table's name in the caption.
#include "app/U_conv.h"

#include <windows.h>

#include "install/path_utils.h"
#include "install/settings.h"
#include "maintenance/catalogue.h"
#include "maintenance/index_check.h"
#include "platform/win/handle.h"
#include "ui/message_dialog.h"

namespace ledg::app {

void TAbl_konv::Indexellenrzs1Click() {
    set_cursor(gui::Cursor::HourGlass);
    win::ScopeExit restore([this] { set_cursor(gui::Cursor::Default); });
    const std::wstring year_component = install::extract_field(utprg.text(), L'V', L'\\', 1);
    const auto& s = install::settings();
    if (s.db_name.empty())
        ui::show_info(
            L"Üres az adatbázis név ! (prg indulás és útvonal átírás után rögtön "
            L"indítható az Indexelés)");
    index_check_database = database_elozo(s.db_name, year_component);
    check_all_tables();
}

std::wstring TAbl_konv::database_elozo(const std::wstring& DataBase, const std::wstring& Ev) {
    return maintenance::database_of_year(DataBase, install::settings().current_year, Ev);
}

void TAbl_konv::check_all_tables() {
    for (const auto& row : maintenance::index_catalogue)
        check_catalogue_row(std::wstring(row.table), std::wstring(row.index_spec));
    set_caption(L"Kész!");
}

void TAbl_konv::check_catalogue_row(const std::wstring& table, const std::wstring& notation) {
    // The work runs on this thread: paint now so that the operator sees the table's name. The
    // new caption is drawn as it is set; what else is out of date (a part of the window that
    // was covered) is painted here, not the whole window with every control each time.
    set_caption(table);
    ::RedrawWindow(handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    maintenance::check_table_indexes(install::settings().session_name, index_check_database, table,
                                     notation);
}

}  // namespace ledg::app
