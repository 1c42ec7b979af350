// ODBC underneath the session: RAII handles, the one checking choke point for ODBC calls, and
// a connection to one database that runs statements and reads their rows as text.
#pragma once

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/edb/edb_error.h"
#include "platform/win/handle.h"

namespace ledg::edb::odbc {

namespace detail {
inline void free_env(SQLHENV h) { ::SQLFreeHandle(SQL_HANDLE_ENV, h); }
inline void free_dbc(SQLHDBC h) { ::SQLFreeHandle(SQL_HANDLE_DBC, h); }
inline void free_stmt(SQLHSTMT h) { ::SQLFreeHandle(SQL_HANDLE_STMT, h); }
}  // namespace detail

using UniqueEnv = win::UniqueHandle<win::detail::NullTraits<SQLHENV, detail::free_env>>;
using UniqueDbc = win::UniqueHandle<win::detail::NullTraits<SQLHDBC, detail::free_dbc>>;
using UniqueStmt = win::UniqueHandle<win::detail::NullTraits<SQLHSTMT, detail::free_stmt>>;

// Every ODBC call goes through here: success, success with information and "no data" are
// results; anything else raises EEDBError with every diagnostic record of the handle.
SQLRETURN check(SQLRETURN rc, SQLSMALLINT handle_type, SQLHANDLE handle,
                const std::wstring& context);

// Reads every diagnostic record of a handle.
std::vector<DiagRecord> diag_records(SQLSMALLINT handle_type, SQLHANDLE handle);

// An ODBC 3 environment.
class Environment {
public:
    Environment();
    SQLHENV get() const { return env_.get(); }

private:
    UniqueEnv env_;
};

// Rows of a statement, every value as text (std::nullopt for NULL).
struct ResultSet {
    std::vector<std::wstring> columns;
    std::vector<std::vector<std::optional<std::wstring>>> rows;
    bool has_columns = false;  // the statement produced a result set (maybe without rows)
};

// One connected ODBC connection; disconnects when destroyed.
class Connection {
public:
    // Connects with the given connection string, never prompting. describe names the target
    // in error texts (it must hold no password).
    Connection(const Environment& env, const std::wstring& connection_string,
               const std::wstring& describe);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement; timeout_seconds 0 waits without limit. The rows are read when the
    // statement gives a result set.
    ResultSet run(const std::wstring& sql, unsigned timeout_seconds);

    // Values are read as texts of this code page (the ANSI driver has no wide texts) instead
    // of wide texts; 0 goes back to wide texts.
    void SetNarrowCodePage(unsigned code_page) { narrow_code_page_ = code_page; }

private:
    UniqueDbc dbc_;
    std::wstring describe_;
    unsigned narrow_code_page_ = 0;
};

}  // namespace ledg::edb::odbc
