// Datasets over more rows than one page: read to the end and back on a Unicode and an ANSI
// link with Hungarian text, the row count without reading rows, Locate beyond the first page,
// the first row through each index, and a table changed by another user while it is closed.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "sql/sql_runner.h"
#include "pg_relay.h"
#include "platform/win/win32_error.h"

namespace ledg::testing_db {
namespace {

using namespace ledg::sql;

constexpr long long kRows = 1234;  // two full pages and a part

std::wstring code_of_row(long long n) {
    std::wstring digits = std::to_wstring(n);
    return L"k" + std::wstring(5 - digits.size(), L'0') + digits;
}

std::wstring name_of_row(long long n) { return L"Árvíztűrő tükörfúrógép " + std::to_wstring(n); }

class DatasetPagesTest : public DbTest {
  protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        if (!pg_env().present) return;
        // The heap order is not the index order: rows go in backwards.
        sql(L"CREATE TABLE tetel (kod text, nev text)");
        sql(L"INSERT INTO tetel SELECT 'k' || lpad(g::text, 5, '0'), "
            L"'Árvíztűrő tükörfúrógép ' || g FROM generate_series(" +
            std::to_wstring(kRows) + L", 1, -1) g");
        sql(L"CREATE INDEX \"tetel.kod\" ON tetel (kod)");
        sql(L"CREATE INDEX \"tetel.nev\" ON tetel (nev)");
        sql(L"CREATE TABLE ures (kod text)");
        sql(L"CREATE INDEX \"ures.kod\" ON ures (kod)");
        sql(L"CREATE TABLE index_nelkul (kod text)");
        sql(L"INSERT INTO index_nelkul VALUES ('a')");
    }
};

// Every row forward through the index, then every row backward, on both kinds of link.
TEST_F(DatasetPagesTest, TableReadToTheEndAndBackOnUnicodeAndAnsiLinks) {
    for (auto charset : {edb::CharacterSet::Unicode, edb::CharacterSet::Ansi}) {
        const bool ansi = charset == edb::CharacterSet::Ansi;
        SCOPED_TRACE(ansi ? "ANSI" : "Unicode");
        auto s = make_session(ansi ? L"PagesAnsi" : L"PagesUnicode");
        s->SetCharacterSet(charset);
        auto t = create_table(s->SessionName(), database());
        t->SetTableName(L"TETEL");
        t->SetIndexName(L"kod");
        t->Open();
        EXPECT_EQ(t->RecordCount(), kRows);
        t->First();
        long long n = 0;
        for (; !t->Eof(); t->Next()) {
            ++n;
            ASSERT_EQ(t->RecNo(), n);
            ASSERT_EQ(t->FieldByName(L"kod").AsString(), code_of_row(n));
        }
        EXPECT_EQ(n, kRows);
        EXPECT_EQ(t->FieldByName(L"nev").AsString(), name_of_row(kRows));  // the last row stays
        t->Last();
        for (; !t->Bof(); t->Prior()) {
            ASSERT_EQ(t->RecNo(), n);
            ASSERT_EQ(t->FieldByName(L"kod").AsString(), code_of_row(n));
            --n;
        }
        EXPECT_EQ(n, 0);
        EXPECT_EQ(t->RecNo(), 1);
        // Found on a later page; a miss leaves the row where it was.
        EXPECT_TRUE(t->Locate(L"NEV", {name_of_row(1111)}, {}));
        EXPECT_EQ(t->FieldByName(L"kod").AsString(), code_of_row(1111));
        EXPECT_FALSE(t->Locate(L"kod", {L"nincs"}, {}));
        EXPECT_EQ(t->RecNo(), 1111);
        t->Close();
    }
}

// A query's rows are counted by the server without travelling; the position stays.
TEST_F(DatasetPagesTest, QueryCountsWithoutReadingAndReadsBothWays) {
    PgRelay relay(win::to_utf8(pg_env().host), pg_env().port);
    auto s = make_session(L"Counted");
    s->SetRemotePort(relay.port());
    auto q = create_query(L"Counted", database());
    q->SQL().push_back(L"SELECT kod, nev FROM tetel ORDER BY kod");
    q->Open();
    EXPECT_EQ(q->FieldByName(L"kod").AsString(), code_of_row(1));
    const auto before = relay.requests();
    EXPECT_EQ(q->RecordCount(), kRows);
    EXPECT_EQ(relay.requests() - before, 1);
    EXPECT_EQ(q->RecNo(), 1);
    q->Next();
    EXPECT_EQ(q->FieldByName(L"kod").AsString(), code_of_row(2));
    q->Last();
    EXPECT_EQ(q->RecNo(), kRows);
    EXPECT_EQ(q->FieldByName(L"nev").AsString(), name_of_row(kRows));
    q->Prior();
    EXPECT_EQ(q->FieldByName(L"kod").AsString(), code_of_row(kRows - 1));
    q->First();
    EXPECT_EQ(q->FieldByName(L"kod").AsString(), code_of_row(1));
    q->Close();
}

TEST_F(DatasetPagesTest, FirstRowThroughEachIndex) {
    struct Case {
        const wchar_t* table;
        std::vector<std::wstring> reaching_none;
    } cases[] = {
        {L"TETEL", {}},
        {L"ures", {}},          // no rows: nothing to reach
        {L"INDEX_NELKUL", {}},  // nothing to look at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(win::to_utf8(c.table));
        auto t = create_table(kSession, database());
        t->SetTableName(c.table);
        t->Open();
        EXPECT_EQ(t->IndexesReachingNoRow(), c.reaching_none);
    }
}

// The field objects of a table are those of its current open: a column renamed by another
// user while the table was closed is looked up by its new name, the old name is gone.
TEST_F(DatasetPagesTest, FieldCacheFollowsTheFieldsOfTheOpen) {
    sql(L"CREATE TABLE atnevez (kod text, nev text)");
    sql(L"INSERT INTO atnevez VALUES ('a', 'Alma')");
    auto t = create_table(kSession, database());
    t->SetTableName(L"atnevez");
    t->Open();
    edb::Field* before = t->FindField(L"NEV");
    ASSERT_NE(before, nullptr);
    t->Close();
    sql(L"ALTER TABLE atnevez RENAME COLUMN nev TO megnev");
    t->Open();
    EXPECT_EQ(t->FindField(L"nev"), nullptr);
    ASSERT_NE(t->FindField(L"MEGNEV"), nullptr);
    EXPECT_EQ(t->FieldByName(L"megnev").AsString(), L"Alma");
    // Renamed again after the open, before the first row is read: the fields are made then.
    t->Close();
    t->Open();
    sql(L"ALTER TABLE atnevez RENAME COLUMN megnev TO leiras");
    EXPECT_EQ(t->FieldByName(L"leiras").AsString(), L"Alma");
    EXPECT_EQ(t->FindField(L"megnev"), nullptr);
}

// Another user drops the table between the open and the first page: a clear not-found error.
TEST_F(DatasetPagesTest, TableDroppedBeforeItsRowsAreReadFailsClearly) {
    sql(L"CREATE TABLE eltunik (kod text)");
    auto t = create_table(kSession, database());
    t->SetTableName(L"eltunik");
    t->Open();
    auto other = make_session(L"Dropper");
    other->run(database(), L"DROP TABLE eltunik");
    try {
        t->First();
        ADD_FAILURE() << "rows of a dropped table";
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(e.ErrorCode(), edb::kErrorNotFound) << win::to_utf8(e.text());
    }
    t->Close();
    // The session goes on.
    EXPECT_EQ(query_value(kSession, database(), L"SELECT 5"), L"5");
}

// While a table reads, another user cannot drop or alter it under it (the lock error is theirs);
// a link cut between two pages ends the reading with the connection error, and the table
// still closes.
TEST_F(DatasetPagesTest, TableReadingIsNotChangedUnderItAndALostLinkFailsClearly) {
    auto t = create_table(kSession, database());
    t->SetTableName(L"TETEL");
    t->SetIndexName(L"kod");
    t->Open();
    t->First();
    auto other = make_session(L"Alterer");
    EXPECT_THROW(other->run(database(), L"ALTER TABLE tetel ADD COLUMN uj text"), edb::EEDBError);
    EXPECT_THROW(other->run(database(), L"DROP TABLE tetel"), edb::EEDBError);
    for (int i = 0; i < 600; ++i) t->Next();
    EXPECT_EQ(t->FieldByName(L"kod").AsString(), code_of_row(601));

    // The reading transaction's server process is ended: the next page cannot come.
    other->run(database(),
               L"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
               L"state = 'idle in transaction' AND datname = current_database()");
    try {
        for (int i = 0; i < 600; ++i) t->Next();
        ADD_FAILURE() << "rows from a lost link";
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(e.ErrorCode(), edb::kErrorConnection) << win::to_utf8(e.text());
    }
    t->Close();
    EXPECT_FALSE(t->Active());
    t->Open();  // a new link
    t->Last();
    EXPECT_EQ(t->FieldByName(L"kod").AsString(), code_of_row(kRows));
}

}  // namespace
}  // namespace ledg::testing_db
