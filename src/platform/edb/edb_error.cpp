#include "platform/edb/edb_error.h"

#include <array>
#include <utility>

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
    // The driver's text for a dropped link does not carry the Windows Sockets code that the
    // rest of the program looks for.
    if (is_connection_reset(records) && !contains(text, L"10054"))
        text += L" (Windows Sockets error 10054: connection reset by peer)";
    text += L" [SQLSTATE " + records.front().state + L"]";
    if (!context.empty()) text += L" (" + context + L")";
    return text;
}

std::vector<DiagRecord> non_empty(std::vector<DiagRecord> records) {
    if (records.empty()) records.push_back({L"HY000", 0, L"Unknown database error"});
    return records;
}

}  // namespace

EDatabaseError::EDatabaseError(const std::wstring& message)
    : std::runtime_error(win::to_utf8(message)), text_(message) {}

EEDBError::EEDBError(std::vector<DiagRecord> records, const std::wstring& context)
    : EDatabaseError(message_of(
          non_empty(records), error_code_for_sqlstate(non_empty(records).front().state), context)),
      records_(non_empty(std::move(records))),
      code_(error_code_for_sqlstate(records_.front().state)) {}

int error_code_for_sqlstate(std::wstring_view state) {
    for (const auto& entry : kStateCodes)
        if (state.substr(0, entry.state.size()) == entry.state) return entry.code;
    return kErrorOther;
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
