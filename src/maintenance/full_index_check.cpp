#include "maintenance/full_index_check.h"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/edb/edb_error.h"
#include "platform/edb/statement.h"
#include "platform/text.h"

namespace ledg::maintenance {

namespace {

struct ServerIndex {
    std::wstring name;       // the server's, e.g. "termek.kod"
    std::wstring qualified;  // schema and name, quoted
    std::wstring method;     // "btree", "hash", "gist", ...
    bool valid = true;       // false for an index whose build did not complete
};

// What the check found for one damaged index.
struct Damage {
    enum class Outcome { Healed, StillDamaged, RebuildFailed };
    std::wstring index;
    std::wstring what;  // the server's words for what is wrong
    Outcome outcome = Outcome::Healed;
    std::wstring after;  // for a rebuild that failed or did not heal: why
};

}  // namespace

// What a lane found in one table (or in one index of a big table); read on this thread once
// the lane's job has ended.
struct TableFindings {
    bool locked = false;
    std::size_t checked = 0;
    std::vector<Damage> damaged;
    std::vector<ServerIndex> skipped;
    // B-tree indexes of a big table, left for jobs of their own.
    std::vector<ServerIndex> separate;
};

namespace {

// A table whose indexes together are larger than this (bytes) is not read in one statement:
// each of its B-tree indexes is a job of its own, so that the lanes share a big table (a shop's
// product or movement table) instead of one lane reading all of it while the other waits.
constexpr long long kSeparateBytes = 4LL * 1024 * 1024;

std::wstring server_message(const edb::EEDBError& e) {
    return e.records().empty() ? e.text() : e.records().front().message;
}

// Damage that the B-tree check reports (index or data corrupted, internal errors of a broken
// page, a file of the index that is gone).
bool is_damage(const edb::EEDBError& e) {
    return e.state().compare(0, 2, L"XX") == 0 || e.state() == L"58P01";
}

bool is_true(const std::optional<std::wstring>& value) {
    return value && (*value == L"1" || *value == L"t" || *value == L"true");
}

// The table's indexes. With check_all, every B-tree index that is ready is also read whole in
// the same statement, unless the table's indexes are too big to be read by one lane: a sound
// table costs one request, and the first index that fails (damaged or locked) fails the
// statement. read tells which indexes the statement read.
std::vector<ServerIndex> table_indexes(LaneLink& link, const std::wstring& table, bool check_all,
                                       std::vector<bool>* read = nullptr) {
    // The table as the program's statements reach it: unquoted, folded to lower case.
    const std::wstring rel = L"pg_catalog.to_regclass(" +
                             edb::quote_literal(edb::quote_identifier(text::ascii_lower(table))) +
                             L")";
    const auto results = link.request(
        L"SELECT n.nspname, c.relname, am.amname, i.indisvalid AND i.indisready" +
            std::wstring(
                check_all
                    ? L", CASE WHEN am.amname = 'btree' AND i.indisvalid AND i.indisready AND "
                      L"(SELECT sum(pg_catalog.pg_relation_size(x.indexrelid)) FROM "
                      L"pg_catalog.pg_index x WHERE x.indrelid = " +
                          rel + L") <= " + std::to_wstring(kSeparateBytes) +
                          L" THEN (SELECT true FROM "
                          L"public.bt_index_check(c.oid::pg_catalog.regclass, true)) END"
                    : L"") +
            L" FROM pg_catalog.pg_index i "
            L"JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid "
            L"JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            L"JOIN pg_catalog.pg_am am ON am.oid = c.relam "
            L"WHERE i.indrelid = " +
            rel + L" ORDER BY c.oid",
        edb::RequestKind::Long);
    std::vector<ServerIndex> indexes;
    for (const auto& result : results) {
        for (const auto& row : result.rows) {
            ServerIndex index;
            index.name = row.at(1).value_or(L"");
            index.qualified = edb::quote_identifier(row.at(0).value_or(L"")) + L"." +
                              edb::quote_identifier(index.name);
            index.method = row.at(2).value_or(L"");
            index.valid = is_true(row.at(3));
            if (read) read->push_back(check_all && is_true(row.at(4)));
            indexes.push_back(std::move(index));
        }
    }
    return indexes;
}

// Checks one index on its own; a damaged one is rebuilt and checked again. False when the table
// is locked (nothing more of it can be checked).
bool check_index(LaneLink& link, const ServerIndex& index, TableFindings& found) {
    if (index.method != L"btree") {
        found.skipped.push_back(index);
        return true;
    }
    const std::wstring check = L"SELECT public.bt_index_check(" +
                               edb::quote_literal(index.qualified) +
                               L"::pg_catalog.regclass, true)";
    Damage damage;
    damage.index = index.name;
    if (index.valid) {
        try {
            link.request(check, edb::RequestKind::Long);
            ++found.checked;
            return true;
        } catch (const edb::EEDBError& e) {
            if (link_lost(e)) throw;
            if (e.ErrorCode() == edb::kErrorLock) {
                found.locked = true;
                return false;
            }
            if (e.state() == L"42P01") return true;  // dropped since it was listed
            if (!is_damage(e)) throw;
            damage.what = server_message(e);
        }
    } else {
        damage.what = L"az index építése nem fejeződött be, nem használható";
    }
    ++found.checked;
    // REINDEX builds the index anew beside the old one: when it fails the old one stays.
    try {
        link.request(L"REINDEX INDEX " + index.qualified, edb::RequestKind::Long);
        try {
            link.request(check, edb::RequestKind::Long);
            damage.outcome = Damage::Outcome::Healed;
        } catch (const edb::EEDBError& e) {
            if (link_lost(e)) throw;
            damage.outcome = Damage::Outcome::StillDamaged;
            damage.after = server_message(e);
        }
    } catch (const edb::EEDBError& e) {
        if (link_lost(e)) throw;
        damage.outcome = Damage::Outcome::RebuildFailed;
        damage.after = server_message(e);
    }
    found.damaged.push_back(std::move(damage));
    return true;
}

// Runs on a lane: every index of the table checked, a damaged one rebuilt and checked again.
// The whole table in one statement first; when that fails, index by index. The B-tree indexes
// of a big table are only listed (found.separate).
void check_table(LaneLink& link, const std::wstring& table, TableFindings& found) {
    std::vector<ServerIndex> indexes;
    std::vector<bool> read;
    try {
        indexes = table_indexes(link, table, true, &read);
    } catch (const edb::EEDBError& e) {
        if (link_lost(e)) throw;
        if (e.ErrorCode() == edb::kErrorLock) {
            found.locked = true;
            return;
        }
        if (!is_damage(e) && e.state() != L"42P01") throw;
        for (const ServerIndex& index : table_indexes(link, table, false))
            if (!check_index(link, index, found)) return;
        return;
    }
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const ServerIndex& index = indexes[i];
        if (read[i])
            ++found.checked;
        else if (index.method == L"btree" && index.valid)
            found.separate.push_back(index);
        else if (!check_index(link, index, found))
            return;
    }
}

std::wstring line_start(const std::wstring& database, const std::wstring& table) {
    return L"Teljes index ellenőrzés, " + database + L", " + table + L": ";
}

std::wstring damage_line(const std::wstring& database, const std::wstring& table,
                         const Damage& damage) {
    const std::wstring line = line_start(database, table) + L"a(z) \"" + damage.index +
                              L"\" index hibás (" + damage.what + L"); ";
    switch (damage.outcome) {
        case Damage::Outcome::Healed:
            return line + L"újraépítve, most hibátlan";
        case Damage::Outcome::StillDamaged:
            return line + L"újraépítve, de most is hibás (" + damage.after + L")";
        case Damage::Outcome::RebuildFailed:
            break;
    }
    return line + L"az újraépítés nem sikerült, a régi index maradt (" + damage.after + L")";
}

}  // namespace

FullIndexCheck::FullIndexCheck(const edb::Database& database,
                               std::function<void(const std::wstring&)> log)
    : database_(database.DatabaseName()), log_(std::move(log)) {}

void FullIndexCheck::table_locked(const std::wstring& table) {
    if (!locked_.insert(table).second) return;
    ++counts_.locked;
    if (log_)
        log_(line_start(database_, table) +
             L"a táblát más felhasználó zárolja, az indexei nem ellenőrizhetők");
}

void FullIndexCheck::report(const std::wstring& table, const TableFindings& found) {
    counts_.checked += found.checked;
    for (const ServerIndex& index : found.skipped) {
        ++counts_.skipped;
        if (log_)
            log_(line_start(database_, table) + L"a(z) \"" + index.name + L"\" index nem B-fa (" +
                 index.method + L"), nem ellenőrizhető, kihagyva");
    }
    for (const Damage& damage : found.damaged) {
        ++counts_.damaged;
        if (damage.outcome == Damage::Outcome::Healed) ++counts_.healed;
        if (log_) log_(damage_line(database_, table, damage));
    }
    if (found.locked) table_locked(table);
}

TableFollowUp FullIndexCheck::follow_up(const std::wstring& table, RequestLanes& lanes) {
    auto found = std::make_shared<TableFindings>();
    TableFollowUp then;
    then.job = [found, table](LaneLink& link) { check_table(link, table, *found); };
    then.reads_every_index = true;
    then.done = [this, &lanes, found, table] {
        report(table, *found);
        if (found->locked) return;
        // Each index of a big table on the first lane free; once one finds the table locked,
        // the others of it are not tried.
        auto locked = std::make_shared<std::atomic<bool>>(false);
        for (const ServerIndex& index : found->separate) {
            auto part = std::make_shared<TableFindings>();
            lanes.queue(
                [index, part, locked](LaneLink& link) {
                    if (*locked) return;
                    if (!check_index(link, index, *part)) *locked = true;
                },
                [this, part, table] { report(table, *part); });
        }
    };
    return then;
}

std::wstring FullIndexCheck::summary_line() const {
    return L"Teljes index ellenőrzés kész, " + database_ + L": " +
           std::to_wstring(counts_.checked) + L" index ellenőrizve, " +
           std::to_wstring(counts_.damaged) + L" hibás, ebből " + std::to_wstring(counts_.healed) +
           L" újraépítve és hibátlan; " + std::to_wstring(counts_.skipped) +
           L" nem B-fa index kihagyva; " + std::to_wstring(counts_.locked) + L" zárolt tábla";
}

}  // namespace ledg::maintenance
