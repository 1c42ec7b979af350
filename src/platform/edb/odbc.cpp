#include "platform/edb/odbc.h"

#include "platform/win/win32_error.h"

#include <algorithm>
#include <utility>

namespace ledg::edb::odbc {

std::vector<DiagRecord> diag_records(SQLSMALLINT handle_type, SQLHANDLE handle) {
    std::vector<DiagRecord> records;
    if (!handle) return records;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        std::wstring message(1024, L'\0');
        SQLRETURN rc = ::SQLGetDiagRecW(handle_type, handle, i, state, &native,
                                        reinterpret_cast<SQLWCHAR*>(message.data()),
                                        static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.assign(static_cast<size_t>(length) + 1, L'\0');
            rc = ::SQLGetDiagRecW(handle_type, handle, i, state, &native,
                                  reinterpret_cast<SQLWCHAR*>(message.data()),
                                  static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        message.resize(std::min<size_t>(static_cast<size_t>(length), message.size()));
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\0'))
            message.pop_back();
        records.push_back({std::wstring(reinterpret_cast<wchar_t*>(state)), native, message});
    }
    return records;
}

SQLRETURN check(SQLRETURN rc, SQLSMALLINT handle_type, SQLHANDLE handle,
                const std::wstring& context) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return rc;
    auto records = rc == SQL_INVALID_HANDLE ? std::vector<DiagRecord>{}
                                            : diag_records(handle_type, handle);
    if (records.empty())
        records.push_back({L"HY000", rc, L"ODBC call failed (return code " +
                                             std::to_wstring(rc) + L")"});
    throw EEDBError(std::move(records), context);
}

Environment::Environment() {
    check(::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env_.put()), SQL_HANDLE_ENV,
          SQL_NULL_HANDLE, L"ODBC environment");
    check(::SQLSetEnvAttr(env_.get(), SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0),
          SQL_HANDLE_ENV, env_.get(), L"ODBC version");
}

Connection::Connection(const Environment& env, const std::wstring& connection_string,
                       const std::wstring& describe)
    : describe_(describe) {
    check(::SQLAllocHandle(SQL_HANDLE_DBC, env.get(), dbc_.put()), SQL_HANDLE_ENV, env.get(),
          L"ODBC connection");
    // A server that takes the link and then never answers would keep the program waiting
    // for ever: the login gets a time limit, after which it fails as an unreachable server.
    constexpr SQLULEN kLoginTimeoutSeconds = 15;
    check(::SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                               reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0),
          SQL_HANDLE_DBC, dbc_.get(), L"ODBC connection");
    std::wstring in = connection_string;
    SQLSMALLINT out_length = 0;
    check(::SQLDriverConnectW(dbc_.get(), nullptr, reinterpret_cast<SQLWCHAR*>(in.data()),
                              static_cast<SQLSMALLINT>(in.size()), nullptr, 0, &out_length,
                              SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc_.get(), L"connecting to " + describe_);
}

Connection::~Connection() {
    if (dbc_) ::SQLDisconnect(dbc_.get());
}

namespace {

// A column's value in one width: SQL_C_WCHAR into wchar_t, SQL_C_CHAR into char; read in
// pieces until the driver has given all of it.
template <typename Char>
std::optional<std::basic_string<Char>> read_data(SQLHSTMT stmt, SQLUSMALLINT column,
                                                 SQLSMALLINT c_type, const std::wstring& context) {
    std::basic_string<Char> value;
    Char buffer[512];
    const size_t capacity = std::size(buffer) - 1;  // less the terminating zero
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = check(::SQLGetData(stmt, column, c_type, buffer, sizeof buffer, &indicator),
                             SQL_HANDLE_STMT, stmt, context);
        if (rc == SQL_NO_DATA) break;
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        const size_t chars = static_cast<size_t>(indicator) / sizeof(Char);
        value.append(buffer, indicator == SQL_NO_TOTAL || chars > capacity ? capacity : chars);
        if (rc == SQL_SUCCESS) break;  // SUCCESS_WITH_INFO: truncated, more to read
    }
    return value;
}

std::optional<std::wstring> read_text(SQLHSTMT stmt, SQLUSMALLINT column,
                                      const std::wstring& context) {
    return read_data<wchar_t>(stmt, column, SQL_C_WCHAR, context);
}

// The ANSI driver knows no wide texts: its values are read as bytes of the link's code page.
std::optional<std::wstring> read_narrow_text(SQLHSTMT stmt, SQLUSMALLINT column,
                                             unsigned code_page, const std::wstring& context) {
    auto bytes = read_data<char>(stmt, column, SQL_C_CHAR, context);
    if (!bytes) return std::nullopt;
    return win::from_code_page(*bytes, code_page);
}

}  // namespace

ResultSet Connection::run(const std::wstring& sql, unsigned timeout_seconds) {
    const std::wstring context = describe_;
    UniqueStmt stmt;
    check(::SQLAllocHandle(SQL_HANDLE_STMT, dbc_.get(), stmt.put()), SQL_HANDLE_DBC,
          dbc_.get(), context);
    check(::SQLSetStmtAttrW(stmt.get(), SQL_ATTR_QUERY_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout_seconds)),
                            0),
          SQL_HANDLE_STMT, stmt.get(), context);
    std::wstring text = sql;
    check(::SQLExecDirectW(stmt.get(), reinterpret_cast<SQLWCHAR*>(text.data()),
                           static_cast<SQLINTEGER>(text.size())),
          SQL_HANDLE_STMT, stmt.get(), context);

    ResultSet result;
    SQLSMALLINT count = 0;
    check(::SQLNumResultCols(stmt.get(), &count), SQL_HANDLE_STMT, stmt.get(), context);
    if (count <= 0) return result;
    result.has_columns = true;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(::SQLDescribeColW(stmt.get(), c, name, 256, &length, &type, &size, &digits,
                                &nullable),
              SQL_HANDLE_STMT, stmt.get(), context);
        result.columns.emplace_back(reinterpret_cast<wchar_t*>(name));
    }
    while (check(::SQLFetch(stmt.get()), SQL_HANDLE_STMT, stmt.get(), context) != SQL_NO_DATA) {
        auto& row = result.rows.emplace_back();
        row.reserve(result.columns.size());
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c)
            row.push_back(narrow_code_page_
                              ? read_narrow_text(stmt.get(), c, narrow_code_page_, context)
                              : read_text(stmt.get(), c, context));
    }
    return result;
}

}  // namespace ledg::edb::odbc
