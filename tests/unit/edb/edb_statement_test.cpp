// The client layer's pure parts: the index statements rewritten for the server, name checks
// and quoting, and the SQLSTATE table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/edb/edb_error.h"
#include "platform/edb/statement.h"
#include "platform/win/win32_error.h"

namespace ledg::edb {
namespace {

// The index name gets its table's name as a prefix, all in lower case and quoted: kod_rkod on
// RAKTAR becomes "raktar.kod_rkod". CREATE and DROP must build the same name, or a drop would miss
// the index that was created. The rows left unchanged show that the whole statement has to fit the
// form: a quote mark inside the column list, an empty list or a second statement after the closing
// words prevents the rewriting.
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
    // A leading digit rules out an identifier but not a database name, as 2015 below shows.
    EXPECT_FALSE(is_identifier(L"2026"));
    EXPECT_FALSE(is_identifier(L"a b"));
    EXPECT_FALSE(is_identifier(L"árú"));
    EXPECT_FALSE(is_identifier(std::wstring(64, L'a')));
    EXPECT_TRUE(is_database_name(L"2015"));
    // In an ODBC connection string a semicolon or a closing brace can end a value, and the rest
    // would be read as another setting, here PORT.
    EXPECT_FALSE(is_database_name(L"x;PORT=1"));
    EXPECT_FALSE(is_database_name(L"x}"));
    EXPECT_FALSE(is_database_name(L""));
    // The quote character is doubled inside and added at both ends, so it can't end the name or
    // literal early.
    EXPECT_EQ(quote_identifier(L"a\"b"), L"\"a\"\"b\"");
    EXPECT_EQ(quote_literal(L"O'Brien"), L"'O''Brien'");
}

// Index builds and the database's table checks get the long time limit; nothing else does.
TEST(EdbStatement, StatementsThatRunLong) {
    // Both the program's own index statements and the server's form are recognised, whatever the
    // case or leading blanks. The word index alone is not enough: a table called indexes is
    // created under the normal limit, and so is DROP TABLE.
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

// Several states share one program code: a missing table (42P01) and a missing database (3D000)
// both give 401, and the two connection failures 08001 and 08S01 give 1100. A wrong password
// (28P01) has its own code, 1101.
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
    EXPECT_TRUE(is_connection_reset(reset.records()));
    // The warning record 01000 after the lock error is kept but doesn't change the code, which
    // stays 300.
    EEDBError lock({{L"55P03", 7, L"lock"}, {L"01000", 0, L"second"}}, L"");
    EXPECT_EQ(lock.ErrorCode(), 300);
    EXPECT_EQ(lock.records().size(), 2u);
    EXPECT_FALSE(is_connection_reset(lock.records()));
}

// The login and password of a link are taken out of an error's texts in every form the server
// may repeat them in; the rest of the server's words stays.
TEST(ErrorSecrets, TheLoginAndPasswordLeaveEveryText) {
    // PostgreSQL keeps at most 63 bytes of a name and cuts between characters. The 60 x's and the
    // first accented letter take 62 bytes in UTF-8; the second would make 64. So the server
    // repeats 61 characters, the substr(0, 61) used below, and a search for the full login alone
    // would not find them.
    const std::wstring long_login = std::wstring(60, L'x') + L"\u00e1\u00e9rt";  // 66 bytes
    // An empty secret matches at every position of a text, so it has to be passed over, as the
    // last row checks.
    struct Case {
        const wchar_t* what;
        std::wstring text;
        std::vector<std::wstring> secrets;
        std::wstring expected;
    } cases[] = {
        {L"quoted",
         L"password authentication failed for user \"ShopAdm7\"",
         {L"ShopAdm7"},
         L"password authentication failed for user \"***\""},
        {L"unquoted, other case, twice",
         L"role shopadm7 does not exist; SHOPADM7!",
         {L"ShopAdm7"},
         L"role *** does not exist; ***!"},
        {L"accented letters in another case",
         L"user \"\u00c1GNES\"",
         {L"\u00e1gnes"},
         L"user \"***\""},
        {L"quote marks doubled",
         L"role \"a\"\"b\" is not permitted",
         {L"a\"b"},
         L"role \"***\" is not permitted"},
        {L"cut to the server's identifier length",
         L"user \"" + long_login.substr(0, 61) + L"\" failed",
         {long_login},
         L"user \"***\" failed"},
        {L"the password too", L"bad pw Hibas-77 for u", {L"u7", L"Hibas-77"}, L"bad pw *** for u"},
        {L"empty secrets change nothing", L"no login here", {L"", L""}, L"no login here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(without_secrets(c.text, c.secrets), c.expected) << win::to_utf8(c.what);

    // Secrets handed to the constructor are masked in the context as well as in the records, since
    // the caller's own words may name the login too.
    const EEDBError refused({{L"08001", 101,
                              L"FATAL: password authentication failed for user "
                              L"\"ShopAdm7\""},
                             {L"01000", 0, L"shopadm7 again"}},
                            L"connecting as ShopAdm7", {L"ShopAdm7", L"pw"});
    for (const auto& r : refused.records())
        EXPECT_EQ(r.message.find(L"ShopAdm7"), std::wstring::npos) << win::to_utf8(r.message);
    EXPECT_EQ(refused.context(), L"connecting as ***");
    // The text is made from the first record and the context: 08001 gives the code 1100, while the
    // native code 101 and the second record do not appear.
    EXPECT_EQ(refused.text(),
              L"Database error #1100: FATAL: password authentication failed for "
              L"user \"***\" [SQLSTATE 08001] (connecting as ***)");
    EXPECT_EQ(std::string(refused.what()).find("ShopAdm7"), std::string::npos);
    // This error was built without secrets; without() masks them afterwards, again ignoring case,
    // and the program code is still there.
    const EEDBError later = EEDBError({{L"42501", 0, L"role Kati denied"}}, L"").without({L"kati"});
    EXPECT_EQ(later.records().front().message, L"role *** denied");
    EXPECT_EQ(later.ErrorCode(), kErrorOther);
}

}  // namespace
}  // namespace ledg::edb
