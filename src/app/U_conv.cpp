/*
 * Builds the updater's main window in code and routes its clicks, shortcuts and first showing to
 * the update. The constructor creates the controls, lets three design functions place them in
 * 96-dpi units, and only then scales and centres the result. FormShow looks for the installation
 * once and, for a silent start, presses the start button itself. The text of the folder box drives
 * both the start and the menu's year test, and index_check_running_ turns away the start and the
 * folder choice while a check runs.
 */
#include "app/U_conv.h"

#include "app/build_version.h"
#include "app/run_mode.h"

#include "install/path_utils.h"
#include "install/settings.h"
#include "platform/format.h"
#include "platform/gui/application.h"
#include "platform/gui/screen.h"
#include "platform/win/handle.h"
#include "resources/resource_ids.h"
#include "ui/message_dialog.h"

namespace ledg::app {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLightBlue = RGB(120, 187, 226);

// Returns the new entry so that the constructor can bind its reference members in the initializer
// list; a shortcut of 0 means none.
gui::MenuItem& add_item(gui::PopupMenu& menu, const wchar_t* name, const wchar_t* caption,
                        gui::ShortCut sc = 0) {
    return menu.add(name, caption, sc);
}

}  // namespace

// The leading wide literal makes the whole joined literal wide, although the " - " in the middle
// is narrow.
const wchar_t kMainCaption[] = L"" LEDG_FILE_DESCRIPTION " - " LEDG_VERSION_DATE;

// Numbers and dates come out the same whatever the regional settings of the machine, and later
// system changes are not followed. MM is the month and NN the minutes; the long date carries the
// time too, as in 2026.01.21 14:05:09.
void set_format_settings() {
    FormatSettings f;
    f.follow_system_changes = false;
    f.decimal_separator = L',';
    f.thousand_separator = L' ';
    f.date_separator = L'.';
    f.short_date_format = L"YYYY.MM.DD";
    f.long_date_format = L"YYYY.MM.DD HH:NN:SS";
    f.short_time_format = L"HH:NN:SS";
    f.long_time_format = L"HH:NN:SS";
    set_process_format_settings(f);
}

// Members are initialized in the order of their declaration, so a parent (Panel2, Panel1,
// PopupMenu1) must stay declared before the controls and entries created on it.
TAbl_konv::TAbl_konv(gui::Component* owner, std::vector<std::wstring> params)
    : gui::Form(owner),
      Panel2(create<gui::Panel>(this)),
      Label1(create<gui::Label>(&Panel2)),
      utprg(create<gui::Edit>(&Panel2)),
      BitBtn2(create<gui::Button>(&Panel2)),
      bStart(create<gui::Button>(&Panel2)),
      Panel1(create<gui::Panel>(this)),
      ImageList1(create<gui::ImageList>(16, 16)),
      JvInstallLabel1(create<gui::ChecklistLabel>(&Panel1)),
      JvBrowseForFolderDialog1(create<gui::BrowseForFolderDialog>()),
      PopupMenu1(create<gui::PopupMenu>()),
      Frissts1(add_item(PopupMenu1, L"Frissts1", L"Frissítés", gui::shortcut(VK_F10))),
      Kzlnyadatokbetltse1(
          add_item(PopupMenu1, L"Kzlnyadatokbetltse1", L"Közlöny adatok betöltése")),
      Indexellenrzs1(add_item(PopupMenu1, L"Indexellenrzs1", L"Index ellenőrzés")),
      Teljesindexellenrzs1(
          add_item(PopupMenu1, L"Teljesindexellenrzs1", L"Teljes index ellenőrzés")),
      N1(add_item(PopupMenu1, L"N1", L"-")),
      Kilps1(add_item(PopupMenu1, L"Kilps1", L"Kilépés", gui::shortcut(VK_ESCAPE))),
      params_(std::move(params)) {
    set_name(L"Abl_konv");
    set_caption(kMainCaption);
    set_color(kWhite);
    set_client_size(359, 258);
    set_popup_menu(&PopupMenu1);
    design_folder_panel();
    design_checklist();
    design_menu();

    set_active_control(&utprg);
    // The design is made at 96 dots per inch; a denser screen gets it proportionally larger.
    if (const int dpi = gui::screen_dpi(); dpi != 96) {
        // Runs after the design functions, because they set fixed sizes. At 144 dpi the factor is
        // 144/96 = 1.5, so the start button's design width of 212 becomes 318.
        scale_by(dpi, 96);
        set_scaled(true);
    }
    // Centred last, once the window has its final size.
    center_on_screen();
    on_show = [this] { FormShow(); };
    on_close_query = [this](bool& can_close) { FormCloseQuery(can_close); };
}

void TAbl_konv::design_folder_panel() {
    Panel2.set_name(L"Panel2");
    Panel2.set_color(kLightBlue);
    Panel2.set_bounds(0, 0, 359, 89);
    Panel2.set_align(gui::Align::Top);

    Label1.set_name(L"Label1");
    Label1.set_bounds(15, 8, 285, 15);

    utprg.set_name(L"utprg");
    utprg.set_bounds(15, 24, 305, 23);

    BitBtn2.set_name(L"BitBtn2");
    BitBtn2.set_text(L"...");
    BitBtn2.set_bounds(321, 24, 21, 21);
    BitBtn2.on_click = [this] { BitBtn2Click(); };

    bStart.set_name(L"bStart");
    bStart.set_text(L"Verzió frissítés indítása [F10]");
    bStart.set_bounds(74, 52, 212, 31);
    bStart.set_glyph(gui::load_bitmap(IDB_START_CHECK));
    bStart.on_click = [this] { bStartClick(); };
}

void TAbl_konv::design_checklist() {
    Panel1.set_name(L"Panel1");
    Panel1.set_color(kWhite);
    Panel1.set_bevels(gui::Bevel::Lowered, gui::Bevel::Space);
    // Starts where Panel2 ends: 89 + 169 = 258, the client height set in the constructor.
    Panel1.set_bounds(0, 89, 359, 169);
    Panel1.set_align(gui::Align::Client);

    ImageList1.set_name(L"ImageList1");
    // The order gives the pictures their indexes in the list: the arrow 0, the done picture 1.
    for (int id : {IDB_STEP_ARROW, IDB_STEP_DONE}) {
        const auto picture = gui::load_bitmap(id);
        ImageList1.add_masked(picture.get(), gui::kTransparentColor);
    }

    JvInstallLabel1.set_name(L"JvInstallLabel1");
    gui::Font checklist_font = font();
    // By the Windows convention a negative height measures the characters without the internal
    // leading: 16 pixels at 96 dpi are 12 points.
    checklist_font.height = -16;
    JvInstallLabel1.set_font(checklist_font);
    JvInstallLabel1.set_images(&ImageList1);
    JvInstallLabel1.set_lines({L"Új program másolása...", L""});
    JvInstallLabel1.set_align(gui::Align::Client);
}

void TAbl_konv::design_menu() {
    JvBrowseForFolderDialog1.set_name(L"JvBrowseForFolderDialog1");
    PopupMenu1.set_name(L"PopupMenu1");
    PopupMenu1.on_popup = [this] { PopupMenu1Popup(); };
    // Calls the handler and not the button's click, so F10 does not depend on the button being
    // enabled; the guard in bStartClick stops it during a check.
    Frissts1.on_click = [this] { bStartClick(); };
    Kzlnyadatokbetltse1.checked = true;
    Kzlnyadatokbetltse1.on_click = [this] { Kzlnyadatokbetltse1Click(); };
    Indexellenrzs1.on_click = [this] { Indexellenrzs1Click(); };
    Teljesindexellenrzs1.on_click = [this] { Teljesindexellenrzs1Click(); };
    Kilps1.on_click = [this] { Kilps1Click(); };
}

void TAbl_konv::FormShow() {
    silent = false;
    Panel1.set_parent_background(false);
    Panel2.set_parent_background(false);
    set_format_settings();
    auto& s = install::settings();
    // Set before the label below quotes the year in its sample path.
    s.current_year = install::kUpdateYear;
    Label1.set_text(L"Ledgora+ program útvonala (pl: C:\\LEDGPRG\\" + s.current_year + L")");
    // The result is not used: without an installation the window still opens, and the operator can
    // correct the folder and start again.
    ut_beallit(true);
    const CommandLine command = read_command_line(params_);
    if (command.mode == RunMode::Help) {
        ui::message_dialog({.caption = L"Üzenet",
                            .icon = L"info",
                            .lines = parameter_list(),
                            .buttons = {L"&OK"},
                            .default_button = 1});
        // Lets main_window_end report success for a run that only showed the parameter list.
        help_shown_ = true;
        if (auto* app = gui::Application::current()) app->terminate();
    }
    if (command.mode == RunMode::Silent || command.mode == RunMode::VerySilent) {
        silent = true;
        // Goes the same way as an operator's click, with silent already set for the run. The test
        // below reads outcome_, so the click must not return before the run has ended. A failed
        // run closes the window only when unattended; otherwise it stays open.
        bStart.click();
        // Unattended, the run ends by itself, whatever its outcome.
        if (command.unattended && !(outcome_ && update::completed(*outcome_))) close();
    }
}

void TAbl_konv::bStartClick() {
    // F10 reaches here while an index check runs (its shortcut stays): nothing happens.
    if (index_check_running_) return;
    // Taken from the box at each start, so a folder edited since the window was shown counts.
    install::settings().program_dir = install::add_backslash(utprg.text());
    if (!ut_beallit(false)) return;
    set_cursor(gui::Cursor::HourGlass);
    // Puts the cursor back on every way out, an exception from start() included.
    win::ScopeExit restore([this] { set_cursor(gui::Cursor::Default); });
    start();
}

void TAbl_konv::BitBtn2Click() {
    if (index_check_running_) return;
    // A cancelled dialog leaves the folder box as it was.
    if (JvBrowseForFolderDialog1.execute(handle()))
        utprg.set_text(JvBrowseForFolderDialog1.directory());
}

void TAbl_konv::PopupMenu1Popup() {
    // The year is the last element of the folder; compared as text by character codes.
    const std::wstring year = install::extract_field(utprg.text(), L'V', L'\\', 1);
    // Decided anew at each opening, as the folder may have changed. "2015" shows both entries;
    // "2019" and a name such as "LEDGPRG" sort after "2018" and hide them.
    Indexellenrzs1.visible = year >= L"2010" && year <= L"2018";
    Teljesindexellenrzs1.visible = Indexellenrzs1.visible;
}

void TAbl_konv::Kzlnyadatokbetltse1Click() {
    // The operators and their support staff know the entry by its mark, so it stays; nothing
    // reads the mark (the TB packages are written in every run).
    Kzlnyadatokbetltse1.checked = !Kzlnyadatokbetltse1.checked;
}

// Esc arrives here too; during an index check FormCloseQuery asks before anything closes.
void TAbl_konv::Kilps1Click() { close(); }

}  // namespace ledg::app
