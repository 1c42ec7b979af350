#include "platform/format.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ledg {

namespace {
FormatSettings& settings_instance() {
    static FormatSettings settings;
    return settings;
}

std::wstring two_digits(int v, int width) {
    std::wstring s = std::to_wstring(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), L'0');
    return s;
}
}  // namespace

const FormatSettings& format_settings() { return settings_instance(); }

void set_process_format_settings(const FormatSettings& settings) { settings_instance() = settings; }

std::wstring int_to_str(long long value) { return std::to_wstring(value); }

int str_to_int_def(const std::wstring& text, int def) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    int base = 10;
    if (i < text.size() && text[i] == L'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == L'0' &&
               (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return def;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        int digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return def;
        value = value * base + digit;
        if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return def;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}

std::wstring float_to_str(double value, int decimals, bool thousands) {
    const FormatSettings& fs = format_settings();
    const double scale = std::pow(10.0, decimals);
    const long long scaled = std::llround(std::fabs(value) * scale);
    const long long whole = decimals > 0 ? scaled / static_cast<long long>(scale) : scaled;
    std::wstring digits = std::to_wstring(whole);
    if (thousands)
        for (int pos = static_cast<int>(digits.size()) - 3; pos > 0; pos -= 3)
            digits.insert(static_cast<size_t>(pos), 1, fs.thousand_separator);
    std::wstring out = (value < 0 && scaled != 0 ? L"-" : L"") + digits;
    if (decimals > 0)
        out += fs.decimal_separator +
               two_digits(static_cast<int>(scaled % static_cast<long long>(scale)), decimals);
    return out;
}

std::wstring format_date_time(const std::wstring& format, const DateTime& v) {
    const FormatSettings& fs = format_settings();
    std::wstring out;
    for (size_t i = 0; i < format.size();) {
        auto at = [&](const wchar_t* token) {
            return format.compare(i, wcslen(token), token) == 0;
        };
        if (at(L"YYYY")) {
            out += two_digits(v.year, 4);
            i += 4;
        } else if (at(L"MM")) {
            out += two_digits(v.month, 2);
            i += 2;
        } else if (at(L"DD")) {
            out += two_digits(v.day, 2);
            i += 2;
        } else if (at(L"HH")) {
            out += two_digits(v.hour, 2);
            i += 2;
        } else if (at(L"NN")) {
            out += two_digits(v.minute, 2);
            i += 2;
        } else if (at(L"SS")) {
            out += two_digits(v.second, 2);
            i += 2;
        } else if (format[i] == L'/' || format[i] == L'.') {
            out += fs.date_separator;
            ++i;
        } else
            out += format[i++];
    }
    return out;
}

}  // namespace ledg
