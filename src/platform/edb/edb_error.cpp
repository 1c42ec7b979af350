#include "platform/edb/edb_error.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "platform/text.h"
#include "platform/win/win32_error.h"

namespace ledg::edb {

namespace {

struct StateCode {
    std::wstring_view state;  // a full SQLSTATE, or a two-character class
    int code;
};

// SQLSTATE -> program code. Exact states are listed before their class.
//
//   SQLSTATE                                   code  meaning for the program
//   55P03 lock_not_available                    300  object cannot be locked (lock_timeout ran out)
//   55006 object_in_use                         300  object in use by another connection
//   40P01 deadlock_detected                     300  lock could not be granted
//   42P01 undefined_table                       401  named object does not exist
//   42704 undefined_object                      401    "
//   42703 undefined_column                      401    "
//   42883 undefined_function                    401    "
//   3D000 invalid_catalog_name (database)       401    "
//   3F000 invalid_schema_name                   401    "
//   0A000 feature_not_supported (e.g. another   401    a three-part name whose database is not
//         database in a three-part name)               the connected one
//   XX001 data_corrupted                        601  a file of the table is corrupt
//   XX002 index_corrupted                       601    "
//   58P01 undefined_file (a relation's file)    601    "
//   XX000 internal_error                        100  catalogue inconsistency ("cache lookup
//                                                    failed", "could not read block")
//   42601 syntax_error, 42602 invalid_name      700  statement or name not accepted
//   class 08 connection_exception               1100 server unreachable or link broken
//   57P01-57P03 server ended the connection     1100   "
//   class 28 invalid_authorization              1101 login refused
//   HYT00, HYT01 time-outs, 57014 canceled      1200 remote time-out
//   anything else                                 1
constexpr std::array kStateCodes{
    StateCode{L"55P03", kErrorLock},       StateCode{L"55006", kErrorLock},
    StateCode{L"40P01", kErrorLock},       StateCode{L"42P01", kErrorNotFound},
    StateCode{L"42704", kErrorNotFound},   StateCode{L"42703", kErrorNotFound},
    StateCode{L"42883", kErrorNotFound},   StateCode{L"3D000", kErrorNotFound},
    StateCode{L"3F000", kErrorNotFound},   StateCode{L"0A000", kErrorNotFound},
    StateCode{L"XX001", kErrorCorrupt},    StateCode{L"XX002", kErrorCorrupt},
    StateCode{L"58P01", kErrorCorrupt},    StateCode{L"XX000", kErrorMetadata},
    StateCode{L"42601", kErrorSyntax},     StateCode{L"42602", kErrorSyntax},
    StateCode{L"HYT00", kErrorTimeout},    StateCode{L"HYT01", kErrorTimeout},
    StateCode{L"57014", kErrorTimeout},    StateCode{L"57P01", kErrorConnection},
    StateCode{L"57P02", kErrorConnection}, StateCode{L"57P03", kErrorConnection},
    StateCode{L"08", kErrorConnection},    StateCode{L"28", kErrorLogin},
};

bool contains(const std::wstring& text, std::wstring_view part) {
    return text.find(part) != std::wstring::npos;
}

std::wstring message_of(const std::vector<DiagRecord>& records, int code,
                        const std::wstring& context) {
    std::wstring text = L"Database error #" + std::to_wstring(code) + L": ";
    text += records.front().message.empty() ? L"(no message)" : records.front().message;
    text += L" [SQLSTATE " + records.front().state + L"]";
    if (!context.empty()) text += L" (" + context + L")";
    return text;
}

std::vector<DiagRecord> ready(std::vector<DiagRecord> records,
                              const std::vector<std::wstring>& secrets) {
    if (records.empty()) records.push_back({L"HY000", 0, L"Unknown database error"});
    for (auto& r : records) r.message = without_secrets(std::move(r.message), secrets);
    return records;
}

// The text in lower case, one character for each character of the text, so that a position in
// the one is the same position in the other (every letter, not only the ASCII ones).
std::wstring lower_case(const std::wstring& text) {
    if (text.empty() || text.size() > INT_MAX) return text::ascii_lower(text);
    std::wstring lower(text.size(), L'\0');
    const int length = static_cast<int>(text.size());
    if (::LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, text.data(), length, lower.data(),
                       length) != length)
        return text::ascii_lower(text);
    return lower;
}

// The server keeps the first kIdentifierBytes (UTF-8) of a longer name, cut between characters;
// empty when the name is not longer.
std::wstring cut_as_identifier(const std::wstring& name) {
    const std::string bytes = win::to_utf8(name);
    if (bytes.size() <= kIdentifierBytes) return {};
    std::size_t end = kIdentifierBytes;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
    return win::from_utf8(bytes.substr(0, end));
}

std::wstring doubled(const std::wstring& text, wchar_t quote) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == quote) out += quote;
        out += c;
    }
    return out;
}

// Every occurrence of the secret (letter case aside) becomes the mark.
void replace_secret(std::wstring& text, std::wstring& folded, const std::wstring& secret) {
    const std::wstring needle = lower_case(secret);
    const std::wstring mark = kSecretMark;
    for (std::size_t at = folded.find(needle); at != std::wstring::npos;
         at = folded.find(needle, at + mark.size())) {
        text.replace(at, needle.size(), mark);
        folded.replace(at, needle.size(), mark);
    }
}

}  // namespace

EDatabaseError::EDatabaseError(const std::wstring& message)
    : std::runtime_error(win::to_utf8(message)), text_(message) {}

EEDBError::EEDBError(std::vector<DiagRecord> records, const std::wstring& context,
                     const std::vector<std::wstring>& secrets)
    : EEDBError(ready(std::move(records), secrets), without_secrets(context, secrets), Ready{}) {}

EEDBError::EEDBError(std::vector<DiagRecord> records, std::wstring context, Ready)
    : EDatabaseError(message_of(records, error_code_for_sqlstate(records.front().state), context)),
      records_(std::move(records)),
      context_(std::move(context)),
      code_(error_code_for_sqlstate(records_.front().state)) {}

EEDBError EEDBError::without(const std::vector<std::wstring>& secrets) const {
    return EEDBError(records_, context_, secrets);
}

std::wstring without_secrets(std::wstring text, const std::vector<std::wstring>& secrets) {
    // Every form of every secret, the longest first: a shorter one may be a part of a longer.
    std::vector<std::wstring> forms;
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        for (const std::wstring& form :
             {secret, doubled(secret, L'"'), doubled(secret, L'\''), cut_as_identifier(secret)})
            if (!form.empty()) forms.push_back(form);
    }
    if (forms.empty() || text.empty()) return text;
    std::sort(forms.begin(), forms.end(),
              [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
    std::wstring folded = lower_case(text);
    for (const auto& form : forms) replace_secret(text, folded, form);
    return text;
}

int error_code_for_sqlstate(std::wstring_view state) {
    for (const auto& entry : kStateCodes)
        if (state.substr(0, entry.state.size()) == entry.state) return entry.code;
    return kErrorOther;
}

bool link_lost(const EEDBError& e) {
    return e.ErrorCode() == kErrorConnection || e.ErrorCode() == kErrorTimeout;
}

bool is_data_damage(const EEDBError& e) {
    const std::wstring_view state = e.state();
    return state.substr(0, 2) == L"XX" || state.substr(0, 2) == L"58";
}

bool is_connection_reset(const std::vector<DiagRecord>& records) {
    for (const auto& r : records) {
        if (r.state == L"08S01" || r.state == L"08006" || r.state == L"57P01" ||
            contains(r.message, L"10054") || contains(r.message, L"connection has been lost") ||
            contains(r.message, L"reset by peer") ||
            contains(r.message, L"closed the connection unexpectedly"))
            return true;
    }
    return false;
}

}  // namespace ledg::edb
