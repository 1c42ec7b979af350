#include "install/locator.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdint>
#include <limits>

#include "install/path_utils.h"
#include "platform/checked.h"
#include "platform/edb/remote_defaults.h"
#include "platform/text.h"
#include "platform/win/files.h"
#include "platform/win/profile.h"
#include "platform/win/registry.h"
#include "platform/win/win32_error.h"

namespace ledg::install {

namespace {

// The folder on the share that holds the year folders, from indit.ini's UT_UJ: none when the
// key is empty or missing; a relative folder is taken from the folder of indit.ini, never from
// the working folder of whoever started the program.
std::wstring network_base_folder(const std::wstring& indit_folder, const std::wstring& ut_uj) {
    std::wstring base = add_backslash(ut_uj);
    if (!base.empty() && ::PathIsRelativeW(base.c_str()))
        base = add_backslash(win::full_path(indit_folder + base));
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

// The path helpers keep positions in 8 bits (path_utils.h): the longest folder they take, with
// room for its closing backslash; the network base takes the year's folder ("2026\") too.
constexpr int kLongestFolder = std::numeric_limits<std::uint8_t>::max() - 1;
constexpr int kLongestNetworkBase = kLongestFolder - 4;

constexpr wchar_t kUtvonal[] = L"a HKCU\\Software\\Ledgora+ kulcs Utvonal értéke";
constexpr wchar_t kProgramFolder[] =
    L"a program mappája (a paraméter vagy a HKCU\\Software\\Ledgora+ kulcs Utvonal értéke)";
constexpr wchar_t kUtUj[] = L"az indit.ini [SYS] szakaszának UT_UJ értéke";

bool has_main_ini(const std::wstring& program_dir) {
    return win::file_exists(program_dir + L"sys.ini") ||
           win::file_exists(program_dir + L"ledg.ini");
}

}  // namespace

LocatorReaders LocatorReaders::system(bool create_key) {
    LocatorReaders r;
    r.registry_folder = [create_key] {
        constexpr wchar_t kKey[] = L"\\Software\\Ledgora+";
        auto key = create_key ? win::RegistryKey::create(HKEY_CURRENT_USER, kKey)
                              : win::RegistryKey::open(HKEY_CURRENT_USER, kKey);
        return key ? key->read_string(L"Utvonal") : std::wstring();
    };
    // INI files are read by their absolute path: a relative folder means the working folder
    // here, as it does for the file tests, not the Windows folder.
    r.ini_string = [](const std::wstring& file, const std::wstring& section,
                      const std::wstring& key, const std::wstring& def) {
        return win::read_profile_string(win::full_path(file), section, key, def);
    };
    r.ini_int = [](const std::wstring& file, const std::wstring& section, const std::wstring& key,
                   int def) {
        return win::read_profile_int(win::full_path(file), section, key, def);
    };
    return r;
}

std::wstring program_folder_candidate(const std::vector<std::wstring>& params,
                                      const std::wstring& year, const LocatorReaders& readers) {
    std::wstring candidate = readers.registry_folder();
    if (const auto semicolon = candidate.find(L';'); semicolon != std::wstring::npos) {
        named_range(kUtvonal, kLongestFolder, [&] { return checked<std::uint8_t>(semicolon + 1); });
        candidate = candidate.substr(0, semicolon) + year + L"\\";
    }
    if (!params.empty() && !params[0].empty() &&
        named_range(kProgramFolder, kLongestFolder, [&] { return folder_exists(params[0]); }))
        candidate = params[0];
    const bool found = named_range(kProgramFolder, kLongestFolder, [&] {
        candidate = remove_backslash(candidate);
        return has_main_ini(add_backslash(candidate));
    });
    return found ? candidate : L"c:\\ledgprg\\" + year;
}

Location locate_installation(const InstallationSettings& given, const LocatorReaders& readers) {
    Location l{given, {}, {}};
    auto& s = l.settings;
    s.data_dir.clear();
    s.ini_name = L"ledg.ini";
    s.ini_section = L"LEDGPRG";
    if (win::file_exists(s.program_dir + L"sys.ini")) {
        s.ini_name = L"sys.ini";
        s.ini_section = L"SYS";
    }
    const std::wstring ini = s.program_dir + s.ini_name;
    if (!win::file_exists(ini)) {
        l.failure = L"Az útvonal beállítás hibás !";
        return l;
    }

    s.data_dir = named_range(
        L"a(z) " + ini + L" [" + s.ini_section + L"] szakaszának DataPath értéke", kLongestFolder,
        [&] { return add_backslash(readers.ini_string(ini, s.ini_section, L"DataPath", L"")); });
    s.server_name =
        readers.ini_string(ini, s.ini_section, L"SERVERNAME", edb::kDefaultRemoteAddress);
    s.server_port = readers.ini_int(ini, s.ini_section, L"SERVERPORT", edb::kDefaultRemotePort);
    s.db_name = readers.ini_string(ini, s.ini_section, L"Database", L"");
    s.helper_dir = s.program_dir + L"..\\seged\\";

    // indit.ini lies in the parent of the program folder.
    const std::wstring folder = remove_backslash(s.program_dir);
    const auto last = named_range(kProgramFolder, kLongestFolder, [&] {
        return checked<std::uint8_t>(text::find_nth_from_end(1, folder, L"\\"));
    });
    const std::wstring parent = last > 0 ? folder.substr(0, last) : std::wstring();
    l.network_base = named_range(kUtUj, kLongestNetworkBase, [&] {
        return network_base_folder(
            parent, readers.ini_string(parent + L"indit.ini", L"SYS", L"UT_UJ", L""));
    });
    s.network_dir =
        l.network_base.empty() ? std::wstring() : l.network_base + s.current_year + L"\\";
    return l;
}

void check_path_limits(const Location& location, const AppendedNames& names) {
    constexpr std::size_t kLongestPath = MAX_PATH - 1;
    const auto& s = location.settings;
    const auto check = [&](const std::wstring& what, const std::wstring& folder,
                           const std::wstring& name) {
        if (folder.empty() || folder.size() + name.size() <= kLongestPath) return;
        const std::size_t limit = kLongestPath > name.size() ? kLongestPath - name.size() : 0;
        throw RangeError(
            win::to_utf8(what + L" túl hosszú: " + folder + L" (" + std::to_wstring(folder.size()) +
                         L" karakter, legfeljebb " + std::to_wstring(limit) +
                         L"; a leghosszabb útvonala, " + folder + name + L", a Windows " +
                         std::to_wstring(kLongestPath) + L" karakteres határán túl volna)"));
    };
    const bool separate = !s.network_dir.empty() && s.network_dir != s.program_dir;
    check(L"a program mappája", s.program_dir,
          names.program.size() > names.update.size() ? names.program : names.update);
    if (separate)
        check(L"a hálózati évmappa (" + std::wstring(kUtUj) + L")", s.network_dir, names.update);
    check(L"az adatok mappája (DataPath)", s.data_dir, names.data);
}

bool create_network_year_folder(const Location& location) {
    const std::wstring& base = location.network_base;
    return !named_range(kUtUj, kLongestNetworkBase, [&] { return folder_exists(base); }) ||
           named_range(kUtUj, kLongestNetworkBase,
                       [&] { return make_folder(base + location.settings.current_year, true); });
}

std::wstring describe_installation(const InstallationSettings& s) {
    return L"telepítés: program " + s.program_dir + L", hálózati mappa " +
           (s.network_dir.empty() ? L"nincs" : s.network_dir) + L", adatok " +
           (s.data_dir.empty() ? L"nincs megadva" : s.data_dir) + L", szerver " + s.server_name +
           L":" + std::to_wstring(s.server_port) + L", adatbázis " +
           (s.db_name.empty() ? L"nincs megadva" : s.db_name);
}

}  // namespace ledg::install
