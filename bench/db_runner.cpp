// The statement runner against the server that scripts/pg-env.sh starts: requests sent per
// table_exists and query_value (counted on the wire by a relay), the time of many query_value
// calls, and the field-lookup cache against the dataset's own lookup. Usually run through
// bench/db_runner.sh, which times psql beside it.
//   bench_db_runner.exe [statements-file]   the file gets the timed statements, one a line
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/db/pg_relay.h"
#include "sql/sql_runner.h"
#include "platform/edb/session.h"
#include "platform/edb/statement.h"
#include "platform/win/win32_error.h"

namespace {

using namespace ledg;
using testing_db::PgRelay;
using clock_type = std::chrono::steady_clock;

// Null from _wgetenv becomes an empty string, since a std::wstring must not be built from a null
// pointer.
std::wstring env(const wchar_t* name) {
    const wchar_t* v = _wgetenv(name);
    return v ? v : L"";
}

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// The sql:: functions take a session's name and no object, so the sessions meant for them are made
// under this same name.
constexpr const wchar_t* kSession = L"Bench";

// Requests per call, counted on the wire by the relay in front of the bench's session.
template <typename F>
double requests_per_call(PgRelay& relay, int n, F call) {
    // Only the growth of the relay's counter counts, so earlier traffic does not matter. The mean
    // keeps its fraction: 210 requests over 200 calls give 1.05, which tells a few one-time
    // requests apart from a steady second one. n must be above zero.
    const long long before = relay.requests();
    for (int i = 0; i < n; ++i) call(i);
    return static_cast<double>(relay.requests() - before) / n;
}

// Takes a copy, so the caller's order stays as measured. The list must not be empty. For 5 values
// it picks index 2, for 21 index 10; an even count would give the upper of the two middle values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (env(L"LEDG_PG_HOST").empty()) {
        std::puts("db_runner: no server (source scripts/pg-env.sh first)");
        return 0;
    }
    const std::string host = win::to_utf8(env(L"LEDG_PG_HOST"));
    const int port = _wtoi(env(L"LEDG_PG_PORT").c_str());
    // Sessions differ only in name and port: the relay's port makes the traffic countable, the
    // server's own port leaves the relay out of the timing. The caller owns the session.
    auto make = [&](const wchar_t* name, int to_port) {
        auto s = std::make_unique<edb::Session>(name);
        s->SetRemoteHost(env(L"LEDG_PG_HOST"));
        s->SetRemotePort(to_port);
        s->SetLoginUser(env(L"LEDG_PG_USER"));
        s->SetLoginPassword(env(L"LEDG_PG_PASSWORD"));
        s->SetCharacterSet(edb::CharacterSet::Unicode);
        return s;
    };

    // A database of its own, dropped again at the end.
    const std::wstring database = L"ledg_bench_" + std::to_wstring(::GetCurrentProcessId());
    // This session goes straight to the server and works in the postgres database, because
    // PostgreSQL does not drop the database a connection is using. It is made before the try
    // block, so it is still there for the DROP after a failure. The process id in the database
    // name keeps runs at the same time apart.
    auto admin = make(L"Observer", port);
    admin->run(L"postgres", L"CREATE DATABASE " + database + L" TEMPLATE " +
                                edb::quote_identifier(env(L"LEDG_PG_TEMPLATE")));
    int rc = 0;
    try {
        // Declared before bench, so on an exception the session is destroyed first and the relay
        // it talks through after it.
        PgRelay relay(host, port);
        auto bench = make(kSession, relay.port());
        // Besides making the table, this first statement runs before any counting, so the traffic
        // of connecting is not charged to the first measurement. The table stays empty.
        sql::exec_sql(kSession, database, L"CREATE TABLE raktar (kod text)");

        // Requests per call.
        constexpr int kCalls = 200;
        // The arguments are the same in all 200 calls, so whatever is remembered between calls
        // lowers the average.
        const double exists = requests_per_call(relay, kCalls, [&](int) {
            sql::table_exists(kSession, database, database, L"RAKTAR");
        });
        const double missing = requests_per_call(relay, kCalls, [&](int) {
            sql::table_exists(kSession, database, L"nincs_ilyen", L"RAKTAR");
        });
        // The number makes each text new, SELECT 0 to SELECT 199, so no call repeats an earlier
        // statement.
        const double value = requests_per_call(relay, kCalls, [&](int i) {
            sql::query_value(kSession, database, L"SELECT " + std::to_wstring(i));
        });
        // The table has no rows, so the UPDATE changes nothing and the count shows the traffic of
        // the statement alone.
        const double executed = requests_per_call(relay, kCalls, [&](int) {
            sql::exec_sql(kSession, database, L"UPDATE raktar SET kod = kod");
        });
        std::printf("requests per call (simple queries and syncs on the wire):\n");
        std::printf("  table_exists, table present:     %.2f\n", exists);
        std::printf("  table_exists, database unknown:  %.2f\n", missing);
        std::printf("  query_value:                     %.2f\n", value);
        std::printf("  exec_sql:                        %.2f\n", executed);
        // The relayed session has to go before a second one is made under the same name; otherwise
        // the name would stand for two sessions and the timed calls could still pass through the
        // relay.
        bench.reset();

        // 1000 different statements through query_value, straight to the server (no relay).
        std::vector<std::wstring> statements;
        for (int i = 0; i < 1000; ++i)
            statements.push_back(
                L"SELECT COUNT(*) FROM Configuration.Collations WHERE \"Name\" = 'HUN" +
                std::to_wstring(i) + L"'");
        // Binary mode keeps the line ends as a bare \n, and the semicolon ends each statement for
        // psql.
        if (argc > 1) {
            std::ofstream out(argv[1], std::ios::binary);
            for (const auto& st : statements) out << win::to_utf8(st) << ";\n";
        }
        auto direct = make(kSession, port);
        // Opens the connection before the clock starts, so the first of the five runs is not
        // longer by the time to connect.
        sql::query_value(kSession, database, L"SELECT 1");  // connected
        std::vector<double> runs;
        for (int run = 0; run < 5; ++run) {
            const auto start = clock_type::now();
            for (const auto& st : statements) sql::query_value(kSession, database, st);
            runs.push_back(ms_since(start));
        }
        std::printf("1000 query_value calls: median %.1f ms (min %.1f, max %.1f; 5 runs)\n",
                    median(runs), *std::min_element(runs.begin(), runs.end()),
                    *std::max_element(runs.begin(), runs.end()));

        // The field cache against the dataset's own lookup: 20 fields, 10 000 lookups.
        std::wstring select = L"SELECT ";
        std::vector<std::wstring> names;
        for (int i = 0; i < 20; ++i) {
            const std::wstring name = L"mezo_" + std::to_wstring(100 + i) + L"_nev";
            // Odd fields are asked for in the alias's own lower case, even ones in upper case:
            // MEZO_100_NEV has to find mezo_100_nev. Both lookups therefore have to match without
            // regard to case.
            names.push_back(i % 2 ? name : L"MEZO_" + std::to_wstring(100 + i) + L"_NEV");
            select += (i ? L", " : L"") + std::to_wstring(i) + L" AS " + name;
        }
        auto query = sql::create_query(kSession, database);
        query->SQL().push_back(select);
        query->Open();
        // The same open query seen as its base class: a call through this reference reaches the
        // dataset's own FieldByName, while query-> reaches the cached one.
        edb::DataSet& platform = *query;
        constexpr int kLookups = 10000;
        std::vector<double> cached, uncached;
        // The summed name lengths are printed at the end, so the compiler cannot drop the lookups
        // as unused work.
        size_t sink = 0;
        // Both ways are timed in each run, so a slow spell of the machine touches both. With 20
        // names, 10 000 lookups ask for each name 500 times.
        for (int run = 0; run < 21; ++run) {
            auto start = clock_type::now();
            for (int i = 0; i < kLookups; ++i)
                sink += query->FieldByName(names[static_cast<size_t>(i) % names.size()])
                            .FieldName()
                            .size();
            cached.push_back(ms_since(start));
            start = clock_type::now();
            for (int i = 0; i < kLookups; ++i)
                sink += platform.FieldByName(names[static_cast<size_t>(i) % names.size()])
                            .FieldName()
                            .size();
            uncached.push_back(ms_since(start));
        }
        query->Close();
        std::printf(
            "10 000 FieldByName of 20 names: cache %.3f ms, dataset's own lookup %.3f ms "
            "(medians of 21 runs; %zu)\n",
            median(cached), median(uncached), sink % 10);
    } catch (const std::exception& e) {
        // The error is only reported and kept in rc, so control still reaches the DROP below.
        std::printf("db_runner: %s\n", e.what());
        rc = 1;
    }
    // FORCE ends connections still open to the database, which would otherwise make the DROP fail.
    admin->run(L"postgres", L"DROP DATABASE IF EXISTS " + database + L" WITH (FORCE)");
    return rc;
}
