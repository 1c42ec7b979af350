// The installation locator: which program folder the window shows, the main INI file with
// the data folder and the server, the network folder of the year, and the database session.
#include <windows.h>
#include <shlwapi.h>

#include "app/U_conv.h"
#include "app/program_files.h"
#include "app/swap_log.h"
#include "app/update_log.h"
#include "app/update_progress.h"
#include "install/U_Data.h"
#include "install/path_utils.h"
#include "install/settings.h"
#include "platform/checked.h"
#include "platform/gui/application.h"
#include "platform/text.h"
#include "platform/win/files.h"
#include "platform/win/profile.h"
#include "platform/win/registry.h"

namespace ledg::app {

namespace {

// INI files are read by their absolute path: a relative folder means the working folder
// here, as it does for the file tests, not the Windows folder.
std::wstring ini_string(const std::wstring& file, const std::wstring& section,
                        const std::wstring& key, const std::wstring& def) {
    return win::read_profile_string(win::full_path(file), section, key, def);
}

// The folder on the share that holds the year folders, from indit.ini's UT_UJ: none when the
// key is empty or missing; a relative folder is taken from the folder of indit.ini, never from
// the working folder of whoever started the program.
std::wstring network_base_folder(const std::wstring& indit_folder, const std::wstring& ut_uj) {
    std::wstring base = install::add_backslash(ut_uj);
    if (!base.empty() && ::PathIsRelativeW(base.c_str()))
        base = install::add_backslash(win::full_path(indit_folder + base));
    return base;
}

// A value from the registry or an INI file that is too long for the program: the range error
// names it and its limit, so that the administrator knows what to shorten.
template <typename F>
auto named_range(const std::wstring& value, int limit, F&& f) {
    try {
        return f();
    } catch (const RangeError&) {
        throw RangeError(win::to_utf8(value + L" túl hosszú (legfeljebb " + std::to_wstring(limit) +
                                      L" karakter)"));
    }
}

constexpr wchar_t kUtvonal[] = L"a HKCU\\Software\\Ledgora+ kulcs Utvonal értéke";
constexpr wchar_t kProgramFolder[] =
    L"a program mappája (a paraméter vagy a HKCU\\Software\\Ledgora+ kulcs Utvonal értéke)";
constexpr wchar_t kUtUj[] = L"az indit.ini [SYS] szakaszának UT_UJ értéke";

}  // namespace

void TAbl_konv::recover(const std::wstring& folder) {
    // Leftovers that a hold kept at the last run are removed here, with a line of the log each.
    UpdateProgress steps = update_progress(L"helyreállítás: ");
    const auto result = recover_interrupted_update(folder, &steps);
    if (!result)
        log(L"a mappát most egy másik frissítés módosítja, helyreállítás nélkül: " + folder);
    else if (*result == Recovery::Completed)
        log(L"megszakadt frissítés befejezve: " + folder);
    else if (*result == Recovery::RolledBack)
        log(L"megszakadt frissítés visszavonva, a régi programfájlok maradtak: " + folder);
    else if (*result == Recovery::Unfinished)
        log(L"figyelmeztetés: megszakadt frissítés, most nem hozható rendbe: " + folder);
}

// A session connected by an earlier call is left alone, even when the server settings read
// now differ: they take effect in the next run.
void TAbl_konv::open_session_when_closed() {
    if (data_ && !data_->EDBSession1.Connected()) install::open_session(*data_);
}

bool TAbl_konv::ut_beallit(bool init) {
    auto& s = install::settings();
    s.data_dir.clear();

    if (init) {
        std::wstring candidate;
        if (auto key =
                win::RegistryKey::open(HKEY_CURRENT_USER, L"\\Software\\Ledgora+", true, true))
            candidate = key->read_string(L"Utvonal");
        if (const auto semicolon = candidate.find(L';'); semicolon != std::wstring::npos) {
            named_range(kUtvonal, 254, [&] { return checked<std::uint8_t>(semicolon + 1); });
            candidate = candidate.substr(0, semicolon) + s.current_year + L"\\";
        }
        if (!params_.empty() && !params_[0].empty() && named_range(kProgramFolder, 254, [&] {
                return install::make_folder(params_[0], false);
            }))
            candidate = params_[0];
        named_range(kProgramFolder, 254, [&] {
            utprg.set_text(install::remove_backslash(candidate));
            s.program_dir = install::add_backslash(utprg.text());
            return 0;
        });
        if (!win::file_exists(s.program_dir + L"sys.ini") &&
            !win::file_exists(s.program_dir + L"ledg.ini")) {
            utprg.set_text(L"c:\\ledgprg\\" + s.current_year);
            s.program_dir = install::add_backslash(utprg.text());
        }
    }

    s.ini_name = L"ledg.ini";
    s.ini_section = L"LEDGPRG";
    if (win::file_exists(s.program_dir + L"sys.ini")) {
        s.ini_name = L"sys.ini";
        s.ini_section = L"SYS";
    }
    const std::wstring ini = s.program_dir + s.ini_name;
    if (!win::file_exists(ini)) {
        const auto* app = gui::Application::current();
        gui::message_box(L"Az útvonal beállítás hibás !", app ? app->title() : L"",
                         MB_OK | MB_ICONINFORMATION);
        return false;
    }

    s.data_dir = named_range(
        L"a(z) " + ini + L" [" + s.ini_section + L"] szakaszának DataPath értéke", 254,
        [&] { return install::add_backslash(ini_string(ini, s.ini_section, L"DataPath", L"")); });
    s.server_name = ini_string(ini, s.ini_section, L"SERVERNAME", L"127.0.0.1");
    s.server_port = win::read_profile_int(win::full_path(ini), s.ini_section, L"SERVERPORT", 12010);
    s.db_name = ini_string(ini, s.ini_section, L"Database", L"");
    s.helper_dir = s.program_dir + L"..\\seged\\";

    // indit.ini lies in the parent of the program folder.
    const std::wstring folder = install::remove_backslash(s.program_dir);
    const auto last = named_range(kProgramFolder, 254, [&] {
        return checked<std::uint8_t>(text::find_nth_from_end(1, folder, L"\\"));
    });
    const std::wstring parent = last > 0 ? folder.substr(0, last) : std::wstring();
    const std::wstring network_base = named_range(kUtUj, 250, [&] {
        return network_base_folder(parent,
                                   ini_string(parent + L"indit.ini", L"SYS", L"UT_UJ", L""));
    });
    // The network year folder is created on every call, so showing the window creates it.
    if (named_range(kUtUj, 250, [&] { return install::make_folder(network_base, false); }) &&
        !named_range(kUtUj, 250,
                     [&] { return install::make_folder(network_base + s.current_year, true); }))
        log(L"figyelmeztetés: a hálózati évmappa nem hozható létre: " + network_base +
            s.current_year + L" (a hálózatról induló gépek a régi programot kapják)");
    s.network_dir = network_base.empty() ? std::wstring() : network_base + s.current_year + L"\\";
    std::wstring installation = L"telepítés: program " + s.program_dir + L", hálózati mappa " +
                                (s.network_dir.empty() ? L"nincs" : s.network_dir) + L", adatok " +
                                (s.data_dir.empty() ? L"nincs megadva" : s.data_dir) +
                                L", szerver " + s.server_name + L":" +
                                std::to_wstring(s.server_port) + L", adatbázis " +
                                (s.db_name.empty() ? L"nincs megadva" : s.db_name);
    if (installation != logged_installation_) {
        log(installation);
        logged_installation_ = std::move(installation);
    }

    // An update cut off by a kill or a power loss is finished or undone before anything else
    // uses the program folders.
    recover(s.program_dir);
    if (!s.network_dir.empty() && s.network_dir != s.program_dir &&
        install::make_folder(s.network_dir, false))
        recover(s.network_dir);

    open_session_when_closed();
    return true;
}

}  // namespace ledg::app
