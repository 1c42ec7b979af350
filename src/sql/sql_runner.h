// The statement runner: every statement the program sends goes through here, on a session
// named by its name; plus the catalogue existence tests, SQL quoting, the busy wait and the
// hand-over of an unexpected database error to the crash reporter.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "sql/LgEDBQuery.h"
#include "sql/LgEDBTable.h"
#include "platform/crash/report_sender.h"
#include "platform/edb/session.h"

namespace ledg::sql {

// The caller's query slot: empty, or the query of the last run_sql; always ended with
// free_query.
using QuerySlot = std::unique_ptr<TLgEDBQuery>;

std::unique_ptr<TLgEDBQuery> create_query(const std::wstring& session_name,
                                          const std::wstring& database_name);
std::unique_ptr<TLgEDBTable> create_table(const std::wstring& session_name,
                                          const std::wstring& database_name);

// Puts a new query for the statement into the slot and opens it when the first 15 characters
// of the statement hold "SELECT " and execute_only is false, else executes it. Errors pass on,
// with the query left in the slot.
void run_sql(QuerySlot& slot, const std::wstring& session_name, const std::wstring& database_name,
             const std::wstring& statement, bool request_sensitive, bool execute_only);
// Closes and frees the slot's query.
void free_query(QuerySlot& slot);
// Executes the statement; errors pass on.
void exec_sql(const std::wstring& session_name, const std::wstring& database_name,
              const std::wstring& statement);
// The first field of the first row, trimmed of blanks and control characters; empty when
// there is no row or the statement is executed rather than opened.
std::wstring query_value(const std::wstring& session_name, const std::wstring& database_name,
                         const std::wstring& statement);

bool database_exists(const std::wstring& session_name, const std::wstring& database_name,
                     const std::wstring& name);
// False for empty names, for a catalogue database the server does not know and for the
// not-found error; other errors pass on.
bool table_exists(const std::wstring& session_name, const std::wstring& database_name,
                  const std::wstring& catalogue_database, const std::wstring& table);
// Every error passes on.
bool temp_table_exists(const std::wstring& session_name, const std::wstring& database_name,
                       const std::wstring& catalogue_database, const std::wstring& table);

// 'text' with embedded single quotes doubled.
std::wstring sql_quote(const std::wstring& text);

// Waits half_seconds x 0.5 s. The session's OnWait event is raised with true when the wait
// begins and every 20 ms while it lasts (the data module shows the hourglass and keeps the
// windows live), and with false when it ends. A session that is not found only waits.
void busy_wait(const std::wstring& session_name, std::uint16_t half_seconds);

// The crash reporter's settings of this build: automatic sending from the build settings.
crash::ReportSettings report_settings();
// The report of a caught error: a database error by its class and whole text, a Win32 error by
// the system's text, any other by its type and what().
crash::ExceptionReport error_report(const std::exception& error, crash::ReportSettings settings);
// Hands the error to the crash reporter when the settings' automatic sending is on (this
// build's settings unless given): the report under the subject "(...) <subject>".
void send_error_report(const std::exception& error,
                       crash::ReportSettings settings = report_settings());

}  // namespace ledg::sql
