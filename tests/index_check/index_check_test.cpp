// The index check run from the main window on sample databases of tools/make_demo_db.py, on the
// server that server.sh starts with statement logging on: what it creates, drops and leaves,
// the statements it sends, locks, a damaged index file, bad folder texts and a server that goes
// away in the middle of a run.
#include <atomic>

#include "index_check_fixture.h"

namespace ledg::test {
namespace {

// One run over a database where the catalogue's indexes are missing, wrong, right in another
// letter case, or cannot be created; then a second run that finds nothing left to do.
TEST_F(IndexCheckTest, BringsEveryTableToTheCatalogue) {
    program_sql(L"CREATE INDEX kod on RAKTAR (kod,rkod) NO BACKUP FILES");      // an extra field
    program_sql(L"CREATE INDEX extra on RAKTAR (megjegyzes) NO BACKUP FILES");  // not listed
    program_sql(L"CREATE INDEX szsorsz on SZTORNO (tipus,szsorsz) NO BACKUP FILES");  // order
    program_sql(L"CREATE INDEX sztsorsz on SZTORNO (sztsorsz,tipus) NO BACKUP FILES");
    // The catalogue writes this one "Megj_datum".
    program_sql(L"CREATE INDEX megj_datum on KIEGYEN (megj,datum) NO BACKUP FILES");
    sql(L"DROP TABLE vtsz");                     // a catalogue table the database lacks
    sql(L"ALTER TABLE termek DROP COLUMN ttt");  // a listed field the table lacks
    sql(L"CREATE SEQUENCE \"afa.kod\"");         // takes the name of AFA's index kod
    DialogCloser closer(window->handle());
    const auto mark = log_mark();

    run_check();

    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(window->caption(), L"Kész! 66 tábla");
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);
    EXPECT_EQ(window->index_check_database, database);
    EXPECT_EQ(closer.count(), 0u) << win::to_utf8(closer.joined());

    const auto log = logged_since(mark);
    EXPECT_EQ(about(log, "\"raktar."),
              (std::vector<std::string>{
                  rewritten(L"DROP INDEX kod FROM RAKTAR NO BACKUP FILES"),
                  rewritten(L"CREATE INDEX kod on RAKTAR (kod) NO BACKUP FILES"),
                  rewritten(L"CREATE INDEX kod_rkod on RAKTAR (kod,rkod) NO BACKUP FILES")}));
    EXPECT_EQ(about(log, "\"sztorno."),
              (std::vector<std::string>{
                  rewritten(L"DROP INDEX szsorsz FROM SZTORNO NO BACKUP FILES"),
                  rewritten(L"CREATE INDEX szsorsz on SZTORNO (szsorsz,tipus) NO BACKUP FILES")}));
    EXPECT_EQ(about(log, "\"kiegyen."),
              (std::vector<std::string>{
                  rewritten(L"CREATE INDEX szsorsz on KIEGYEN (szsorsz) NO BACKUP FILES"),
                  rewritten(L"CREATE INDEX datum on KIEGYEN (datum) NO BACKUP FILES")}));
    EXPECT_TRUE(about(log, "\"vtsz.").empty());
    for (const auto& s : log) EXPECT_FALSE(contains(lower_utf8(s), "verifytable")) << s;

    // Every listed index is there with its fields, apart from the two that could not be made.
    for (const auto& row : maintenance::index_catalogue) {
        const std::wstring table(row.table);
        if (table == L"VTSZ") continue;
        const auto have = indexes(database, table);
        for (const auto& entry : maintenance::parse_index_notation(row.index_spec)) {
            const bool cannot = (table == L"TERMEK" && entry.name == L"ttt") ||
                                (table == L"AFA" && entry.name == L"kod");
            SCOPED_TRACE(win::to_utf8(table + L"." + entry.name));
            if (cannot) {
                EXPECT_EQ(have.count(entry.name), 0u);
            } else {
                ASSERT_EQ(have.count(entry.name), 1u);
                EXPECT_EQ(have.at(entry.name), entry.compare_fields);
            }
        }
    }
    EXPECT_EQ(indexes(database, L"RAKTAR").at(L"extra"), L"megjegyzes");
    EXPECT_EQ(indexes(database, L"TERMEK").at(L"saj_csop"), L"saj_csop");  // after the failure

    // Nothing is left to do but the two that keep failing.
    const auto again = log_mark();
    run_check();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(window->caption(), L"Kész! 66 tábla");
    EXPECT_EQ(events_with("Index ellenőrzés kész"),
              std::vector<std::string>(2, "Index ellenőrzés kész, " + win::to_utf8(database) +
                                              ": 66 tábla ellenőrizve, 0 index újraépítve, "
                                              "ebből 0 hibátlan, 0 sérült tábla"));
    EXPECT_EQ(
        logged_since(again),
        (std::vector<std::string>{rewritten(L"CREATE INDEX kod on AFA (kod) NO BACKUP FILES"),
                                  rewritten(L"CREATE INDEX ttt on TERMEK (ttt) NO BACKUP FILES")}));
}

// Another user holds the first catalogue table locked for the whole run: ten tries half a second
// apart, then the lock error ends the run; the caption keeps the table's name, the cursor is
// back, and once the lock is gone the window runs the check again.
TEST_F(IndexCheckTest, TableLockedThroughoutEndsTheRunWithTheLockError) {
    auto locker = make_session(L"Locker");
    locker->run(database, L"BEGIN");
    locker->run(database, L"LOCK TABLE ablak IN ACCESS EXCLUSIVE MODE");
    const auto start = std::chrono::steady_clock::now();

    run_check();

    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], "55P03") || contains(lower_utf8(errors[0]), "lock"))
        << errors[0];
    EXPECT_GE(waited, std::chrono::milliseconds(4500));  // nine waits of half a second
    EXPECT_EQ(window->caption(), L"ABLAK");
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);
    EXPECT_TRUE(::IsWindowVisible(window->handle()));
    EXPECT_TRUE(indexes(database, L"ABLAK").empty());
    EXPECT_TRUE(indexes(database, L"AFA").empty());  // the run stopped at ABLAK

    locker->run(database, L"ROLLBACK");
    errors.clear();
    run_check();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(window->caption(), L"Kész! 67 tábla");
    EXPECT_EQ(indexes(database, L"ABLAK").at(L"faom"), L"felh;ablak;obj;mezo");
}

// A RAKTAR index file was replaced by that of an empty table (server.sh): the index reaches
// no row although the table has rows. Whether it is the table's first index or a later one, the
// table is verified and repaired, then given its indexes; no other table is verified. The repair
// is a line of the log.
TEST_F(IndexCheckTest, DamagedIndexIsVerifiedAndRepaired) {
    struct Case {
        const wchar_t* damaged;  // copied into the test's own database: other tests copy it too
        const wchar_t* index_order;
        const char* repaired;  // the log's line
    } cases[] = {{L"ledgd_2015", L"id",
                  "RAKTAR: a tábla indexe hibás (a(z) \"raktar_pkey\" index nem ér el sort, bár "
                  "a táblában van sor); a tábla indexei újraépítve (raktar_pkey), most hibátlanok"},
                 {L"ledgl_2015", L"kod",
                  "RAKTAR: a tábla indexe hibás (a(z) \"kod\" index nem ér el sort, bár a "
                  "táblában van sor); a tábla indexei újraépítve (raktar_pkey, kod), most "
                  "hibátlanok"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(win::to_utf8(c.damaged));
        errors.clear();
        copy_of(c.damaged);
        const std::wstring& checked = database;
        const auto mark = log_mark();
        std::filesystem::remove(update_log_path);

        run_check();

        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
        const std::size_t rebuilt = std::wstring(c.index_order) == L"id" ? 1 : 2;
        EXPECT_EQ(window->caption(),
                  L"Kész! 67 tábla, " + std::to_wstring(rebuilt) + L" index újraépítve");
        EXPECT_EQ(events_with("újraépítve"),
                  (std::vector<std::string>{
                      "Index ellenőrzés, " + win::to_utf8(database) + ", " + c.repaired,
                      "Index ellenőrzés kész, " + win::to_utf8(database) +
                          ": 67 tábla "
                          "ellenőrizve, " +
                          std::to_string(rebuilt) + " index újraépítve, ebből " +
                          std::to_string(rebuilt) + " hibátlan, 0 sérült tábla"}));
        std::vector<std::string> checks;
        for (const auto& s : logged_since(mark))
            if (contains(lower_utf8(s), "table(")) checks.push_back(s);
        // The second check tells whether the repair healed the table.
        EXPECT_EQ(checks, (std::vector<std::string>{"SELECT VerifyTable('RAKTAR')",
                                                    "SELECT RepairTable('RAKTAR')",
                                                    "SELECT VerifyTable('RAKTAR')"}));
        // Through the repaired index every row is reached again.
        admin->run(checked, L"SET enable_seqscan = off");
        admin->run(checked, L"SET enable_bitmapscan = off");
        auto through_index =
            admin->run(checked, L"SELECT count(*) FROM (SELECT id FROM raktar ORDER BY " +
                                    std::wstring(c.index_order) + L") AS r");
        admin->run(checked, L"RESET enable_seqscan; RESET enable_bitmapscan");
        EXPECT_EQ(through_index.rows.at(0).at(0).value_or(L""), L"300");
        EXPECT_EQ(indexes(checked, L"RAKTAR").at(L"kod_rkod"), L"kod;rkod");
    }
}

// An index whose listed field the table lacks: its CREATE fails, and the DROP that went before
// it in the same transaction is undone, so the old index stays. A table without any index is
// only given its catalogue indexes.
TEST_F(IndexCheckTest, FailedCreateKeepsTheIndexItWouldReplace) {
    sql(L"ALTER TABLE termek DROP COLUMN ttt");
    program_sql(L"CREATE INDEX ttt on TERMEK (nev) NO BACKUP FILES");
    sql(L"ALTER TABLE afa DROP CONSTRAINT afa_pkey");
    const auto mark = log_mark();

    run_check();

    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(window->caption(), L"Kész! 67 tábla");
    EXPECT_EQ(indexes(database, L"TERMEK").at(L"ttt"), L"nev");
    EXPECT_EQ(indexes(database, L"TERMEK").at(L"saj_csop"), L"saj_csop");
    EXPECT_EQ(indexes(database, L"AFA").at(L"kod"), L"kod");
    // The statements of the connection that rebuilt the index, in order.
    const auto log = logged_since(mark, true, "DROP INDEX \"termek.ttt\"");
    const auto drop =
        std::find(log.begin(), log.end(), rewritten(L"DROP INDEX ttt FROM TERMEK NO BACKUP FILES"));
    ASSERT_NE(drop, log.end());
    ASSERT_NE(drop, log.begin());
    EXPECT_EQ(*(drop - 1), "BEGIN");
    EXPECT_EQ(*(drop + 1), rewritten(L"CREATE INDEX ttt on TERMEK (ttt) NO BACKUP FILES"));
    EXPECT_EQ(std::find(drop, log.end(), "COMMIT"), log.end());
    for (const auto& s : logged_since(mark))
        EXPECT_FALSE(contains(lower_utf8(s), "verifytable")) << s;
}

// The server stops answering after the login (the link stays open, nothing comes back): the
// run ends in the error report once the request's time limit has run out twice (the data module
// waits once more), instead of waiting for ever. The session's time limit is shorter here than
// the program's 20 seconds.
TEST_F(IndexCheckTest, ServerThatStopsAnsweringEndsInTheErrorReport) {
    constexpr unsigned kTimeLimit = 4;
    data->EDBSession1.SetRemoteTimeout(kTimeLimit);
    testing_db::PgRelay relay(win::to_utf8(pg_env().host), pg_env().port);
    data->EDBSession1.SetRemotePort(relay.port());
    install::settings().server_port = relay.port();
    EXPECT_TRUE(sql::table_exists(install::settings().session_name, database, database, L"RAKTAR"));
    relay.freeze();
    const auto start = std::chrono::steady_clock::now();

    run_check();

    const auto waited = std::chrono::steady_clock::now() - start;
    relay.thaw();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], "HYT00")) << errors[0];
    EXPECT_GE(waited, std::chrono::seconds(2 * kTimeLimit));
    EXPECT_LT(waited, std::chrono::seconds(2 * kTimeLimit + 20));
    EXPECT_EQ(window->caption(), L"ABLAK");
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);
    EXPECT_TRUE(::IsWindowVisible(window->handle()));
}

// The server's processes are stopped (SIGSTOP, the postmaster and its children) while the
// check rebuilds an index: its CREATE INDEX gets no answer, and neither does the second
// connection that asks the server whether it still answers. The run ends with the time-out error
// once the server has been silent for the session's limit (shorter here than the program's 20
// seconds), not at the long request's ten-minute limit; once the server goes on, the link that
// was given up goes, and the server rolls back the DROP that went before the CREATE in the same
// transaction: the index is still there, as it was.
TEST_F(IndexCheckTest, ServerStoppedDuringAnIndexBuildEndsSoonAndLosesNoIndex) {
    constexpr unsigned kSilence = 4;
    data->EDBSession1.SetLivenessInterval(1);
    data->EDBSession1.SetLivenessLimit(kSilence);
    program_sql(L"CREATE INDEX kod on RAKTAR (kod,rkod) NO BACKUP FILES");
    // When the check's CREATE of that index begins, the server has a job outside it stop all its
    // processes two seconds later for kFrozen (the walk has gone through the last tables by
    // then: a request of the walk would wait out its own time-out), and the statement waits a
    // moment first so that it is still running then. The job leaves a file once the server goes
    // on.
    constexpr auto kFrozen = std::chrono::seconds(4 * kSilence);
    std::wstring data_directory =
        admin->run(L"postgres", L"SHOW data_directory").rows.at(0).at(0).value_or(L"");
    const std::wstring going_on = data_directory + L"/ledg_going_on_" + database;
    std::replace(data_directory.begin(), data_directory.end(), L'/', L'\\');
    const std::filesystem::path going_on_here =
        L"Z:" + data_directory + L"\\ledg_going_on_" + database;
    std::filesystem::remove(going_on_here);
    sql(L"CREATE FUNCTION ledg_freeze() RETURNS event_trigger LANGUAGE plpgsql AS $f$ "
        L"BEGIN IF current_query() LIKE '%\"raktar.kod\"%' THEN "
        L"EXECUTE format('COPY (SELECT 1) TO PROGRAM %L', "
        L"'pm=$(head -n 1 ' || current_setting('data_directory') || '/postmaster.pid); "
        L"(sleep 2; kill -STOP $pm $(pgrep -P $pm); sleep " +
        std::to_wstring(kFrozen.count()) + L"; kill -CONT $pm $(pgrep -P $pm); touch " + going_on +
        L") </dev/null >/dev/null 2>&1 &'); "
        L"PERFORM pg_sleep(5); END IF; END $f$");
    sql(L"CREATE EVENT TRIGGER ledg_freeze ON ddl_command_start WHEN TAG IN ('CREATE INDEX') "
        L"EXECUTE FUNCTION ledg_freeze()");
    const auto mark = log_mark();
    const auto start = std::chrono::steady_clock::now();

    run_check();

    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], "HYT00") && contains(errors[0], "has not answered"))
        << errors[0];
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_FALSE(std::filesystem::exists(going_on_here))
        << "the run ended only once the server went on again";
    // The builds run on a second connection while the walk goes on: the caption may show a later
    // table, never the end.
    EXPECT_FALSE(finished());
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);

    // The server goes on; the link that was given up ends with the answer to its CREATE, and its
    // transaction with it.
    const auto deadline = start + kFrozen + std::chrono::seconds(30);
    while (!std::filesystem::exists(going_on_here) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(going_on_here))
        << "the server was not going on again " << (kFrozen.count() + 30)
        << " s after the start of the run";
    std::filesystem::remove(going_on_here);
    std::wstring holders;
    for (int i = 0; i < 60; ++i) {
        holders = admin
                      ->run(database,
                            L"SELECT count(*) FROM pg_locks WHERE relation = 'raktar'::regclass "
                            L"AND pid <> pg_backend_pid()")
                      .rows.at(0)
                      .at(0)
                      .value_or(L"");
        if (holders == L"0") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(holders, L"0");
    EXPECT_EQ(indexes(database, L"RAKTAR").at(L"kod"), L"kod;rkod");
    const auto log = logged_since(mark, true);
    const auto drop =
        std::find(log.begin(), log.end(), rewritten(L"DROP INDEX kod FROM RAKTAR NO BACKUP FILES"));
    ASSERT_NE(drop, log.end());
    EXPECT_EQ(std::find(drop, log.end(), "COMMIT"), log.end());
}

// No database name in the installation: the message, then the year alone names the database,
// which the server does not have; the run ends with that error.
TEST_F(IndexCheckTest, EmptyDatabaseNameShowsTheMessageAndTriesTheYear) {
    install::settings().db_name.clear();
    DialogCloser closer(window->handle());

    run_check();

    EXPECT_NE(closer.joined().find(kText), std::wstring::npos) << win::to_utf8(closer.joined());
    EXPECT_EQ(window->index_check_database, L"2015");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], "2015")) << errors[0];
    EXPECT_EQ(window->caption(), L"ABLAK");
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);
}

// Folder texts that make no database name the server has, or that try to carry a statement:
// a clear error names the database at the first table, in both checks, nothing is sent to the
// sample database, no hang.
TEST_F(IndexCheckTest, BadYearTextEndsWithAClearError) {
    const wchar_t* folders[] = {L"C:\\LEDGPRG\\2015';DROP TABLE raktar;--",
                                L"C:\\LEDGPRG\\2015\";DROP DATABASE "
                                L"x;--",
                                L"C:\\LEDGPRG\\2010old"};
    for (const bool full : {false, true}) {
        for (const wchar_t* folder : folders) {
            SCOPED_TRACE(win::to_utf8(folder) + (full ? " (full)" : ""));
            errors.clear();
            window->utprg.set_text(folder);
            const auto mark = log_mark();
            full ? run_full_check() : run_check();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(contains(errors[0], win::to_utf8(window->index_check_database)))
                << errors[0];
            EXPECT_EQ(window->caption(), full ? L"1/67 ABLAK" : L"ABLAK");
            EXPECT_EQ(window->cursor(), gui::Cursor::Default);
            for (const auto& s : logged_since(mark)) EXPECT_FALSE(contains(s, "DROP")) << s;
        }
    }
    EXPECT_EQ(admin->run(database, L"SELECT to_regclass('raktar') IS NOT NULL").rows.at(0).at(0),
              std::optional<std::wstring>(L"1"));
}

// The server stops taking the program's connections in the middle of a run: the run ends with
// the connection error in the report instead of hanging, and the cursor is back.
TEST_F(IndexCheckTest, ServerGoingAwayMidRunEndsWithAnError) {
    // A table near the end of the catalogue is locked, so the run is still going (waiting for
    // it) when the server stops taking connections.
    auto locker = make_session(L"Locker");
    locker->run(database, L"BEGIN");
    locker->run(database, L"LOCK TABLE veny IN ACCESS EXCLUSIVE MODE");
    // The cut comes once the server's log shows the run trying to open the locked table.
    const auto mark = log_mark();
    std::atomic<bool> cut_done{false};
    std::string seen;  // the line that showed it, or what the log held at the deadline
    std::thread cut([this, mark, &cut_done, &seen] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::ifstream in(log_path(), std::ios::binary);
            in.seekg(static_cast<std::streamoff>(mark));
            std::string last;
            for (std::string line; std::getline(in, line);) {
                if (contains(lower_utf8(line), "from \"veny\" limit 0")) {
                    seen = line;
                    break;
                }
                if (contains(line, "statement: ")) last = line;
            }
            if (!seen.empty()) break;
            if (std::chrono::steady_clock::now() > deadline) {
                seen = "no attempt on VENY in the server's log within 60 s; its last statement: " +
                       last;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        auto killer = make_session(L"Killer");
        killer->run(L"postgres", L"ALTER DATABASE " + database + L" ALLOW_CONNECTIONS false");
        killer->run(L"postgres",
                    L"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                    L"WHERE datname = " +
                        edb::quote_literal(database));
        cut_done = true;
    });
    run_check();
    cut.join();

    ASSERT_TRUE(cut_done) << seen;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(finished());
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);
    EXPECT_TRUE(::IsWindowVisible(window->handle()));
}

TEST_F(IndexCheckTest, DatabaseOfTheYearInTheFolder) {
    struct Case {
        const wchar_t *db_name, *year, *expected;
    } cases[] = {{L"DATA2026", L"2015", L"DATA2015"},
                 {L"2026X2026", L"2015", L"2026X2015"},  // the last occurrence
                 {L"", L"2015", L"2015"},
                 {L"ledgora", L"2015", L"ledgora"}};  // nothing to replace
    for (const auto& c : cases)
        EXPECT_EQ(window->database_of_year(c.db_name, c.year), c.expected)
            << win::to_utf8(c.db_name);
}

}  // namespace
}  // namespace ledg::test
