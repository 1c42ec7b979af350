/*
 * Runs SQL statements through a query held in a slot and builds the catalogue tests on top of
 * that. run_sql fills the slot and leaves it filled even on an error, so exec_sql and query_value
 * free it on both ways out. The existence tests ask query_value for a name and take an empty
 * answer as absent. The rest waits while keeping a session's OnWait handler informed, and turns
 * exceptions into crash reports.
 */
#include "sql/sql_runner.h"

#include <windows.h>

#include <chrono>

#include "sql/report_build_settings.h"
#include "platform/edb/statement.h"
#include "platform/error_text.h"
#include "platform/text.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"

namespace ledg::sql {

namespace {

// The catalogue database as the qualifier of a catalogue view: the server's (lower-case) name,
// quoted, so that a name from an INI file or the folder box cannot change the statement.
std::wstring catalogue_qualifier(const std::wstring& catalogue_database) {
    return edb::quote_identifier(text::ascii_lower(catalogue_database));
}

}  // namespace

std::unique_ptr<TLgEDBQuery> create_query(const std::wstring& session_name,
                                          const std::wstring& database_name) {
    auto query = std::make_unique<TLgEDBQuery>();
    query->SetSessionName(session_name);
    query->SetDatabaseName(database_name);
    return query;
}

std::unique_ptr<TLgEDBTable> create_table(const std::wstring& session_name,
                                          const std::wstring& database_name) {
    auto table = std::make_unique<TLgEDBTable>();
    table->SetSessionName(session_name);
    table->SetDatabaseName(database_name);
    return table;
}

void run_sql(QuerySlot& slot, const std::wstring& session_name, const std::wstring& database_name,
             const std::wstring& statement, bool request_sensitive, bool execute_only) {
    // Assigning destroys a query still in the slot, so each run starts with a fresh one.
    slot = create_query(L"", L"");
    if (!database_name.empty()) slot->SetDatabaseName(database_name);
    slot->SetSessionName(session_name);
    slot->SQL().clear();
    slot->SQL().push_back(statement);
    // "SELECT " has seven characters, so it must start at index 8 or earlier to lie within the
    // first 15. "  select Name" is opened, while "INSERT INTO T SELECT ..." is cut to "INSERT INTO
    // T S" and executed.
    if (text::ascii_upper(statement.substr(0, 15)).find(L"SELECT ") != std::wstring::npos &&
        !execute_only) {
        slot->SetRequestSensitive(request_sensitive);
        slot->Open();
    } else {
        slot->ExecSQL();
    }
}

void free_query(QuerySlot& slot) {
    // An empty slot is left as it is, so this can also follow a run that failed before its query
    // was made.
    if (slot) {
        slot->Close();
        slot.reset();
    }
}

void exec_sql(const std::wstring& session_name, const std::wstring& database_name,
              const std::wstring& statement) {
    QuerySlot slot;
    try {
        // With execute_only set, even a SELECT is executed and no rows are opened.
        run_sql(slot, session_name, database_name, statement, false, true);
    } catch (...) {
        free_query(slot);
        throw;
    }
    free_query(slot);
}

std::wstring query_value(const std::wstring& session_name, const std::wstring& database_name,
                         const std::wstring& statement) {
    std::wstring result;
    QuerySlot slot;
    try {
        run_sql(slot, session_name, database_name, statement, true, false);
        // An executed statement leaves the query inactive, so the test of Active comes before rows
        // are counted. A first field holding just blanks gives the same empty result as no row.
        if (slot->Active() && slot->RecordCount() > 0)
            result = text::trim_blanks(slot->Fields(0).AsString());
    } catch (...) {
        free_query(slot);
        throw;
    }
    // The text has been copied into result by now, so it outlives the query and its fields.
    free_query(slot);
    return result;
}

std::wstring sql_quote(const std::wstring& text) { return edb::quote_literal(text); }

bool database_exists(const std::wstring& session_name, const std::wstring& database_name,
                     const std::wstring& name) {
    return !query_value(session_name, database_name,
                        L"SELECT Name FROM Configuration.Databases WHERE Name = " + sql_quote(name))
                .empty();
}

bool table_exists(const std::wstring& session_name, const std::wstring& database_name,
                  const std::wstring& catalogue_database, const std::wstring& table) {
    if (catalogue_database.empty() || table.empty()) return false;
    // The database is looked up first because its name becomes part of the next statement, as the
    // qualifier of the view.
    if (!database_exists(session_name, database_name, catalogue_database)) return false;
    try {
        return !query_value(session_name, database_name,
                            L"SELECT Name FROM " + catalogue_qualifier(catalogue_database) +
                                L".Information.Tables WHERE Name = " + sql_quote(table))
                    .empty();
    } catch (const edb::EEDBError& e) {
        // The database can disappear between the two statements; the not-found error then means
        // the same as a missing table.
        if (e.ErrorCode() == edb::kErrorNotFound) return false;
        throw;
    }
}

bool temp_table_exists(const std::wstring& session_name, const std::wstring& database_name,
                       const std::wstring& catalogue_database, const std::wstring& table) {
    // There is no test for the database beforehand, so an unknown one shows up as the statement's
    // error and not as false.
    return !query_value(session_name, database_name,
                        L"SELECT Name FROM " + catalogue_qualifier(catalogue_database) +
                            L".Information.TemporaryTables WHERE Name = " + sql_quote(table))
                .empty();
}

void busy_wait(const std::wstring& session_name, std::uint16_t half_seconds) {
    const auto start = std::chrono::steady_clock::now();
    // Three half seconds give 1500 ms. The steady clock keeps the length right when the system
    // time is changed during the wait.
    const auto length = std::chrono::milliseconds(500) * half_seconds;
    edb::Session* session = edb::find_session(session_name);
    const auto waiting = [session](bool on) {
        if (session && session->OnWait) session->OnWait(*session, on);
    };
    waiting(true);
    // The closing false is raised on leaving the function, also when an OnWait handler throws
    // inside the loop.
    win::ScopeExit end([&waiting] { waiting(false); });
    // With zero half seconds the loop body is skipped, but the handler still gets its true and
    // false pair.
    while (std::chrono::steady_clock::now() - start < length) {
        ::Sleep(20);
        waiting(true);
    }
}

crash::ReportSettings report_settings() {
    crash::ReportSettings settings;
    settings.auto_send = build::kReportAutoSend;
    return settings;
}

crash::ExceptionReport error_report(const std::exception& error, crash::ReportSettings settings) {
    // The specific types are tried before the general case, since they carry a wide text of their
    // own; what() is narrow and is converted from UTF-8.
    if (const auto* db = dynamic_cast<const edb::EDatabaseError*>(&error))
        return crash::ExceptionReport(db->class_name(), db->text(), std::move(settings));
    if (const auto* w = dynamic_cast<const win::Win32Error*>(&error))
        return crash::ExceptionReport(L"Win32Error", w->text(), std::move(settings));
    return crash::ExceptionReport(error_class(error), win::from_utf8(error.what()),
                                  std::move(settings));
}

void send_error_report(const std::exception& error, crash::ReportSettings settings) {
    // The flag is read before the settings are moved into the report, and with sending off no
    // report is built at all.
    if (!settings.auto_send) return;
    crash::ExceptionReport report = error_report(error, std::move(settings));
    report.BuildText();
    report.SetMailSubject(L"(...) " + report.MailSubject());
    report.Send();
}

}  // namespace ledg::sql
