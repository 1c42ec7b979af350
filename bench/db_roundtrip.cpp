// Connection time and small statement round trip of the database layer, against the server
// that scripts/pg-env.sh starts (LEDG_PG_* variables).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sql/sql_runner.h"
#include "platform/edb/session.h"

namespace {

// An unset variable comes back as an empty string, so callers test with empty(), and _wtoi turns
// an unset port into 0.
std::wstring env(const wchar_t* name) {
    const wchar_t* v = _wgetenv(name);
    return v ? v : L"";
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main() {
    using namespace ledg;
    // Without a server the run ends with 0, so a script that starts it without the environment
    // sees a skip and no failure.
    if (env(L"LEDG_PG_HOST").empty()) {
        std::puts("db_roundtrip: no server (source scripts/pg-env.sh first)");
        return 0;
    }
    const std::wstring database = env(L"LEDG_PG_TEMPLATE");
    edb::Session session(L"Bench");
    session.SetRemoteHost(env(L"LEDG_PG_HOST"));
    session.SetRemotePort(_wtoi(env(L"LEDG_PG_PORT").c_str()));
    session.SetLoginUser(env(L"LEDG_PG_USER"));
    session.SetLoginPassword(env(L"LEDG_PG_PASSWORD"));
    session.SetCharacterSet(edb::CharacterSet::Unicode);

    constexpr int kConnects = 10;
    double connect_total = 0;
    // Each turn pays for a new connection: Open, then the first statement on the database, are
    // timed together, and Close stays outside the measured time.
    for (int i = 0; i < kConnects; ++i) {
        const auto start = std::chrono::steady_clock::now();
        session.Open();
        session.run(database, L"SELECT 1");  // the database's own connection
        connect_total += ms_since(start);
        session.Close();
    }

    constexpr int kStatements = 2000;
    // The loop above ended with Close, so this untimed statement takes the reconnecting out of the
    // timed ones that follow.
    session.run(database, L"SELECT 1");
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStatements; ++i) session.run(database, L"SELECT 1");
    const double raw = ms_since(start) / kStatements;

    start = std::chrono::steady_clock::now();
    // The same statement, now addressed by session name instead of through the object; the
    // difference between runner and raw is what the runner adds per call.
    for (int i = 0; i < kStatements; ++i) sql::query_value(L"Bench", database, L"SELECT 1");
    const double runner = ms_since(start) / kStatements;

    std::printf("connect (session + database): %.1f ms\n", connect_total / kConnects);
    std::printf("SELECT 1 on the connection:   %.3f ms\n", raw);
    std::printf("query_value(SELECT 1):        %.3f ms\n", runner);
    return 0;
}
