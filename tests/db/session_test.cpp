// The session: settings locked while connected, the error codes the program tells apart, the
// reset link's Windows Sockets code, the login and remote time-out events, and the watch on
// the server while a long request runs.
#include <gtest/gtest.h>

#include <chrono>

#include "db_fixture.h"
#include "pg_relay.h"
#include "platform/edb/edb_error.h"
#include "platform/win/win32_error.h"

namespace ledg::testing_db {
namespace {

class SessionTest : public DbTest {};

int code_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const edb::EEDBError& e) {
        return e.ErrorCode();
    }
    return 0;
}

TEST_F(SessionTest, SettingsCannotChangeWhileConnected) {
    auto s = make_session(L"Settings");
    s->Open();
    ASSERT_TRUE(s->Connected());
    const std::function<void()> changes[] = {
        [&] { s->SetLoginUser(L"x"); },       [&] { s->SetLoginPassword(L"x"); },
        [&] { s->SetRemoteHost(L"x"); },      [&] { s->SetRemotePort(1); },
        [&] { s->SetKeepTablesOpen(false); }, [&] { s->SetCharacterSet(edb::CharacterSet::Ansi); },
        [&] { s->SetRemoteSignature(L"x"); },
    };
    for (const auto& change : changes) {
        try {
            change();
            ADD_FAILURE() << "a setting changed on an open session";
        } catch (const edb::EDatabaseError& e) {
            EXPECT_EQ(e.text(), L"Cannot perform this operation on an open session");
        }
    }
    s->Close();
    s->SetRemotePort(1);  // allowed again
}

TEST_F(SessionTest, ServerErrorsMapToProgramCodes) {
    sql(L"CREATE TABLE locked_t (kod text)");
    EXPECT_EQ(code_of([] { sql(L"SELECT * FROM no_such_table"); }), edb::kErrorNotFound);
    EXPECT_EQ(code_of([] { sql(L"SELEC 1"); }), edb::kErrorSyntax);
    EXPECT_EQ(code_of([] { session().run(L"no_such_db_x", L"SELECT 1"); }), edb::kErrorNotFound);

    // A second connection holds the table exclusively: reading it runs into the lock error.
    auto other = make_session(L"Other");
    other->run(database(), L"BEGIN");
    other->run(database(), L"LOCK TABLE locked_t IN ACCESS EXCLUSIVE MODE");
    const auto start = std::chrono::steady_clock::now();
    try {
        sql(L"SELECT * FROM locked_t");
        ADD_FAILURE() << "no lock error";
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(e.ErrorCode(), edb::kErrorLock);
        EXPECT_EQ(e.state(), L"55P03");
    }
    std::cout << "lock error after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count()
              << " ms\n";
    other->run(database(), L"ROLLBACK");
}

TEST_F(SessionTest, ConnectionErrorsAndRefusedLogin) {
    auto s = make_session(L"Wrong");
    s->SetLoginPassword(L"not-the-password");
    int asked = 0;
    s->OnLogin = [&](edb::Session&, std::wstring&, std::wstring&, bool& cont) {
        ++asked;
        cont = false;
    };
    try {
        s->Open();
        ADD_FAILURE() << "wrong password accepted";
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(e.text().find(L"not-the-password"), std::wstring::npos);
    }
    EXPECT_FALSE(s->Connected());

    // The login event may supply the right password.
    s->OnLogin = [](edb::Session&, std::wstring&, std::wstring& password, bool& cont) {
        password = pg_env().password;
        cont = true;
    };
    s->Open();
    EXPECT_TRUE(s->Connected());

    auto closed = make_session(L"ClosedPort");
    closed->SetRemotePort(1);
    EXPECT_EQ(code_of([&] { closed->Open(); }), edb::kErrorConnection);

    auto bad = make_session(L"BadName");
    EXPECT_EQ(code_of([&] { bad->run(L"x;PORT=1", L"SELECT 1"); }), edb::kErrorNotFound);
    bad->Close();
    bad->SetLoginPassword(L"a;DATABASE=postgres");
    EXPECT_NE(code_of([&] { bad->Open(); }), 0);
}

TEST_F(SessionTest, ResetLinkIsToldAsAReset) {
    auto victim = make_session(L"Victim");
    const std::wstring pid = [&] {
        auto r = victim->run(database(), L"SELECT pg_backend_pid()");
        return *r.rows[0][0];
    }();
    sql(L"SELECT pg_terminate_backend(" + pid + L")");
    try {
        victim->run(database(), L"SELECT 1");
        ADD_FAILURE() << "statement on a dropped link succeeded";
    } catch (const edb::EEDBError& e) {
        EXPECT_TRUE(edb::is_connection_reset(e.records())) << win::to_utf8(e.text());
        EXPECT_EQ(e.ErrorCode(), edb::kErrorConnection);
    }
    // The broken link is dropped: the next request connects anew.
    EXPECT_EQ(*victim->run(database(), L"SELECT 1").rows[0][0], L"1");
}

// A slow answer is waited out once more when the event keeps the session; a link that stays
// silent after the login is given up then with the time-out error, and the next request
// connects anew.
TEST_F(SessionTest, RemoteTimeoutEventWaitsOnceMoreThenGivesTheLinkUp) {
    PgRelay relay(win::to_utf8(pg_env().host), pg_env().port);
    auto s = make_session(L"Slow");
    s->SetRemotePort(relay.port());
    s->SetRemoteTimeout(1);
    int asked = 0;
    s->OnRemoteTimeout = [&](edb::Session&, bool& stay) {
        ++asked;
        stay = true;
    };
    auto r = s->run(database(), L"SELECT 'done' FROM pg_sleep(1.4)");
    EXPECT_EQ(*r.rows[0][0], L"done");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(s->Connected());

    relay.freeze();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(code_of([&] { s->run(database(), L"SELECT 1"); }), edb::kErrorTimeout);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(asked, 2);
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_TRUE(s->Connected());
    relay.thaw();
    EXPECT_EQ(*s->run(database(), L"SELECT 2").rows[0][0], L"2");

    // Without the event's consent the session lets the server go at the first time-out.
    s->OnRemoteTimeout = nullptr;
    relay.freeze();
    EXPECT_EQ(code_of([&] { s->run(database(), L"SELECT 3"); }), edb::kErrorTimeout);
    EXPECT_FALSE(s->Connected());
    relay.thaw();
}

// A long request is watched on a second connection of the session: a server that is slow but
// answers keeps it waiting past the silence limit; one that stops answering (every link frozen)
// has it given up soon after that limit instead of at the long request's own ten-minute limit,
// and the next request connects anew.
TEST_F(SessionTest, LongRequestIsGivenUpWhenTheServerStopsAnsweringNotWhenItIsSlow) {
    PgRelay relay(win::to_utf8(pg_env().host), pg_env().port);
    auto s = make_session(L"Watched");
    s->SetRemotePort(relay.port());
    s->SetLivenessInterval(1);
    s->SetLivenessLimit(2);
    const auto slow =
        s->request(database(), L"SELECT 'done' FROM pg_sleep(4)", edb::RequestKind::Long);
    EXPECT_EQ(*slow.at(0).rows.at(0).at(0), L"done");
    int questions = 0;
    for (const auto& statement : relay.statements())
        questions += statement.find("SELECT 1") != std::string::npos;
    EXPECT_GE(questions, 2);

    relay.freeze();
    const auto start = std::chrono::steady_clock::now();
    std::wstring text;
    try {
        s->request(database(), L"SELECT 1 FROM pg_sleep(1)", edb::RequestKind::Long);
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(e.ErrorCode(), edb::kErrorTimeout);
        text = e.text();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(text.find(L"has not answered for 2 seconds"), std::wstring::npos)
        << win::to_utf8(text);
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_LT(waited, std::chrono::seconds(30));
    relay.thaw();
    EXPECT_EQ(*s->run(database(), L"SELECT 2").rows.at(0).at(0), L"2");
}

}  // namespace
}  // namespace ledg::testing_db
