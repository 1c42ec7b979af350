// The program's one number and date formatting facility. Its formats are process-wide and
// are fixed by the main window when it is first shown; every conversion goes through here.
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

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

const FormatSettings& format_settings();
void set_process_format_settings(const FormatSettings& settings);

// Decimal text of a whole number ("-12", "12010").
std::wstring int_to_str(long long value);
// The text as a 32-bit integer (optional sign, decimal digits, or "$"/"0x" hexadecimal);
// def when it is empty, not a number or out of range.
int str_to_int_def(const std::wstring& text, int def);
// value with the given number of decimals, with the decimal and, when asked, thousands separator.
std::wstring float_to_str(double value, int decimals, bool thousands = false);
// A date/time by one of the format texts (YYYY, MM, DD, HH, NN, SS; others copied; "/" and
// "." in a date format stand for the date separator).
std::wstring format_date_time(const std::wstring& format, const DateTime& value);

}  // namespace ledg
