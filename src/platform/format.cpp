/*
 * Holds one process-wide FormatSettings object, built on first use and replaced as a whole by the
 * setter, and reads integers digit by digit so that bad text gives the caller's default, not an
 * exception.
 */
#include "platform/format.h"

#include <cstdint>
#include <limits>

namespace ledg {

namespace {
FormatSettings& settings_instance() {
    static FormatSettings settings;
    return settings;
}
}  // namespace

const FormatSettings& format_settings() { return settings_instance(); }

void set_process_format_settings(const FormatSettings& settings) { settings_instance() = settings; }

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
    // At least one digit is needed: a lone "-" or "0x" ends here.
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
        // The bound is 2147483648, one above the int maximum, so that "-2147483648" gets through.
        // Leaving here also keeps long input from overflowing the 64-bit value.
        if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return def;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}

}  // namespace ledg
