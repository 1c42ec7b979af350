// The index check tests' fixture: a copy of the sample database on the index check's own
// server (server.sh), the main window with its data module, the menu's click, and the
// server's statement log.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/U_conv.h"
#include "app/update_log.h"
#include "db/db_fixture.h"
#include "db/pg_relay.h"
#include "data/U_Data.h"
#include "install/settings.h"
#include "maintenance/catalogue.h"
#include "sql/sql_runner.h"
#include "platform/error_text.h"
#include "platform/edb/statement.h"
#include "platform/gui/application.h"
#include "platform/text.h"
#include "platform/win/win32_error.h"
#include "support/dialog_closer.h"

namespace ledg::test {

using testing_db::make_session;
using testing_db::pg_env;

// The sample database that server.sh built; each test works on its own copy.
inline constexpr const wchar_t* kSample = L"data1999";
inline constexpr const wchar_t* kText =
    L"Üres az adatbázis név ! (prg indulás és útvonal átírás után "
    L"rögtön indítható az Indexelés)";

inline std::wstring lower(std::wstring s) { return text::ascii_lower(std::move(s)); }

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline std::string lower_utf8(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The settings of the index check's own server (server.sh) from the file that CTest names in
// LEDG_INDEX_CHECK_SERVER, into this process's environment, where the db tests' helpers read
// them; false when the file holds none.
inline bool load_server_settings(const std::wstring& file) {
    std::ifstream in{std::filesystem::path(file)};
    bool read = false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (line.rfind("LEDG_PG_", 0) != 0 || eq == std::string::npos) continue;
        _wputenv_s(win::from_utf8(line.substr(0, eq)).c_str(),
                   win::from_utf8(line.substr(eq + 1)).c_str());
        read = true;
    }
    return read;
}

class IndexCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::wstring server = testing_db::env(L"LEDG_INDEX_CHECK_SERVER");
        if (server.empty())
            GTEST_SKIP() << "needs the index check's server: run through CTest (fixture "
                            "index_check_server, tests/index_check/server.sh)";
        ASSERT_TRUE(load_server_settings(server) && pg_env().present)
            << "no server settings in " << win::to_utf8(server);
        admin = make_session(L"Admin");
        prefix = L"ledgi" + std::to_wstring(::GetCurrentProcessId());
        database = prefix + L"_2015";
        admin->run(L"postgres", L"DROP DATABASE IF EXISTS " + database + L" WITH (FORCE)");
        admin->run(L"postgres", L"CREATE DATABASE " + database + L" TEMPLATE " + kSample);

        app = std::make_unique<gui::Application>();
        app->set_title(L"Ledgora frissítés");
        app->on_exception = [this](std::exception_ptr e) {
            errors.push_back(win::to_utf8(describe_error(e)));
        };
        window = &app->create<app::TAbl_konv>(std::vector<std::wstring>{});
        data = std::make_unique<data::TData_Fo>();
        window->set_data_module(data.get());
        auto& s = install::settings();
        s = {};
        s.current_year = L"2026";
        s.db_name = prefix + L"_2026";
        s.server_name = pg_env().host;
        s.server_port = pg_env().port;
        s.session_name = data->EDBSession1.SessionName();
        data->EDBSession1.SetLoginUser(pg_env().user);
        data->EDBSession1.SetLoginPassword(pg_env().password);
        data->EDBSession1.SetRemoteHost(pg_env().host);
        data->EDBSession1.SetRemotePort(pg_env().port);
        data->EDBSession1.SetCharacterSet(edb::CharacterSet::Unicode);
        window->utprg.set_text(L"C:\\LEDGPRG\\2015");
        window->on_show = nullptr;
        update_log_path =
            std::filesystem::temp_directory_path() /
            (L"ledg_index_check_" + std::to_wstring(::GetCurrentProcessId()) + L".log");
        std::filesystem::remove(update_log_path);
        update_log = std::make_unique<app::UpdateLog>(update_log_path.wstring());
        window->set_log(update_log.get());
        window->show();
    }

    void TearDown() override {
        app.reset();
        data.reset();
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        if (admin)
            admin->run(L"postgres", L"DROP DATABASE IF EXISTS " + database + L" WITH (FORCE)");
        std::error_code ignored;
        std::filesystem::remove(update_log_path, ignored);
    }

    // The events of the update log, without their time and process.
    std::vector<std::string> log_events() const {
        std::ifstream in(update_log_path, std::ios::binary);
        std::vector<std::string> events;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t at = line.find("] ");
            events.push_back(at == std::string::npos ? line : line.substr(at + 2));
        }
        return events;
    }

    // The events of the update log that hold the text.
    std::vector<std::string> events_with(const std::string& part) const {
        std::vector<std::string> found;
        for (const auto& e : log_events())
            if (contains(e, part)) found.push_back(e);
        return found;
    }

    // The test's database as a copy of another of the server's databases, before anything else
    // of the test uses it. A damaged one is copied file by file: read through the server, a
    // file that is gone would fail the copy.
    void copy_of(const std::wstring& source, bool damaged = false) {
        // The links of the test's and the program's sessions to the database it replaces go
        // first (the program's with its lanes' idle ones): the server would cut them under
        // their feet.
        admin->drop_connection(database);
        data->EDBSession1.Close();
        admin->run(L"postgres", L"DROP DATABASE IF EXISTS " + database + L" WITH (FORCE)");
        admin->run(L"postgres", L"CREATE DATABASE " + database + L" TEMPLATE " + source +
                                    (damaged ? L" STRATEGY FILE_COPY" : L""));
    }

    // The menu entry's click, with an escaping error handed to the error report as the menu's
    // window procedure does.
    void run_check() {
        try {
            window->Indexellenrzs1.click();
        } catch (...) {
            gui::Application::report_exception(std::current_exception());
        }
    }

    void run_full_check() {
        try {
            window->Teljesindexellenrzs1.click();
        } catch (...) {
            gui::Application::report_exception(std::current_exception());
        }
    }

    // The check ran to its end: the caption says "Kész!" (with its numbers).
    bool finished() const { return window->caption().rfind(L"Kész!", 0) == 0; }

    void sql(const std::wstring& statement) { admin->run(database, statement); }
    // A program statement (CREATE INDEX ... NO BACKUP FILES), rewritten as the client does.
    void program_sql(const std::wstring& statement) { sql(edb::rewrite_statement(statement)); }

    // The table's indexes: name (without "<table>.") -> fields joined by ";".
    std::map<std::wstring, std::wstring> indexes(const std::wstring& db,
                                                 const std::wstring& table) {
        auto r = admin->run(
            db,
            L"SELECT c.relname, string_agg(a.attname, ';' ORDER BY k.ord) FROM pg_index i "
            L"JOIN pg_class c ON c.oid = i.indexrelid "
            L"CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord) "
            L"JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
            L"WHERE i.indrelid = to_regclass(" +
                edb::quote_literal(lower(table)) + L") AND NOT i.indisprimary GROUP BY c.relname");
        std::map<std::wstring, std::wstring> result;
        const std::wstring dot = lower(table) + L".";
        for (const auto& row : r.rows) {
            std::wstring name = row[0].value_or(L"");
            if (name.rfind(dot, 0) == 0) name.erase(0, dot.size());
            result[name] = row[1].value_or(L"");
        }
        return result;
    }

    std::wstring value(const std::wstring& statement) {
        return admin->run(database, statement).rows.at(0).at(0).value_or(L"");
    }

    // The B-tree indexes of the database (its own and its TOAST tables') that fail the check
    // with the heap check. Not for a database whose table is damaged itself: there a second
    // check of the same table can bring the server down.
    std::vector<std::wstring> failing_indexes() {
        std::vector<std::wstring> failing;
        const auto names = admin->run(
            database,
            L"SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname) FROM pg_index i "
            L"JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am am ON am.oid = c.relam "
            L"JOIN pg_namespace n ON n.oid = c.relnamespace "
            L"WHERE am.amname = 'btree' AND n.nspname IN ('public', 'pg_toast') AND "
            L"i.indrelid IN (SELECT oid FROM pg_class WHERE relnamespace = 'public'::regnamespace "
            L"UNION SELECT reltoastrelid FROM pg_class WHERE relnamespace = "
            L"'public'::regnamespace) ORDER BY 1");
        EXPECT_GT(names.rows.size(), 10u);
        for (const auto& row : names.rows) {
            const std::wstring name = row.at(0).value_or(L"");
            try {
                admin->run(database, L"SELECT bt_index_check(" + edb::quote_literal(name) +
                                         L"::regclass, true)");
            } catch (const edb::EEDBError&) {
                failing.push_back(name);
            }
        }
        return failing;
    }

    // Every row of every table of the database as its heap holds it (line pointer, transaction
    // and data of each tuple, not the hint bits that a reading sets), read page by page with
    // pageinspect: without the server's plans, which open every index of the table, and without
    // reading a damaged tuple as a row. A table whose file cannot be read gives the error.
    std::map<std::wstring, std::wstring> heap_rows() {
        std::map<std::wstring, std::wstring> rows;
        const auto tables = admin->run(database,
                                       L"SELECT relname FROM pg_class WHERE relkind = 'r' AND "
                                       L"relnamespace = 'public'::regnamespace");
        for (const auto& row : tables.rows) {
            const std::wstring table = row.at(0).value_or(L"");
            try {
                rows[table] = value(
                    L"SELECT count(*) || ' ' || md5(string_agg(concat_ws(':', b, p.lp, "
                    L"p.lp_flags, p.t_xmin, p.t_xmax, p.t_ctid, md5(p.t_data)), ',' "
                    L"ORDER BY b, p.lp)) FROM generate_series(0, pg_relation_size(" +
                    edb::quote_literal(table) + L") / 8192 - 1) b, heap_page_items(get_raw_page(" +
                    edb::quote_literal(table) + L", b::int)) p");
            } catch (const edb::EEDBError& e) {
                rows[table] = e.text();
            }
        }
        return rows;
    }

    // The server is up (it takes a new login and answers), and its log since the mark tells of
    // no server process that ended abnormally: a crash restarts the server by itself, but it
    // has cut every session of every workstation.
    void expect_server_stayed_up(std::uintmax_t mark) {
        EXPECT_NO_THROW(make_session(L"Probe")->run(L"postgres", L"SELECT 1"));
        std::ifstream in(log_path(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(mark));
        for (std::string line; std::getline(in, line);)
            EXPECT_FALSE(contains(line, "terminated by signal") || contains(line, "PANIC") ||
                         contains(line, "was terminated"))
                << line;
    }

    // The statements the server logged from here on (see log_since).
    static std::filesystem::path log_path() {
        std::wstring dir = testing_db::env(L"LEDG_PG_DIR");
        std::replace(dir.begin(), dir.end(), L'/', L'\\');
        return std::filesystem::path(L"Z:" + dir + L"\\server.log");
    }
    static std::uintmax_t log_mark() { return std::filesystem::file_size(log_path()); }
    // Index statements (builds and rebuilds) and table checks logged since the mark, in order (with
    // the transaction statements too when asked). With of_process_with, only those of one
    // connection: the server process that logged the first statement holding that text.
    static std::vector<std::string> logged_since(std::uintmax_t mark,
                                                 bool with_transactions = false,
                                                 const std::string& of_process_with = "") {
        std::ifstream in(log_path(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(mark));
        std::vector<std::pair<std::string, std::string>> logged;  // process, statement
        for (std::string line; std::getline(in, line);) {
            const std::size_t open = line.find(" [");
            const std::size_t close = line.find("] ", open == std::string::npos ? 0 : open);
            const std::string process = open == std::string::npos || close == std::string::npos
                                            ? std::string()
                                            : line.substr(open + 2, close - open - 2);
            std::size_t at = line.find("LOG:  statement: ");
            if (at != std::string::npos) {
                at += 17;
            } else if ((at = line.find("LOG:  execute ")) != std::string::npos) {
                at = line.find(": ", at + 14);
                if (at == std::string::npos) continue;
                at += 2;
            } else {
                continue;
            }
            std::string request = line.substr(at);
            if (!request.empty() && request.back() == '\r') request.pop_back();
            // A request may carry several statements; an opened statement travels as the query
            // of a cursor. The statements looked for here hold no ";" of their own.
            for (std::size_t start = 0; start <= request.size();) {
                std::size_t end = request.find(';', start);
                if (end == std::string::npos) end = request.size();
                std::string statement = request.substr(start, end - start);
                start = end + 1;
                const std::size_t query = statement.find(" CURSOR WITH HOLD FOR ");
                if (statement.rfind("DECLARE ", 0) == 0 && query != std::string::npos)
                    statement.erase(0, query + 22);
                const std::string low = lower_utf8(statement);
                if (low.rfind("create index", 0) == 0 || low.rfind("drop index", 0) == 0 ||
                    low.rfind("reindex", 0) == 0 || contains(low, "verifytable") ||
                    contains(low, "repairtable") ||
                    (with_transactions && (low == "begin" || low == "commit" || low == "rollback")))
                    logged.emplace_back(process, statement);
            }
        }
        std::string process;
        for (const auto& [p, statement] : logged)
            if (!of_process_with.empty() && contains(statement, of_process_with)) {
                process = p;
                break;
            }
        std::vector<std::string> result;
        for (const auto& [p, statement] : logged)
            if (of_process_with.empty() || p == process) result.push_back(statement);
        return result;
    }
    static std::string rewritten(const std::wstring& statement) {
        return win::to_utf8(edb::rewrite_statement(statement));
    }
    static std::vector<std::string> about(const std::vector<std::string>& log,
                                          const std::string& quoted_table) {
        std::vector<std::string> result;
        for (const auto& s : log)
            if (contains(s, quoted_table)) result.push_back(s);
        return result;
    }

    std::unique_ptr<edb::Session> admin;
    std::wstring prefix, database;
    std::unique_ptr<gui::Application> app;
    std::unique_ptr<data::TData_Fo> data;
    app::TAbl_konv* window = nullptr;
    std::vector<std::string> errors;
    std::filesystem::path update_log_path;
    std::unique_ptr<app::UpdateLog> update_log;
};

}  // namespace ledg::test
