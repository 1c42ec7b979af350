#include "platform/edb/table.h"

#include "platform/edb/statement.h"

namespace ledg::edb {

namespace {

// A table that another connection holds locked fails to open at once with the lock error;
// afterwards the connection's usual lock wait applies again.
constexpr const wchar_t* kNoLockWait = L"SET lock_timeout = '10ms'";
constexpr const wchar_t* kUsualLockWait = L"SET lock_timeout = '2s'";

}  // namespace

void Table::SetTableName(const std::wstring& value) {
    check_inactive(L"TableName");
    table_name_ = value;
}

std::wstring Table::quoted_table() const {
    // Unquoted names fold to lower case on the server, so the table RAKTAR is "raktar".
    return quote_identifier(ascii_lower(table_name_));
}

const IndexDef* Table::find_index(const std::wstring& name) const {
    for (const auto& def : index_defs_)
        if (ascii_lower(def.Name) == ascii_lower(name)) return &def;
    return nullptr;
}

void Table::SetIndexName(const std::wstring& value) {
    if (!Active()) {
        index_name_ = value;
        return;
    }
    if (!value.empty() && !find_index(value))
        throw EEDBError({{L"42704", 0, L"The index " + value + L" does not exist in the table " +
                                           table_name_}},
                        L"table " + table_name_);
    index_name_ = value;
    Refresh();
}

std::vector<IndexDef> Table::read_index_defs() {
    const std::wstring prefix = ascii_lower(table_name_) + L".";
    auto result = session().run(
        DatabaseName(),
        L"SELECT c.relname, string_agg(a.attname, ';' ORDER BY k.ord) "
        L"FROM pg_catalog.pg_index i "
        L"JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid "
        L"CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord) "
        L"JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
        L"WHERE i.indrelid = pg_catalog.to_regclass(" +
            quote_literal(quoted_table()) +
            L") AND k.ord <= i.indnkeyatts "
            L"GROUP BY c.oid, c.relname ORDER BY c.oid");
    std::vector<IndexDef> defs;
    for (const auto& row : result.rows) {
        std::wstring name = row[0].value_or(L"");
        if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
        defs.push_back({name, row[1].value_or(L"")});
    }
    return defs;
}

void Table::InternalOpen() {
    Session& s = session();
    s.run(DatabaseName(), kNoLockWait);
    try {
        s.run(DatabaseName(), L"SELECT 1 FROM " + quoted_table() + L" LIMIT 0");
    } catch (const EEDBError& e) {
        if (e.ErrorCode() != kErrorConnection) s.run(DatabaseName(), kUsualLockWait);
        throw;
    }
    s.run(DatabaseName(), kUsualLockWait);
    index_defs_ = read_index_defs();
    if (!index_name_.empty() && !find_index(index_name_))
        throw EEDBError({{L"42704", 0, L"The index " + index_name_ +
                                           L" does not exist in the table " + table_name_}},
                        L"table " + table_name_);
    DataSet::InternalOpen();
}

odbc::ResultSet Table::read_rows() {
    Session& s = session();
    const std::wstring select = L"SELECT * FROM " + quoted_table();
    const IndexDef* index = index_name_.empty() ? nullptr : find_index(index_name_);
    if (!index) return s.run(DatabaseName(), select);
    // The rows are reached through the index itself, so that a damaged index shows as
    // missing rows instead of being hidden by a sort of the heap.
    std::wstring order;
    size_t start = 0;
    for (;;) {
        size_t end = index->Fields.find(L';', start);
        order += (order.empty() ? L"" : L",") +
                 quote_identifier(index->Fields.substr(start, end == std::wstring::npos
                                                                   ? end
                                                                   : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    s.run(DatabaseName(), L"SET enable_seqscan = off");
    s.run(DatabaseName(), L"SET enable_bitmapscan = off");
    s.run(DatabaseName(), L"SET enable_sort = off");
    odbc::ResultSet rows;
    try {
        rows = s.run(DatabaseName(), select + L" ORDER BY " + order);
    } catch (...) {
        s.run(DatabaseName(), L"RESET enable_seqscan; RESET enable_bitmapscan; RESET enable_sort");
        throw;
    }
    s.run(DatabaseName(), L"RESET enable_seqscan; RESET enable_bitmapscan; RESET enable_sort");
    return rows;
}

long long Table::RecordCount() {
    if (!Active()) return 0;
    Session& s = session();
    s.run(DatabaseName(), L"SET enable_indexscan = off; SET enable_indexonlyscan = off; "
                          L"SET enable_bitmapscan = off");
    odbc::ResultSet count;
    try {
        count = s.run(DatabaseName(), L"SELECT count(*) FROM " + quoted_table());
    } catch (...) {
        s.run(DatabaseName(), L"RESET enable_indexscan; RESET enable_indexonlyscan; "
                              L"RESET enable_bitmapscan");
        throw;
    }
    s.run(DatabaseName(), L"RESET enable_indexscan; RESET enable_indexonlyscan; "
                          L"RESET enable_bitmapscan");
    return count.rows.empty() || !count.rows[0][0] ? 0 : std::stoll(*count.rows[0][0]);
}

void Table::Refresh() {
    if (!Active()) return;
    InternalRefresh();
    first_when_read();
}

}  // namespace ledg::edb
