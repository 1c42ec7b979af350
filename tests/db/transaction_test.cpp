// The transaction guard on a database of a session: what it did is kept only when committed,
// its local settings end with it, and a roll-back that cannot get through (the link broke
// under it) raises nothing and leaves a new link for the next request.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "platform/edb/database.h"
#include "platform/edb/edb_error.h"
#include "platform/edb/transaction.h"
#include "platform/win/win32_error.h"

namespace ledg::testing_db {
namespace {

class TransactionTest : public DbTest {};

TEST_F(TransactionTest, KeepsWhatItDidOnlyWhenCommitted) {
    auto s = make_session(L"Guarded");
    edb::Database db(*s, database());
    struct Case {
        const wchar_t* table;
        bool commit;
    } cases[] = {{L"tx_kept", true}, {L"tx_rolled_back", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(win::to_utf8(c.table));
        {
            edb::Transaction t(db, {L"lock_timeout = '1234ms'"});
            db.request(L"CREATE TABLE " + std::wstring(c.table) + L" (kod text)",
                       edb::RequestKind::Ordinary);
            EXPECT_EQ(*db.run(L"SHOW lock_timeout").rows.at(0).at(0), L"1234ms");
            if (c.commit) t.Commit();
        }
        EXPECT_EQ(*db.run(L"SELECT to_regclass('" + std::wstring(c.table) + L"') IS NOT NULL")
                       .rows.at(0)
                       .at(0),
                  c.commit ? L"1" : L"0");
        EXPECT_EQ(*db.run(L"SHOW lock_timeout").rows.at(0).at(0), L"2s");  // the link's own
    }
}

TEST_F(TransactionTest, RollBackOverABrokenLinkRaisesNothingAndTheNextRequestConnectsAnew) {
    auto s = make_session(L"Broken");
    edb::Database db(*s, database());
    unsigned long long link = 0;
    EXPECT_NO_THROW({
        edb::Transaction t(db);
        const auto pid = *db.request(L"CREATE TABLE tx_lost (kod text);SELECT pg_backend_pid()",
                                     edb::RequestKind::Ordinary)
                              .back()
                              .rows.at(0)
                              .at(0);
        link = db.connection().serial();
        // Waits until the server process has gone.
        sql(L"SELECT pg_terminate_backend(" + pid + L", 10000)");
    });
    EXPECT_NE(db.find_connection() ? db.find_connection()->serial() : 0, link);
    EXPECT_EQ(*db.run(L"SELECT to_regclass('tx_lost') IS NOT NULL").rows.at(0).at(0), L"0");
    EXPECT_NE(db.connection().serial(), link);
}

}  // namespace
}  // namespace ledg::testing_db
