// The installation settings: process-wide values that the locator fills and every other
// layer reads. Folder settings end in a backslash unless empty.
#pragma once

#include <cstdint>
#include <string>

namespace ledg::install {

struct InstallationSettings {
    std::wstring current_year;     // the year the update targets, "2026"
    std::wstring program_dir;      // program folder of that year, e.g. c:\ledgprg\2026\ .
    std::wstring ini_name;         // "sys.ini" or "ledg.ini"
    std::wstring ini_section;      // "SYS" or "LEDGPRG"
    std::wstring data_dir;         // key DataPath, emptied at the start of every locator call
    std::wstring server_name;      // key SERVERNAME
    std::int32_t server_port = 0;  // key SERVERPORT
    std::wstring db_name;          // key Database
    std::wstring helper_dir;       // program_dir + "..\seged\"
    std::wstring network_dir;      // indit.ini UT_UJ + current_year + "\"
    std::wstring session_name;     // the database session's name, set when it is opened
};

// The year this updater brings: the installation of this year is updated or checked.
inline constexpr wchar_t kUpdateYear[] = L"2026";

// The one instance for the whole run.
InstallationSettings& settings();

}  // namespace ledg::install
