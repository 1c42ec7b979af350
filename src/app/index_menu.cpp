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
#include "maintenance/check_report.h"
#include "maintenance/database_indexes.h"
#include "maintenance/full_index_check.h"
#include "maintenance/index_check.h"
#include "maintenance/request_lanes.h"
#include "platform/edb/database.h"
#include "platform/edb/edb_error.h"
#include "platform/edb/session.h"
#include "platform/gui/timer.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"
#include "ui/message_dialog.h"

namespace ledg::app {

void TAbl_konv::Indexellenrzs1Click() { run_index_check(false); }

void TAbl_konv::Teljesindexellenrzs1Click() { run_index_check(true); }

void TAbl_konv::run_index_check(bool full) {
    if (index_check_running_) return;
    end_message_.reset();
    // Stopped by closing the window: it closes now that the lanes are free.
    if (!index_check_to_end(full)) {
        close();
        return;
    }
    // Tables that a rebuild cannot mend: the operator is told, once the window is free again.
    if (end_message_) ui::show_info(*end_message_);
}

namespace {

// The table's place in the walk, as the full check's caption shows it: "24/67 GYOSSZ".
std::wstring position_of(const std::wstring& table) {
    const auto& catalogue = maintenance::index_catalogue;
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].table == table)
            return std::to_wstring(i + 1) + L"/" + std::to_wstring(catalogue.size()) + L" " + table;
    return table;
}

}  // namespace

void TAbl_konv::show_damaged(const std::wstring& table, bool full) {
    // The full check's timer shows it from now on instead of where the walk is: the lanes tell
    // a table a while after the walk has passed it.
    if (full) damaged_position_ = position_of(table) + L": a tábla sérült";
    set_caption(full ? damaged_position_ : table + L": a tábla sérült");
    ::RedrawWindow(handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool TAbl_konv::index_check_to_end(bool full) {
    index_check_running_ = true;
    win::ScopeExit restore([this] {
        set_cursor(gui::Cursor::Default);
        index_check_running_ = false;
        commands_live(true);
    });
    const std::wstring year_component = install::extract_field(utprg.text(), L'V', L'\\', 1);
    const auto& s = install::settings();
    // The run's database on the session that the statements name.
    edb::Database database(edb::session_named(s.session_name),
                           database_of_year(s.db_name, year_component));
    // Nothing is connected until the first index is built, except for the full check, whose
    // lanes log in at once, while the window sets itself up for the check.
    maintenance::RequestLanes lanes(database);
    if (full) lanes.log_in_now();
    set_cursor(gui::Cursor::HourGlass);
    commands_live(false);
    if (s.db_name.empty())
        ui::show_info(
            L"Üres az adatbázis név ! (prg indulás és útvonal átírás után rögtön "
            L"indítható az Indexelés)");
    running_lanes_ = &lanes;
    win::ScopeExit forget([this] { running_lanes_ = nullptr; });
    // The walk's own requests (the catalogue, the look at each table, a table's check and
    // repair) wait with the window live, as the lanes do: closing it can stop them too.
    database.session().SetWaitsLive(true);
    win::ScopeExit not_live([&database] { database.session().SetWaitsLive(false); });
    index_check_database = database.DatabaseName();
    check_position_.clear();
    damaged_position_.clear();
    maintenance::CheckReport report(
        full ? L"Teljes index ellenőrzés" : L"Index ellenőrzés", index_check_database,
        [this](const std::wstring& line) { log(line); },
        [this, full](const std::wstring& table) { show_damaged(table, full); });
    std::optional<maintenance::FullIndexCheck> full_check;
    // The full check's walk hands several tables over a moment apart: the caption shows its
    // first table at once and then where it is at every tick, which comes while it waits for
    // the lanes (a caption drawn for every table costs more than the table's hand-over).
    std::optional<gui::Timer> place_shown;
    if (full) {
        full_check.emplace(report);
        place_shown.emplace(this, kPlaceShownEvery);
        place_shown->on_timer = [this] { show_place(); };
    }
    const std::wstring stopped = L"Index ellenőrzés megszakítva a kezelő kérésére, ";
    try {
        check_all_tables(database, lanes, report, full_check ? &*full_check : nullptr);
    } catch (const maintenance::RequestLanes::Cancelled&) {
        log(stopped + index_check_database + L": " + check_position_);
        return false;
    } catch (const std::exception& e) {
        // An error that came after the stop (a lock waited out meanwhile) ends the run as the
        // stop does; the log keeps it, unless it is the cancel of the walk's own request, which
        // says nothing more than the stop.
        if (!lanes.cancelled()) {
            // The caption keeps the table at which the error ended the walk, not the one of the
            // timer's last tick: the table a lane was at when its error came (the lanes work
            // behind the walk), else where the walk was.
            const std::wstring& at = lanes.failed() ? lanes.failed_at() : std::wstring();
            if (!at.empty())
                set_caption(full ? position_of(at) : at);
            else if (full)
                set_caption(check_position_);
            throw;
        }
        const auto* server = dynamic_cast<const edb::EEDBError*>(&e);
        log(stopped + index_check_database + L": " + check_position_ +
            (server && server->state() == L"57014" ? L""
                                                   : L" (" + win::from_utf8(e.what()) + L")"));
        return false;
    }
    log(full_check ? full_check->summary_line() : report.summary_line());
    end_message_ = report.end_message();
    return true;
}

void TAbl_konv::FormCloseQuery(bool& can_close) {
    if (!index_check_running_) return;
    can_close = false;
    // Before the walk (its first message) there is nothing to stop; a stop asked for is on
    // its way.
    if (!running_lanes_ || running_lanes_->cancelled()) return;
    const std::int8_t answer =
        ui::message_dialog({.caption = L"Index ellenőrzés",
                            .icon = L"kerd",
                            .lines = {L"Az index ellenőrzés még fut (" + check_position_ + L").",
                                      L"Leállítja, és kilép a programból?"},
                            .buttons = {L"&Igen", L"&Nem"},
                            .default_button = 2});
    // The question waited in a loop of its own: the check may have ended meanwhile.
    if (answer != 1 || !running_lanes_) return;
    set_caption(L"Leállítás...");
    running_lanes_->cancel();
}

void TAbl_konv::show_place() {
    // Once a stop is asked for, the caption says so.
    const std::wstring& place = damaged_position_.empty() ? check_position_ : damaged_position_;
    if (!running_lanes_ || running_lanes_->cancelled() || place.empty() || caption() == place)
        return;
    set_caption(place);
}

void TAbl_konv::commands_live(bool live) {
    if (!live) ::SetFocus(handle());  // the shortcuts (F10, Esc) still reach the window
    bStart.set_enabled(live);
    BitBtn2.set_enabled(live);
    utprg.set_enabled(live);
    PopupMenu1.auto_popup = live;
    if (live && ::IsWindowVisible(handle())) utprg.set_focus();
}

LRESULT TAbl_konv::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
    // The system menu (Alt, Alt+Space, the title bar) would hold the check in the menu's loop.
    if (index_check_running_ && msg == WM_SYSCOMMAND &&
        ((wp & 0xFFF0) == SC_KEYMENU || (wp & 0xFFF0) == SC_MOUSEMENU))
        return 0;
    return gui::Form::handle_message(msg, wp, lp);
}

std::wstring TAbl_konv::database_of_year(const std::wstring& db_name, const std::wstring& year) {
    return maintenance::database_of_year(db_name, install::settings().current_year, year);
}

void TAbl_konv::check_all_tables(edb::Database& database, maintenance::RequestLanes& lanes,
                                 maintenance::CheckReport& report,
                                 maintenance::FullIndexCheck* full_check) {
    // The full check gives every table to the lanes, which log in as it starts: the first of
    // them free asks the walk's first question (the catalogue of the tables' indexes).
    const std::size_t tables = maintenance::index_catalogue.size();
    std::vector<std::wstring> names;
    for (const auto& row : maintenance::index_catalogue) names.emplace_back(row.table);
    // Which tables the database has and their indexes: asked once, at the first table.
    maintenance::DatabaseIndexes found(database, std::move(names), full_check ? &lanes : nullptr);
    for (std::size_t i = 0; i < tables; ++i) {
        const auto& row = maintenance::index_catalogue[i];
        const std::wstring table(row.table);
        check_position_ = std::to_wstring(i + 1) + L"/" + std::to_wstring(tables) + L" " + table;
        // The full check shows where it is by its timer (show_place), its first table at once.
        const std::wstring caption = !full_check ? table : i == 0 ? check_position_ : L"";
        check_catalogue_row(caption, table, std::wstring(row.index_spec), database, found, lanes,
                            report, full_check);
    }
    if (full_check) full_check->hand_over_waiting(lanes);
    lanes.wait_all();
    // "Kész!" with what the check did and found.
    set_caption(report.end_caption());
}

void TAbl_konv::check_catalogue_row(const std::wstring& caption, const std::wstring& table,
                                    const std::wstring& notation, edb::Database& database,
                                    maintenance::DatabaseIndexes& found,
                                    maintenance::RequestLanes& lanes,
                                    maintenance::CheckReport& report,
                                    maintenance::FullIndexCheck* full_check) {
    lanes.poll();
    // The work runs on this thread: paint now so that the operator sees the table's name. The
    // new caption is drawn as it is set; what else is out of date (a part of the window that
    // was covered) is painted here, not the whole window with every control each time.
    if (!caption.empty()) {
        set_caption(caption);
        ::RedrawWindow(handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    try {
        maintenance::check_table_indexes(
            database, table, notation, found, lanes, report,
            full_check ? full_check->follow_up(table, found, lanes) : maintenance::TableFollowUp{});
    } catch (const edb::EEDBError& e) {
        // The full check reports a table that another user keeps locked and goes on; an error of
        // a lane ends it.
        if (!full_check || e.ErrorCode() != edb::kErrorLock || lanes.failed()) throw;
        full_check->table_locked(table);
    }
}

}  // namespace ledg::app
