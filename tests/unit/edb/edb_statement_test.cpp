// The client layer's pure parts: the index statements rewritten for the server, name checks
// and quoting, and the SQLSTATE table.
#include <gtest/gtest.h>

#include "platform/edb/edb_error.h"
#include "platform/edb/statement.h"
#include "platform/win/win32_error.h"

namespace ledg::edb {
namespace {

TEST(RewriteStatement, IndexStatementsBecomeServerStatements) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"CREATE INDEX kod_rkod on RAKTAR (kod,rkod) NO BACKUP FILES",
         L"CREATE INDEX \"raktar.kod_rkod\" ON \"raktar\" (\"kod\",\"rkod\")"},
        {L"  create index KOD ON Raktar ( Kod ) no backup files ;",
         L"CREATE INDEX \"raktar.kod\" ON \"raktar\" (\"kod\")"},
        {L"DROP INDEX kod FROM RAKTAR NO BACKUP FILES", L"DROP INDEX \"raktar.kod\""},
        {L"drop index Kod\r\nfrom raktar\r\nno backup files", L"DROP INDEX \"raktar.kod\""},
        // Not the two forms: sent exactly as written.
        {L"CREATE INDEX kod on RAKTAR (kod)", L"CREATE INDEX kod on RAKTAR (kod)"},
        {L"DROP INDEX kod FROM RAKTAR", L"DROP INDEX kod FROM RAKTAR"},
        {L"CREATE INDEX k on T (a\"); DROP TABLE t; --) NO BACKUP FILES",
         L"CREATE INDEX k on T (a\"); DROP TABLE t; --) NO BACKUP FILES"},
        {L"DROP INDEX k FROM T NO BACKUP FILES; DROP TABLE x",
         L"DROP INDEX k FROM T NO BACKUP FILES; DROP TABLE x"},
        {L"CREATE INDEX k on T () NO BACKUP FILES", L"CREATE INDEX k on T () NO BACKUP FILES"},
        {L"SELECT 1", L"SELECT 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(rewrite_statement(c.in), c.out);
}

TEST(Names, IdentifiersDatabaseNamesAndQuoting) {
    EXPECT_TRUE(is_identifier(L"DATA2026"));
    EXPECT_TRUE(is_identifier(L"_x"));
    EXPECT_FALSE(is_identifier(L"2026"));
    EXPECT_FALSE(is_identifier(L"a b"));
    EXPECT_FALSE(is_identifier(L"árú"));
    EXPECT_FALSE(is_identifier(std::wstring(64, L'a')));
    EXPECT_TRUE(is_database_name(L"2015"));
    EXPECT_FALSE(is_database_name(L"x;PORT=1"));
    EXPECT_FALSE(is_database_name(L"x}"));
    EXPECT_FALSE(is_database_name(L""));
    EXPECT_EQ(quote_identifier(L"a\"b"), L"\"a\"\"b\"");
    EXPECT_EQ(quote_literal(L"O'Brien"), L"'O''Brien'");
}

// Index builds and the database's table checks get the long time limit; nothing else does.
TEST(EdbStatement, StatementsThatRunLong) {
    struct Case {
        const wchar_t* sql;
        bool long_one;
    } cases[] = {
        {L"CREATE INDEX kod on RAKTAR (kod) NO BACKUP FILES", true},
        {L"  create unique index \"raktar.x\" ON raktar (x)", true},
        {L"DROP INDEX kod FROM RAKTAR NO BACKUP FILES", true},
        {L"SELECT VerifyTable('RAKTAR')", true},
        {L"SELECT VerifyTableStructure('RAKTAR')", true},
        {L"select repairtable('raktar')", true},
        {L"REINDEX TABLE raktar", true},
        {L"SELECT Name FROM Configuration.Databases WHERE Name = 'x'", false},
        {L"CREATE TABLE indexes (a int)", false},
        {L"DROP TABLE raktar", false},
    };
    for (const auto& c : cases) EXPECT_EQ(runs_long(c.sql), c.long_one) << win::to_utf8(c.sql);
}

TEST(ErrorCodes, SqlStatesMapToProgramCodes) {
    struct Case {
        const wchar_t* state;
        int code;
    } cases[] = {
        {L"55P03", 300}, {L"42P01", 401},  {L"3D000", 401},  {L"XX001", 601},  {L"XX002", 601},
        {L"XX000", 100}, {L"08001", 1100}, {L"08S01", 1100}, {L"28P01", 1101}, {L"22012", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(error_code_for_sqlstate(c.state), c.code) << c.state;
    EEDBError reset({{L"08S01", 0, L"could not send data"}}, L"");
    EXPECT_NE(reset.text().find(L"10054"), std::wstring::npos);
    EEDBError lock({{L"55P03", 7, L"lock"}, {L"01000", 0, L"second"}}, L"");
    EXPECT_EQ(lock.ErrorCode(), 300);
    EXPECT_EQ(lock.records().size(), 2u);
    EXPECT_EQ(lock.text().find(L"10054"), std::wstring::npos);
}

}  // namespace
}  // namespace ledg::edb
