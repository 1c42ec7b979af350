// The process-wide number and date formats, fixed by the main window when it is first shown,
// and the reading of whole numbers from texts (INI values).
#pragma once

#include <string>

namespace ledg {

struct FormatSettings {
    wchar_t decimal_separator = L'.';
    wchar_t thousand_separator = L',';
    wchar_t date_separator = L'/';
    std::wstring short_date_format = L"YYYY/MM/DD";
    std::wstring long_date_format = L"YYYY/MM/DD HH:NN:SS";
    std::wstring short_time_format = L"HH:NN:SS";
    std::wstring long_time_format = L"HH:NN:SS";
    bool follow_system_changes = true;  // re-read the regional settings when Windows changes them
};

const FormatSettings& format_settings();
void set_process_format_settings(const FormatSettings& settings);

// The text as a 32-bit integer (optional sign, decimal digits, or "$"/"0x" hexadecimal);
// def when it is empty, not a number or out of range.
int str_to_int_def(const std::wstring& text, int def);

}  // namespace ledg
