#include "platform/edb/table.h"

#include "platform/edb/database.h"
#include "platform/edb/statement.h"
#include "platform/edb/transaction.h"
#include "platform/text.h"

namespace ledg::edb {

namespace {

// The last result set with columns of a request.
const odbc::ResultSet& last_rows(const std::vector<odbc::ResultSet>& results) {
    static const odbc::ResultSet none;
    for (auto it = results.rbegin(); it != results.rend(); ++it)
        if (it->has_columns) return *it;
    return none;
}

// The server's plans that reach rows through an index: no sequential or bitmap scan and no
// sort to stand in for it.
const std::vector<std::wstring> kThroughIndex = {L"enable_seqscan = off",
                                                 L"enable_bitmapscan = off", L"enable_sort = off"};

// The index's key fields as an ORDER BY list.
std::wstring index_order(const IndexDef& index) {
    std::wstring order;
    for (const auto& field : text::split(index.Fields, L';'))
        order += (order.empty() ? L"" : L",") + quote_identifier(field);
    return order;
}

}  // namespace

void Table::SetTableName(const std::wstring& value) {
    check_inactive(L"TableName");
    table_name_ = value;
}

std::wstring Table::quoted_table() const {
    // Unquoted names fold to lower case on the server, so the table RAKTAR is "raktar".
    return quote_identifier(text::ascii_lower(table_name_));
}

const IndexDef* Table::FindIndex(const std::wstring& name) const {
    for (const auto& def : index_defs_)
        if (text::ascii_equal_nocase(def.Name, name)) return &def;
    return nullptr;
}

void Table::SetIndexName(const std::wstring& value) {
    if (!Active()) {
        index_name_ = value;
        return;
    }
    if (!value.empty() && !FindIndex(value))
        throw EEDBError(
            {{L"42704", 0, L"The index " + value + L" does not exist in the table " + table_name_}},
            L"table " + table_name_);
    index_name_ = value;
    Refresh();
}

void Table::InternalOpen() {
    // A table that another connection holds locked fails to open at once with the lock error.
    // The check and the reading of the index definitions are one request.
    Database database(session(), DatabaseName());
    Transaction probe(database, {L"lock_timeout = '10ms'"});
    const auto results = probe.read_and_roll_back(
        L"SELECT 1 FROM " + quoted_table() +
        L" LIMIT 0;"
        L"SELECT (SELECT c.relname FROM pg_catalog.pg_class c WHERE c.oid = i.indexrelid), "
        L"(SELECT string_agg(a.attname, ';' ORDER BY k.ord) "
        L"FROM unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord) "
        L"JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
        L"WHERE k.ord <= i.indnkeyatts) "
        L"FROM pg_catalog.pg_index i WHERE i.indrelid = pg_catalog.to_regclass(" +
        quote_literal(quoted_table()) + L") ORDER BY i.indexrelid");
    const std::wstring prefix = text::ascii_lower(table_name_) + L".";
    index_defs_.clear();
    for (const auto& row : last_rows(results).rows) {
        std::wstring name = row[0].value_or(L"");
        if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
        index_defs_.push_back({name, row[1].value_or(L"")});
    }
    if (!index_name_.empty() && !FindIndex(index_name_))
        throw EEDBError(
            {{L"42704", 0,
              L"The index " + index_name_ + L" does not exist in the table " + table_name_}},
            L"table " + table_name_);
    DataSet::InternalOpen();
}

std::unique_ptr<Cursor> Table::open_cursor(std::unique_ptr<Cursor> before, Page& first) {
    Session& s = session();
    std::wstring text;
    if (!reader_) {
        reader_ = s.take_reader(DatabaseName());
        text = L"BEGIN;";
    } else if (before) {
        text = L"CLOSE " + before->name() + L";";
    }
    // The rows are reached through the index itself, so that a damaged index shows as missing
    // rows instead of being hidden by a sort of the table. The settings hold for the table's
    // own transaction only.
    const IndexDef* index = index_name_.empty() ? nullptr : FindIndex(index_name_);
    for (const auto& setting : kThroughIndex)
        text += L"SET LOCAL " +
                (index ? setting : setting.substr(0, setting.find(L' ')) + L" TO DEFAULT") + L";";
    const std::wstring name = reader_->new_cursor_name();
    text += L"DECLARE " + name + L" SCROLL CURSOR FOR SELECT * FROM " + quoted_table() +
            (index ? L" ORDER BY " + index_order(*index) : L"") + L";";
    auto cursor = std::make_unique<Cursor>(
        [this](const std::wstring& sql) {
            if (!reader_) throw EDatabaseError(L"The table " + table_name_ + L" is not reading");
            return session().request_on(*reader_, sql, RequestKind::Ordinary);
        },
        name);
    try {
        first = cursor->open(text, kPageRows);
    } catch (...) {
        end_reading();
        throw;
    }
    return cursor;
}

void Table::end_reading() {
    if (!reader_) return;
    Session* s = find_session(SessionName());
    try {
        if (s && reader_->usable()) s->request_on(*reader_, L"ROLLBACK", RequestKind::Ordinary);
    } catch (const EDatabaseError&) {
        // The link broke: the server ends the transaction with it.
    }
    if (s) s->give_back_reader(DatabaseName(), std::move(reader_));
    reader_.reset();
}

void Table::release_cursor(std::unique_ptr<Cursor>) { end_reading(); }

long long Table::RecordCount() {
    if (!Active()) return 0;
    // Counted in the heap: an index may be damaged.
    Database database(session(), DatabaseName());
    Transaction count(database, {L"enable_indexscan = off", L"enable_indexonlyscan = off",
                                 L"enable_bitmapscan = off"});
    const auto results = count.read_and_roll_back(L"SELECT count(*) FROM " + quoted_table());
    const auto& rows = last_rows(results).rows;
    return rows.empty() || !rows[0][0] ? 0 : std::stoll(*rows[0][0]);
}

namespace {

// See Table::IndexesReachingNoRow; with lock_probe, the request begins as a table's opening
// does.
std::vector<std::wstring> reaching_no_row(Database& database, const std::wstring& quoted_table,
                                          const std::vector<IndexDef>& indexes, bool lock_probe) {
    // Indexes on expressions have no field list to order by: they are not looked at.
    std::vector<const IndexDef*> probed;
    for (const auto& def : indexes)
        if (!def.Fields.empty()) probed.push_back(&def);
    std::vector<std::wstring> none;
    if (probed.empty() && !lock_probe) return none;
    std::vector<std::wstring> settings = {L"enable_bitmapscan = off"};
    std::wstring sql;
    if (lock_probe) {
        // As a table's opening: a table that another connection holds locked fails at once.
        settings.push_back(L"lock_timeout = '10ms'");
        sql = L"SELECT 1 FROM " + quoted_table + L" LIMIT 0;";
        if (probed.empty()) {
            Transaction(database, settings).read_and_roll_back(sql);
            return none;
        }
        sql += L"SET LOCAL lock_timeout TO DEFAULT;";
    }
    // First whether the table has a row, looked for in the table itself; then the first row
    // through each index. One request; each statement with the plans it needs.
    sql +=
        L"SET LOCAL enable_indexscan = off;SET LOCAL enable_indexonlyscan = off;"
        L"SELECT count(*) FROM (SELECT 1 FROM " +
        quoted_table +
        L" LIMIT 1) r;SET LOCAL enable_indexscan TO DEFAULT;"
        L"SET LOCAL enable_indexonlyscan TO DEFAULT;";
    for (const auto& setting : kThroughIndex) sql += L"SET LOCAL " + setting + L";";
    sql += L"SELECT ";
    for (size_t i = 0; i < probed.size(); ++i)
        sql += (i ? L"," : L"") + std::wstring(L"(SELECT count(*) FROM (SELECT 1 FROM ") +
               quoted_table + L" ORDER BY " + index_order(*probed[i]) + L" LIMIT 1) r)";
    Transaction probe(database, settings);
    const auto results = probe.read_and_roll_back(sql);
    std::vector<const odbc::ResultSet*> sets;
    for (const auto& result : results)
        if (result.has_columns) sets.push_back(&result);
    const auto first_value = [](const odbc::ResultSet* set, size_t column) {
        return set->rows.empty() || column >= set->rows[0].size()
                   ? std::wstring()
                   : set->rows[0][column].value_or(L"");
    };
    if (sets.size() < 2 || first_value(sets[sets.size() - 2], 0) != L"1") return none;
    for (size_t i = 0; i < probed.size(); ++i)
        if (first_value(sets.back(), i) == L"0") none.push_back(probed[i]->Name);
    return none;
}

}  // namespace

std::vector<std::wstring> Table::IndexesReachingNoRow() {
    if (!Active()) return {};
    Database database(session(), DatabaseName());
    return reaching_no_row(database, quoted_table(), index_defs_, false);
}

std::vector<std::wstring> indexes_reaching_no_row(Database& database, const std::wstring& table,
                                                  const std::vector<IndexDef>& indexes) {
    return reaching_no_row(database, quote_identifier(text::ascii_lower(table)), indexes, true);
}

void Table::Refresh() { InternalRefresh(); }

}  // namespace ledg::edb
