// The main window of the updater: the program folder, the start button, the checklist of
// the update's progress and the popup menu. The update itself is the engine's
// (update/engine.h): the window shows its progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/button.h"
#include "platform/gui/checklist_label.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/image_list.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/popup_menu.h"
#include "update/engine.h"

namespace ledg::edb {
class Database;
}
namespace ledg::data {
class TData_Fo;
}
namespace ledg::maintenance {
class DatabaseIndexes;
class CheckReport;
class FullIndexCheck;
class RequestLanes;
}  // namespace ledg::maintenance

namespace ledg::app {

class UpdateLog;

// The main window's caption, also the name of the program in the log: the program's name and
// its version as a date, from the build ("Ledgora+ verzió frissítés - 2026.01.21").
extern const wchar_t kMainCaption[];

// How often the full check's caption follows its walk, in milliseconds.
inline constexpr unsigned kPlaceShownEvery = 100;

// The process-wide number and date formats, fixed when the main window is first shown.
void set_format_settings();

class TAbl_konv : public gui::Form, private update::Progress {
  public:
    // params: the command-line parameters after the program's name.
    TAbl_konv(gui::Component* owner, std::vector<std::wstring> params);

    // The data module whose session the locator opens (created right after this window).
    void set_data_module(data::TData_Fo* data) { data_ = data; }
    // The run's log (the update's events go there).
    void set_log(const UpdateLog* log) { log_ = log; }

    // Components, in creation order.
    gui::Panel& Panel2;
    gui::Label& Label1;
    gui::Edit& utprg;
    gui::Button& BitBtn2;
    gui::Button& bStart;
    gui::Panel& Panel1;
    gui::ImageList& ImageList1;
    gui::ChecklistLabel& JvInstallLabel1;
    gui::BrowseForFolderDialog& JvBrowseForFolderDialog1;
    gui::PopupMenu& PopupMenu1;
    gui::MenuItem& Frissts1;
    gui::MenuItem& Kzlnyadatokbetltse1;
    gui::MenuItem& Indexellenrzs1;
    gui::MenuItem& Teljesindexellenrzs1;
    gui::MenuItem& N1;
    gui::MenuItem& Kilps1;

    // True when the program was started with /silent or /verysilent: the update leaves out
    // its success message.
    bool silent = false;

    // Event handlers.
    void FormShow();
    void bStartClick();
    void BitBtn2Click();
    void PopupMenu1Popup();
    void Kzlnyadatokbetltse1Click();
    void Indexellenrzs1Click();
    void Teljesindexellenrzs1Click();
    void Kilps1Click();
    // While an index check runs, closing the window asks whether to stop it.
    void FormCloseQuery(bool& can_close);

    // Finds the installation (install/locator.h) and fills the installation settings, then
    // finishes or undoes an interrupted update of its folders and opens the database session;
    // false (after its message) when the program folder holds no main INI file. init: the
    // folder comes from the parameters and the registry, else from the folder box.
    bool ut_beallit(bool init);
    // The update (update::run_update) with this window as its progress; the window closes when
    // it completed.
    void start();
    // Advances the checklist by one line.
    void Jelol();
    // Clears every mark of the checklist.
    void Jelol_torol();

    // The index check: the database of the year in the folder box (the installation's database
    // name with its current year replaced by that year), the walk through the catalogue ("Kész!"
    // at its end, with the report's numbers), and one catalogue row with its caption. The indexes
    // are built on the lanes; the walk ends when they are done. With full_check each table's
    // indexes are then read whole on its lane, and a table that stays locked is reported while
    // the walk goes on.
    std::wstring database_of_year(const std::wstring& db_name, const std::wstring& year);
    void check_all_tables(edb::Database& database, maintenance::RequestLanes& lanes,
                          maintenance::CheckReport& report,
                          maintenance::FullIndexCheck* full_check = nullptr);
    // An empty caption leaves the caption as it is.
    void check_catalogue_row(const std::wstring& caption, const std::wstring& table,
                             const std::wstring& notation, edb::Database& database,
                             maintenance::DatabaseIndexes& found, maintenance::RequestLanes& lanes,
                             maintenance::CheckReport& report,
                             maintenance::FullIndexCheck* full_check);
    // The database the index check works on, set by Indexellenrzs1Click.
    std::wstring index_check_database;

    // The index of the next checklist line to be marked.
    std::int32_t checklist_step() const { return checklist_step_; }
    // How the last update ended; nothing when none ran to an end (none was started, or it
    // ended with an error).
    const std::optional<update::Outcome>& outcome() const { return outcome_; }
    bool help_shown() const { return help_shown_; }
    // Why the last attempt ended as it did, in a few words (update::Progress::ended, or the
    // installation not found); empty when none was made.
    const std::wstring& ended_why() const { return ended_why_; }

  protected:
    LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp) override;

  private:
    // The window's design at 96 dots per inch, part by part: the folder panel with its label,
    // box and buttons; the checklist panel; the menu's and the folder dialog's handlers.
    void design_folder_panel();
    void design_checklist();
    void design_menu();
    void open_session_when_closed();
    // update::Progress: the checklist, message windows and the log.
    void advance() override;
    void clear_steps() override;
    void tell(const std::wstring& text) override;
    void log(const std::wstring& event) override;
    void waiting(const std::wstring& note) override;
    void ended(const std::wstring& why) override { ended_why_ = why; }
    // Both index checks; full: every index read whole after the quick check. The window closes
    // afterwards when the operator stopped the check by closing it.
    void run_index_check(bool full);
    // One run of a check; false when the operator stopped it. The message of a run that found
    // tables damaged beyond a rebuild is left in end_message_.
    bool index_check_to_end(bool full);
    // A table told damaged while the check runs: the caption names it.
    void show_damaged(const std::wstring& table, bool full);
    // The window's commands (the start button, F10, the folder, the menu) stand aside while a
    // check runs: each would run in the middle of it and hold it behind its window.
    void commands_live(bool live);
    // The full check's caption: where its walk is (check_position_), or the damaged table it
    // last told (damaged_position_), unless a stop was asked.
    void show_place();

    // The checklist line's text while a wait's note stands in its place.
    std::optional<std::wstring> waiting_;
    std::vector<std::wstring> params_;
    data::TData_Fo* data_ = nullptr;
    std::int32_t checklist_step_ = 0;
    std::optional<update::Outcome> outcome_;
    bool help_shown_ = false;
    std::wstring ended_why_;
    const UpdateLog* log_ = nullptr;
    // The installation as last written to the log: the locator runs at show and again at the
    // start, and the log gets the installation once unless it changed.
    std::wstring logged_installation_;
    // An index check is running: the windows stay live while it waits for the server, and the
    // window's commands then do nothing (commands_live).
    bool index_check_running_ = false;
    // The running check's lanes (to stop it) and where its walk through the catalogue is
    // ("12/67 TERMEK").
    maintenance::RequestLanes* running_lanes_ = nullptr;
    std::wstring check_position_;
    std::wstring damaged_position_;
    std::optional<std::wstring> end_message_;
};

}  // namespace ledg::app
