// The installation locator without windows: which program folder, the main INI file with the
// data folder and the server, and the network year folder. It reads the registry value and the
// INI files through the readers it is given; it writes nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "install/settings.h"

namespace ledg::install {

// Where the locator reads.
struct LocatorReaders {
    // HKCU\Software\Ledgora+ value "Utvonal" ("" when missing).
    std::function<std::wstring()> registry_folder;
    // A key of an INI file (given by its absolute path), def when missing.
    std::function<std::wstring(const std::wstring& file, const std::wstring& section,
                               const std::wstring& key, const std::wstring& def)>
        ini_string;
    std::function<int(const std::wstring& file, const std::wstring& section,
                      const std::wstring& key, int def)>
        ini_int;

    // The registry of the user and the system's INI reading. With create_key, a missing key
    // is created when it is read, as the window has always done.
    static LocatorReaders system(bool create_key);
};

// The program folder that the window shows (without a trailing backslash): the first parameter
// when it names an existing folder, else the registry value (a value with ";" is cut there and
// completed with year), and when that folder holds neither sys.ini nor ledg.ini,
// c:\ledgprg\<year>.
std::wstring program_folder_candidate(const std::vector<std::wstring>& params,
                                      const std::wstring& year, const LocatorReaders& readers);

struct Location {
    // The settings: those given, with what the locator read. On a failure only the INI file's
    // name and section are set (and the data folder emptied).
    InstallationSettings settings;
    // The folder of indit.ini's UT_UJ that holds the year folders; empty when none.
    std::wstring network_base;
    // Why there is no installation (the operator's message); empty when found.
    std::wstring failure;

    bool found() const { return failure.empty(); }
};

// Reads the installation whose program folder is given.program_dir (ending in a backslash) for
// the year given.current_year.
Location locate_installation(const InstallationSettings& given, const LocatorReaders& readers);

// The longest names that a run appends to the folders it found (the update names them): to the
// folder the update writes (the network year folder or the program folder: the program files'
// temporary and side names, the journal, the lock, elozo and its records), to the program folder
// besides ("temp", the INI files), and to the data folder (the TB packages beside it).
struct AppendedNames {
    std::wstring update, program, data;
};

// Every path the run builds from the folders of location and names stays within the Windows
// path limit (MAX_PATH less its closing zero): checked when the installation is located, before
// anything changes. Raises the range error that names the folder, its length and its limit.
void check_path_limits(const Location& location, const AppendedNames& names);

// Creates the network year folder when the share's folder exists; false when it exists but the
// year folder cannot be made.
bool create_network_year_folder(const Location& location);

// The log line of an installation: its folders, server and database, never the login.
std::wstring describe_installation(const InstallationSettings& s);

}  // namespace ledg::install
