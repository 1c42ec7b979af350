#include "maintenance/database_indexes.h"

#include <cwchar>
#include <utility>

#include "maintenance/request_lanes.h"
#include "platform/edb/statement.h"
#include "platform/edb/transaction.h"
#include "platform/text.h"

namespace ledg::maintenance {

namespace {

std::int64_t pages(const std::optional<std::wstring>& value) {
    // A count the statistics have not made yet reads as -1 (or nothing): nothing known.
    const std::int64_t count = value ? std::wcstoll(value->c_str(), nullptr, 10) : 0;
    return count > 0 ? count : 0;
}

}  // namespace

DatabaseIndexes::DatabaseIndexes(edb::Database& database, std::vector<std::wstring> tables,
                                 RequestLanes* lanes)
    : database_(database), lanes_(lanes), tables_(std::move(tables)) {}

const DatabaseIndexes::Found& DatabaseIndexes::find(const std::wstring& table) {
    if (!read_) read();
    static const Found none;
    const auto it = found_.find(text::ascii_upper(table));
    return it == found_.end() ? none : it->second;
}

void DatabaseIndexes::read() {
    read_ = true;
    // Without a database name no table is there (table_exists asks nothing then).
    if (database_.DatabaseName().empty() || tables_.empty()) return;
    std::wstring names;
    for (const auto& table : tables_)
        names += (names.empty() ? L"" : L",") + edb::quote_literal(table);
    // Per table: whether it is there, as table_exists and temp_table_exists ask it (the
    // catalogue views compare names without regard to case); whether its name reaches it as
    // the program's statements do (unquoted, folded to lower case); then one row per index
    // with its name and key fields, as the table component reads them when it opens, and the
    // pages of the table and of the index as the statistics last counted them.
    const std::wstring sql =
        L"SELECT t.ord, "
        L"(EXISTS (SELECT 1 FROM configuration.databases d WHERE d.name = " +
        edb::quote_literal(database_.DatabaseName()) +
        L") AND EXISTS (SELECT 1 FROM information.tables x "
        L"WHERE pg_catalog.lower(x.name::text) = pg_catalog.lower(t.name))) OR "
        L"EXISTS (SELECT 1 FROM information.temporarytables x "
        L"WHERE pg_catalog.lower(x.name::text) = pg_catalog.lower(t.name)), "
        L"r.oid IS NOT NULL, c.relname, "
        L"(SELECT string_agg(a.attname, ';' ORDER BY k.ord) "
        L"FROM unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord) "
        L"JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
        L"WHERE k.ord <= i.indnkeyatts), tc.relpages, c.relpages "
        L"FROM unnest(ARRAY[" +
        names +
        L"]::text[]) WITH ORDINALITY AS t(name, ord) "
        L"LEFT JOIN LATERAL (SELECT pg_catalog.to_regclass(pg_catalog.quote_ident("
        L"pg_catalog.lower(t.name)))::oid AS oid) r ON true "
        L"LEFT JOIN pg_catalog.pg_class tc ON tc.oid = r.oid "
        L"LEFT JOIN pg_catalog.pg_index i ON i.indrelid = r.oid "
        L"LEFT JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid "
        L"ORDER BY t.ord, i.indexrelid";
    std::vector<edb::odbc::ResultSet> results;
    if (lanes_) {
        // The job has ended when wait_all returns, also when it raises.
        lanes_->submit([&results, &sql](LaneLink& link) {
            edb::Transaction read(link);
            results = read.read_and_roll_back(sql);
        });
        lanes_->wait_all();
    } else {
        edb::Transaction read(database_);
        results = read.read_and_roll_back(sql);
    }
    for (const auto& result : results) {
        if (!result.has_columns) continue;
        for (const auto& row : result.rows) {
            const std::size_t ord = std::stoul(row.at(0).value_or(L"0"));
            if (ord == 0 || ord > tables_.size()) continue;
            const std::wstring& table = tables_[ord - 1];
            Found& found = found_[text::ascii_upper(table)];
            found.exists = edb::odbc::is_true(row.at(1));
            if (!edb::odbc::is_true(row.at(2))) continue;
            if (!found.indexes) found.indexes.emplace();
            found.table_pages = pages(row.at(5));
            if (!row.at(3)) continue;  // a table without indexes
            found.index_pages += pages(row.at(6));
            std::wstring name = *row.at(3);
            const std::wstring prefix = text::ascii_lower(table) + L".";
            if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
            found.indexes->push_back({name, row.at(4).value_or(L"")});
        }
    }
}

}  // namespace ledg::maintenance
