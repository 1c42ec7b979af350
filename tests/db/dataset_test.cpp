// The dataset components on the real server: the field-lookup cache, IndexName and Locate of
// the table, fresh rows on First, RecordCount from the heap, and the platform's table checks.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "sql/sql_runner.h"

namespace ledg::testing_db {
namespace {

using namespace ledg::sql;

// Counts how often the dataset's own field lookup runs under the cache.
class CountingQuery : public TLgEDBQuery {
  public:
    int lookups = 0;

  protected:
    edb::Field* DoFindField(const std::wstring& name) override {
        ++lookups;
        return TLgEDBQuery::DoFindField(name);
    }
};

class DatasetTest : public DbTest {
  protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        if (!pg_env().present) return;
        sql(L"CREATE TABLE cikk (kod text, nev text, \"Á\" text, \"á\" text)");
        sql(L"INSERT INTO cikk VALUES ('B2', 'Barack', '1', '2'), ('A1', 'alma', '3', '4'), "
            L"('C3', 'Citrom', '5', '6')");
        sql(L"CREATE INDEX \"cikk.kod\" ON cikk (kod)");
        sql(L"CREATE INDEX \"cikk.nev\" ON cikk (nev)");
    }
};

TEST_F(DatasetTest, FieldCacheLooksEachNameUpOncePerOpen) {
    CountingQuery q;
    q.SetSessionName(kSession);
    q.SetDatabaseName(database());
    q.SQL().push_back(L"SELECT * FROM cikk");
    q.Open();
    ASSERT_NE(q.FindField(L"KOD"), nullptr);
    EXPECT_EQ(q.FindField(L"kod"), q.FindField(L"KOD"));
    EXPECT_EQ(q.lookups, 1);
    EXPECT_EQ(q.FindField(L"nincs"), nullptr);
    EXPECT_EQ(q.FindField(L"NINCS"), nullptr);
    EXPECT_EQ(q.lookups, 2);  // the miss is cached too
    // Accented letters are not folded: two entries, each answered by the dataset itself.
    q.FindField(L"Á");
    q.FindField(L"á");
    EXPECT_EQ(q.lookups, 4);

    q.Close();
    q.FindField(L"kod");  // closed: the dataset answers, the cache is left alone
    EXPECT_EQ(q.lookups, 5);
    q.Open();  // emptied on open
    q.FindField(L"nincs");
    EXPECT_EQ(q.lookups, 6);

    try {
        q.FieldByName(L"Nincs");
        ADD_FAILURE() << "no error for an absent field";
    } catch (const edb::EDatabaseError& e) {
        EXPECT_EQ(e.text(), L"Field 'Nincs' not found");
    }
    EXPECT_EQ(q.FieldByName(L"NEV").AsString(), L"Barack");
}

TEST_F(DatasetTest, IndexNameIgnoresCaseAndKeepsTheRow) {
    auto t = create_table(kSession, database());
    t->SetTableName(L"CIKK");
    t->Open();
    EXPECT_EQ(t->RecordCount(), 3);
    t->SetIndexName(L"kod");
    t->First();
    EXPECT_EQ(t->FieldByName(L"kod").AsString(), L"A1");
    t->Next();
    EXPECT_EQ(t->FieldByName(L"kod").AsString(), L"B2");
    t->SetIndexName(L"KOD");  // same index: nothing changes
    EXPECT_EQ(t->FieldByName(L"kod").AsString(), L"B2");
    EXPECT_EQ(t->IndexName(), L"kod");
    t->SetIndexName(L"nev");  // another index: reordered
    t->Last();
    EXPECT_EQ(t->FieldByName(L"nev").AsString(), L"alma");  // byte order of the C collation
    EXPECT_THROW(t->SetIndexName(L"nincs"), edb::EEDBError);
}

TEST_F(DatasetTest, LocateIgnoresCaseWithLowerCasedFields) {
    auto t = create_table(kSession, database());
    t->SetTableName(L"cikk");
    t->Open();
    EXPECT_TRUE(t->Locate(L"Kod;Nev", {L"c3", L"CITROM"}, {}));
    EXPECT_EQ(t->FieldByName(L"kod").AsString(), L"C3");
    EXPECT_FALSE(t->Locate(L"KOD", {L"c"}, {}));
    EXPECT_EQ(t->FieldByName(L"kod").AsString(), L"C3");  // cursor stays
    EXPECT_TRUE(t->Locate(L"NEV", {L"ALM"}, {.partial_key = true}));
    EXPECT_EQ(t->FieldByName(L"kod").AsString(), L"A1");
}

TEST_F(DatasetTest, TableFirstSeesRowsOfOtherSessionsQueryDoesNot) {
    sql(L"CREATE TABLE naplo (n int)");
    auto t = create_table(kSession, database());
    t->SetTableName(L"naplo");
    t->Open();
    auto q = create_query(kSession, database());
    q->SQL().push_back(L"SELECT * FROM naplo");
    q->Open();
    auto other = make_session(L"Writer");
    other->run(database(), L"INSERT INTO naplo VALUES (1), (2)");
    t->First();
    EXPECT_FALSE(t->Eof());
    EXPECT_EQ(t->FieldByName(L"n").AsString(), L"1");
    q->First();
    EXPECT_TRUE(q->Eof());
}

TEST_F(DatasetTest, UnusableIndexIsFoundByVerifyTableAndRepaired) {
    sql(L"CREATE TABLE serult (kod text)");
    sql(L"INSERT INTO serult SELECT 'k' || g FROM generate_series(1, 50) g");
    sql(L"CREATE INDEX \"serult.kod\" ON serult (kod)");
    EXPECT_EQ(query_value(kSession, database(), L"SELECT VerifyTable('SERULT')"), L"0");
    // An index left unusable (as an interrupted rebuild leaves it).
    sql(L"UPDATE pg_index SET indisvalid = false WHERE indexrelid = '\"serult.kod\"'::regclass");
    EXPECT_EQ(query_value(kSession, database(), L"SELECT VerifyTable('SERULT')"), L"1");
    EXPECT_EQ(query_value(kSession, database(), L"SELECT VerifyTableStructure('serult')"), L"1");
    QuerySlot slot;
    run_sql(slot, kSession, database(), L"SELECT RepairTable('Serult')", true, false);
    EXPECT_TRUE(slot->Fields(0).AsBoolean());
    free_query(slot);
    EXPECT_EQ(query_value(kSession, database(), L"SELECT VerifyTable('SERULT')"), L"0");
    // A table the database does not have: the not-found error.
    try {
        query_value(kSession, database(), L"SELECT VerifyTable('NINCS')");
        ADD_FAILURE() << "no error";
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(e.ErrorCode(), edb::kErrorNotFound);
    }
}

TEST_F(DatasetTest, TableLockedByAnotherConnectionFailsToOpenWithTheLockError) {
    sql(L"CREATE TABLE zarolt (n int)");
    auto other = make_session(L"Locker");
    other->run(database(), L"BEGIN");
    other->run(database(), L"LOCK TABLE zarolt IN ACCESS EXCLUSIVE MODE");
    auto t = create_table(kSession, database());
    t->SetTableName(L"ZAROLT");
    try {
        t->Open();
        ADD_FAILURE() << "locked table opened";
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(e.ErrorCode(), edb::kErrorLock);
    }
    EXPECT_FALSE(t->Active());
    other->run(database(), L"ROLLBACK");
    t->Open();
    EXPECT_TRUE(t->Active());
}

}  // namespace
}  // namespace ledg::testing_db
