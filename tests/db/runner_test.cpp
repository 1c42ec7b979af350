// The statement runner on the real server: which statements are opened, query_value,
// the catalogue existence tests and the index statements' rewriting.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "sql/sql_runner.h"
#include "platform/text.h"
#include "platform/win/win32_error.h"

namespace ledg::testing_db {
namespace {

using namespace ledg::sql;

class RunnerTest : public DbTest {};

// The window is counted in characters of the statement as written, leading blanks included, and
// letter case does not matter. In the last case "WITH x AS " takes 10 characters, so only "(SELE"
// still fits: a statement that would give rows is then executed without being opened.
TEST_F(RunnerTest, OpensOnlyStatementsWithSelectInTheirFirst15Characters) {
    struct Case {
        const wchar_t* statement;
        bool execute_only;
        bool opened;
    } cases[] = {
        {L"select 1", false, true},
        {L"   SELECT 1", false, true},
        {L"SELECT 1", true, false},                               // execute only
        {L"/* comment */ SELECT 1", false, false},                // "SELECT " begins after the 9th
        {L"SELECT\n1", false, false},                             // no blank after SELECT
        {L"WITH x AS (SELECT 1) SELECT * FROM x", false, false},  // only "(SELE" in 15
    };
    for (const auto& c : cases) {
        QuerySlot slot;
        run_sql(slot, kSession, database(), c.statement, true, c.execute_only);
        // The slot holds a query even when nothing was opened. The assertion ends the test before
        // the next line dereferences an empty slot.
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->Active(), c.opened) << win::to_utf8(c.statement);
        free_query(slot);
        EXPECT_FALSE(slot);
    }
}

// A failed statement still leaves its query object in the slot, so the caller has to free it after
// an exception just as after a success.
TEST_F(RunnerTest, ErrorsPassOnAndTheSlotKeepsItsQuery) {
    QuerySlot slot;
    EXPECT_THROW(run_sql(slot, kSession, database(), L"SELECT * FROM nowhere", false, false),
                 edb::EEDBError);
    EXPECT_TRUE(slot);
    free_query(slot);
    EXPECT_THROW(exec_sql(kSession, database(), L"DROP TABLE nowhere"), edb::EEDBError);
    // An unknown session name is reported as EDatabaseError, while the statements the server
    // refuses above arrive as EEDBError.
    EXPECT_THROW(run_sql(slot, L"NoSuchSession", database(), L"SELECT 1", false, false),
                 edb::EDatabaseError);
    free_query(slot);
}

TEST_F(RunnerTest, QueryValueTrimsAndGivesEmptyForNoRows) {
    // C++ turns each doubled backslash into one, and the server's E'' literal turns those into a
    // tab, a carriage return and a line feed. Trimming removes them with the blanks at both ends,
    // but keeps the blank between x and y.
    EXPECT_EQ(query_value(kSession, database(), L"SELECT E'  \\t x y \\r\\n'"), L"x y");
    // No row and, in the next check, a statement without a result set both give an empty string,
    // so a caller cannot tell either from an empty value.
    EXPECT_EQ(query_value(kSession, database(), L"SELECT 1 WHERE false"), L"");
    EXPECT_EQ(query_value(kSession, database(), L"CREATE TABLE qv (a int)"), L"");
    EXPECT_EQ(query_value(kSession, database(),
                          L"SELECT COUNT(*) FROM Configuration.Collations WHERE \"Name\" = " +
                              sql_quote(L"HUN")),
              L"1");
}

TEST_F(RunnerTest, SqlQuote) {
    EXPECT_EQ(sql_quote(L"O'Brien"), L"'O''Brien'");
    EXPECT_EQ(sql_quote(L""), L"''");
    // Round trip through the server: a'b''c is sent as 'a''b''''c', and the server reads each
    // doubled quote back as one.
    EXPECT_EQ(query_value(kSession, database(), L"SELECT " + sql_quote(L"a'b''c")), L"a'b''c");
}

TEST_F(RunnerTest, CatalogueExistenceTests) {
    // The server folds the unquoted name to raktar, so the lookups below must match whatever case
    // they are given.
    exec_sql(kSession, database(), L"CREATE TABLE RAKTAR (kod text)");
    const std::wstring upper = text::ascii_lower(database());
    EXPECT_TRUE(database_exists(kSession, database(), database()));
    EXPECT_FALSE(database_exists(kSession, database(), L"nosuchdb"));
    EXPECT_TRUE(table_exists(kSession, database(), database(), L"raktar"));
    EXPECT_TRUE(table_exists(kSession, database(), database(), L"Raktar"));
    EXPECT_FALSE(table_exists(kSession, database(), database(), L"KESZLET"));
    // An empty or unknown name counts as "does not exist" here and raises no error, unlike the
    // empty database name given to temp_table_exists at the end.
    EXPECT_FALSE(table_exists(kSession, database(), L"", L"RAKTAR"));
    EXPECT_FALSE(table_exists(kSession, database(), database(), L""));
    EXPECT_FALSE(table_exists(kSession, database(), L"nosuchdb", L"RAKTAR"));
    // A catalogue name from outside cannot change the statement.
    EXPECT_FALSE(table_exists(kSession, database(), L"x.information.tables; DROP TABLE raktar; --",
                              L"RAKTAR"));
    // Still true only if the DROP TABLE inside the previous database name was never executed.
    EXPECT_TRUE(table_exists(kSession, database(), database(), L"RAKTAR"));

    EXPECT_FALSE(temp_table_exists(kSession, database(), database(), L"TMP1"));
    // PostgreSQL shows a temporary table only to the connection that made it, so creation and
    // lookup must go through the same session.
    exec_sql(kSession, database(), L"CREATE TEMPORARY TABLE tmp1 (a int)");
    EXPECT_TRUE(temp_table_exists(kSession, database(), database(), L"TMP1"));
    EXPECT_FALSE(table_exists(kSession, database(), database(), L"TMP1"));
    EXPECT_THROW(temp_table_exists(kSession, database(), L"", L"TMP1"), edb::EEDBError);
}

TEST_F(RunnerTest, IndexStatementsAreRewrittenForTheServer) {
    exec_sql(kSession, database(), L"CREATE TABLE KESZLET (kod text, rkod text)");
    // PostgreSQL has no NO BACKUP FILES clause, so it must be gone before the statement is sent.
    // The index is stored under its table's name, as keszlet.kod_rkod.
    exec_sql(kSession, database(), L"CREATE INDEX kod_rkod on KESZLET (kod,rkod) NO BACKUP FILES");
    EXPECT_EQ(value(L"SELECT count(*) FROM pg_indexes WHERE indexname = 'keszlet.kod_rkod'"), L"1");
    auto table = create_table(kSession, database());
    table->SetTableName(L"KESZLET");
    table->Open();
    // Reading the definitions undoes the rewriting: the table prefix is gone from the name, and
    // the two columns come back joined by a semicolon. The size is asserted first because the next
    // lines index element 0.
    ASSERT_EQ(table->IndexDefs().size(), 1u);
    EXPECT_EQ(table->IndexDefs()[0].Name, L"kod_rkod");
    EXPECT_EQ(table->IndexDefs()[0].Fields, L"kod;rkod");
    table->Close();
    // Keywords and names in the opposite case must lead to the same stored index, with the table
    // taken from the FROM part.
    exec_sql(kSession, database(), L"drop index KOD_RKOD from keszlet no backup files");
    EXPECT_EQ(value(L"SELECT count(*) FROM pg_indexes WHERE tablename = 'keszlet'"), L"0");
    // A field the table lacks: the server refuses it.
    EXPECT_THROW(
        exec_sql(kSession, database(), L"CREATE INDEX x on KESZLET (nincs) NO BACKUP FILES"),
        edb::EEDBError);
}

}  // namespace
}  // namespace ledg::testing_db
