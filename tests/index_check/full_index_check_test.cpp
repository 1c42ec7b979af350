// The full index check ("Teljes index ellenőrzés") from the main window: damage in the middle
// of an index that the quick check cannot see, a table another user keeps locked, an index the
// B-tree check cannot read, and a server that stops in the middle of the parallel builds.
#include <atomic>

#include "index_check_fixture.h"

namespace ledg::test {
namespace {

using FullIndexCheckTest = IndexCheckTest;

// Two keys of a leaf page in the middle of MN's index kod trade places (server.sh): the first
// rows reached through it are right, so the quick check leaves it; the full check finds it,
// rebuilds it and finds it sound, and no row is lost. MN's indexes are more than one statement
// reads: each is a job of its own.
TEST_F(FullIndexCheckTest, DamageInTheMiddleOfAnIndexIsFoundAndRebuilt) {
    copy_of(L"ledgm_2015");
    const std::wstring rows = value(L"SELECT count(*) FROM mn");
    ASSERT_EQ(failing_indexes(), std::vector<std::wstring>{L"public.\"mn.kod\""});
    ASSERT_GT(std::stoll(win::to_utf8(value(L"SELECT sum(pg_relation_size(indexrelid)) FROM "
                                            L"pg_index WHERE indrelid = 'mn'::regclass"))),
              4LL << 20);

    run_check();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(window->caption(), L"Kész! 67 tábla");
    EXPECT_EQ(failing_indexes(), std::vector<std::wstring>{L"public.\"mn.kod\""});

    run_full_check();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(window->caption(), L"Kész! 67 tábla, 1 index újraépítve");
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);
    EXPECT_TRUE(failing_indexes().empty());
    EXPECT_EQ(value(L"SELECT count(*) FROM mn"), rows);
    EXPECT_EQ(value(L"SELECT count(*) FROM (SELECT kod FROM mn ORDER BY kod) k"), rows);

    const auto damaged = events_with("index hibás");
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_TRUE(contains(damaged[0], ", MN: a(z) \"mn.kod\" index hibás (")) << damaged[0];
    EXPECT_TRUE(contains(damaged[0], "újraépítve, most hibátlan")) << damaged[0];
    const auto summary = events_with("Teljes index ellenőrzés kész");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_TRUE(contains(summary[0],
                         " 1 hibás; 67 tábla ellenőrizve, 1 index újraépítve, ebből 1 "
                         "hibátlan, 0 sérült tábla;"))
        << summary[0];
}

// RAKTAR's index kod reaches no row although the table has rows (its file is that of an empty
// table, server.sh). The full check leaves out the quick check's first-row probe and with it the
// database's table check and repair: reading the index whole finds it, and it alone is rebuilt.
// RAKTAR is read with the small tables beside it in one statement, which fails: each of them is
// then read on its own, and RAKTAR index by index.
TEST_F(FullIndexCheckTest, IndexReachingNoRowIsFoundByReadingItWhole) {
    copy_of(L"ledgf_2015");
    ASSERT_EQ(failing_indexes(), std::vector<std::wstring>{L"public.\"raktar.kod\""});
    const auto mark = log_mark();

    run_full_check();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(window->caption(), L"Kész! 67 tábla, 1 index újraépítve");
    EXPECT_TRUE(failing_indexes().empty());
    for (const auto& statement : logged_since(mark))
        EXPECT_FALSE(contains(lower_utf8(statement), "table(")) << statement;
    const auto damaged = events_with("index hibás");
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_TRUE(contains(damaged[0], ", RAKTAR: a(z) \"raktar.kod\" index hibás (")) << damaged[0];
    EXPECT_TRUE(contains(damaged[0], "újraépítve, most hibátlan")) << damaged[0];
    // Through the rebuilt index every row is reached again.
    admin->run(database, L"SET enable_seqscan = off");
    admin->run(database, L"SET enable_bitmapscan = off");
    const std::wstring through_index =
        value(L"SELECT count(*) FROM (SELECT id FROM raktar ORDER BY kod) r");
    admin->run(database, L"RESET enable_seqscan; RESET enable_bitmapscan");
    EXPECT_EQ(through_index, L"300");
}

// Another user holds AFA and CIMEK locked throughout: each is reported once (AFA's index with
// other fields stays as it was: the DROP meets the lock; CIMEK, with nothing to build, is read
// with the small tables beside it, which are checked all the same) and the other tables are
// given their indexes and checked; an index that the B-tree check cannot read is reported and
// left.
TEST_F(FullIndexCheckTest, LockedTablesAreReportedAndTheOthersAreChecked) {
    sql(L"CREATE INDEX \"raktar.hashed\" ON raktar USING hash (kod)");
    program_sql(L"CREATE INDEX kod on AFA (id) NO BACKUP FILES");
    auto locker = make_session(L"Locker");
    locker->run(database, L"BEGIN");
    locker->run(database, L"LOCK TABLE afa, cimek IN ACCESS EXCLUSIVE MODE");

    run_full_check();

    locker->run(database, L"ROLLBACK");
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(window->caption(), L"Kész! 65 tábla");
    const auto locked = events_with("zárolja");
    ASSERT_EQ(locked.size(), 2u);
    EXPECT_TRUE(contains(locked[0] + locked[1], ", AFA: a táblát más felhasználó zárolja"))
        << locked[0];
    EXPECT_TRUE(contains(locked[0] + locked[1], ", CIMEK: a táblát más felhasználó zárolja"))
        << locked[1];
    const auto skipped = events_with("index nem B-fa");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_TRUE(contains(skipped[0], "RAKTAR: a(z) \"raktar.hashed\" index nem B-fa (hash)"))
        << skipped[0];
    EXPECT_EQ(indexes(database, L"AFA"), (std::map<std::wstring, std::wstring>{{L"kod", L"id"}}));
    EXPECT_EQ(indexes(database, L"VTSZ").at(L"nev"), L"nev");  // the last table
    const auto summary = events_with("Teljes index ellenőrzés kész");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_TRUE(contains(summary[0], " 0 hibás; 65 tábla ellenőrizve, ") &&
                contains(summary[0], " 2 zárolt tábla"))
        << summary[0];
    // Every index of the other tables: their catalogue indexes and primary keys.
    const std::size_t checked = std::stoul(summary[0].substr(summary[0].find(": ") + 2));
    EXPECT_EQ(checked,
              std::stoul(win::to_utf8(value(
                  L"SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN "
                  L"pg_am am ON am.oid = c.relam WHERE am.amname = 'btree' AND i.indrelid NOT IN "
                  L"('afa'::regclass, 'cimek'::regclass) AND "
                  L"c.relnamespace = 'public'::regnamespace"))));
}

// The server ends every connection of the database while an index is being built again after
// its DROP: the run ends with the error and the old index is still there.
TEST_F(FullIndexCheckTest, ServerStoppingDuringTheParallelBuildsLosesNoIndex) {
    sql(L"INSERT INTO termek (id, nev) SELECT i, 'TERMEK ' || (i::bigint * 7919 % 400000) "
        L"FROM generate_series(1000, 400000) i");
    program_sql(L"CREATE INDEX nev on TERMEK (kod) NO BACKUP FILES");
    std::atomic<bool> cut_done{false};
    std::thread cut([this, &cut_done] {
        auto killer = make_session(L"Killer");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            const auto busy =
                killer->run(L"postgres", L"SELECT count(*) FROM pg_stat_activity WHERE datname = " +
                                             edb::quote_literal(database) +
                                             L" AND state = 'active' AND query LIKE "
                                             L"'%CREATE INDEX \"termek.nev\"%'");
            if (busy.rows.at(0).at(0) != std::optional<std::wstring>(L"0")) {
                killer->run(L"postgres",
                            L"ALTER DATABASE " + database + L" ALLOW_CONNECTIONS false");
                killer->run(L"postgres",
                            L"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                            L"WHERE datname = " +
                                edb::quote_literal(database));
                cut_done = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    run_check();
    cut.join();
    admin->run(L"postgres", L"ALTER DATABASE " + database + L" ALLOW_CONNECTIONS true");
    try {
        sql(L"SELECT 1");  // this session's link to the database was ended with the others
    } catch (const edb::EEDBError&) {
    }

    ASSERT_TRUE(cut_done);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(finished());
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);
    EXPECT_EQ(indexes(database, L"TERMEK").at(L"nev"), L"kod");
}

}  // namespace
}  // namespace ledg::test
