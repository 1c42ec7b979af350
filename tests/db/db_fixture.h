// The db tests' server: the PostgreSQL that scripts/pg-env.sh started (its LEDG_PG_* variables),
// a session "Test" logged in to it and a fresh database with the platform per test suite.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "install/settings.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/edb/session.h"
#include "platform/edb/statement.h"

namespace ledg::testing_db {

struct PgEnv {
    std::wstring host, user, password, templ;
    int port = 0;
    bool present = false;
};

inline std::wstring env(const wchar_t* name) {
    const wchar_t* v = _wgetenv(name);
    return v ? v : L"";
}

inline PgEnv pg_env() {
    PgEnv e;
    e.host = env(L"LEDG_PG_HOST");
    e.user = env(L"LEDG_PG_USER");
    e.password = env(L"LEDG_PG_PASSWORD");
    e.templ = env(L"LEDG_PG_TEMPLATE");
    e.port = _wtoi(env(L"LEDG_PG_PORT").c_str());
    e.present = !e.host.empty() && e.port > 0 && !e.user.empty() && !e.templ.empty();
    return e;
}

// A session logged in to the test server (not yet connected).
inline std::unique_ptr<edb::Session> make_session(const std::wstring& name) {
    const PgEnv e = pg_env();
    auto s = std::make_unique<edb::Session>(name);
    s->SetRemoteHost(e.host);
    s->SetRemotePort(e.port);
    s->SetLoginUser(e.user);
    s->SetLoginPassword(e.password);
    s->SetCharacterSet(edb::CharacterSet::Unicode);
    return s;
}

class DbTest : public ::testing::Test {
  public:
    static constexpr const wchar_t* kSession = L"Test";

    static void SetUpTestSuite() {
        if (!pg_env().present) return;
        session_ = make_session(kSession);
        database_ = L"ledgt_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                    std::to_wstring(++counter_);
        session_->run(L"postgres", L"CREATE DATABASE " + database_ + L" TEMPLATE " +
                                       edb::quote_identifier(pg_env().templ));
    }
    static void TearDownTestSuite() {
        if (!session_) return;
        session_->run(L"postgres", L"DROP DATABASE IF EXISTS " + database_ + L" WITH (FORCE)");
        session_.reset();
    }

  protected:
    void SetUp() override {
        if (!pg_env().present)
            GTEST_SKIP() << "no test database server (source scripts/pg-env.sh to start one)";
    }
    static edb::Session& session() { return *session_; }
    static const std::wstring& database() { return database_; }
    static void sql(const std::wstring& statement) { session_->run(database_, statement); }
    static std::wstring value(const std::wstring& statement) {
        auto r = session_->run(database_, statement);
        return r.rows.empty() || !r.rows[0][0] ? L"" : *r.rows[0][0];
    }

  private:
    static inline std::unique_ptr<edb::Session> session_;
    static inline std::wstring database_;
    static inline int counter_ = 0;
};

// A DbTest whose installation settings name the test server and database, for the tests of
// the data module's session.
class InstallationDbTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        auto& s = install::settings();
        s.server_name = pg_env().host;
        s.server_port = pg_env().port;
        s.db_name = database();
        s.session_name.clear();
    }
};

}  // namespace ledg::testing_db
