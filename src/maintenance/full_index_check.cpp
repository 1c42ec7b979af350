#include "maintenance/full_index_check.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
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
    // The table itself is damaged: the server's words. Nothing more of it is read.
    std::optional<std::wstring> table_damage;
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

// Small tables are read several in one request (one round trip and one plan instead of one
// each) until they hold this many pages to read: each index reads its table once and itself,
// so a table of 10 000 rows with three indexes reads about 400 pages, 8 ms of a server's time.
// Towards the end of the walk a request holds at most a share of what is left after it
// (kTailShare), so that the lanes' last jobs are short and the two end together.
constexpr std::int64_t kTogetherPages = 1600;
constexpr std::int64_t kTailShare = 4;

// How long several tables' statement waits for another user's lock: the table that cannot be
// read at once is then read on its own, which waits the connection's lock time-out.
constexpr wchar_t kTogetherLockWait[] = L"100ms";

// What reading every index of the table whole reads, as the server's statistics estimate it.
std::int64_t read_pages(const DatabaseIndexes::Found& found) {
    const auto indexes = static_cast<std::int64_t>(found.indexes ? found.indexes->size() : 0);
    return indexes * found.table_pages + found.index_pages;
}

std::wstring server_message(const edb::EEDBError& e) {
    return server_words(e.records().empty() ? e.text() : e.records().front().message);
}

// The table as the program's statements reach it (unquoted, folded to lower case), as a literal.
std::wstring table_literal(const std::wstring& table) {
    return edb::quote_literal(edb::quote_identifier(text::ascii_lower(table)));
}

// An index of one of the tables listed, and whether the statement read it whole.
struct Listed {
    std::size_t table = 0;  // its table's place among the tables listed
    ServerIndex index;
    bool read = false;
};

// The tables' indexes (and their TOAST tables'), in one statement. With check_all, every B-tree
// index that is ready is also read whole in the same statement, unless its table's indexes are too
// big to be read by one lane: sound tables cost one request, and the first index that fails
// (damaged or locked) fails the statement. Several tables' statement waits only a moment for
// another user's lock (kTogetherLockWait).
std::vector<Listed> list_indexes(LaneLink& link, const std::vector<std::wstring>& tables,
                                 bool check_all) {
    // The tables as the program's statements reach them: unquoted, folded to lower case.
    std::wstring names;
    for (const auto& table : tables) names += (names.empty() ? L"" : L",") + table_literal(table);
    const std::wstring sql =
        (tables.size() > 1 ? L"SET LOCAL lock_timeout = '" + std::wstring(kTogetherLockWait) + L"';"
                           : L"") +
        L"SELECT t.ord, n.nspname, c.relname, am.amname, i.indisvalid AND i.indisready" +
        std::wstring(check_all
                         ? L", CASE WHEN am.amname = 'btree' AND i.indisvalid AND i.indisready AND "
                           L"s.bytes <= " +
                               std::to_wstring(kSeparateBytes) +
                               L" THEN (SELECT true FROM "
                               L"public.bt_index_check(c.oid::pg_catalog.regclass, true)) END"
                         : L"") +
        L" FROM unnest(ARRAY[" + names + L"]::text[]) WITH ORDINALITY AS t(name, ord) " +
        L"JOIN pg_catalog.pg_class r ON r.oid = pg_catalog.to_regclass(t.name) " +
        std::wstring(check_all ? L"CROSS JOIN LATERAL (SELECT "
                                 L"sum(pg_catalog.pg_relation_size(x.indexrelid)) AS bytes "
                                 L"FROM pg_catalog.pg_index x "
                                 L"WHERE x.indrelid IN (r.oid, r.reltoastrelid)) s "
                               : L"") +
        L"JOIN pg_catalog.pg_index i ON i.indrelid IN (r.oid, r.reltoastrelid) "
        L"JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid "
        L"JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        L"JOIN pg_catalog.pg_am am ON am.oid = c.relam "
        L"ORDER BY t.ord, c.oid";
    std::vector<Listed> listed;
    for (const auto& result : link.request(sql, edb::RequestKind::Long)) {
        for (const auto& row : result.rows) {
            const std::size_t ord = std::wcstoul(row.at(0).value_or(L"0").c_str(), nullptr, 10);
            if (ord == 0 || ord > tables.size()) continue;
            Listed item;
            item.table = ord - 1;
            item.index.name = row.at(2).value_or(L"");
            item.index.qualified = edb::quote_identifier(row.at(1).value_or(L"")) + L"." +
                                   edb::quote_identifier(item.index.name);
            item.index.method = row.at(3).value_or(L"");
            item.index.valid = edb::odbc::is_true(row.at(4));
            item.read = check_all && edb::odbc::is_true(row.at(5));
            listed.push_back(std::move(item));
        }
    }
    return listed;
}

// What the heap check of the table itself found (configuration.heap_damage: its pages, its long
// values and its TOAST table, read by the checker only).
enum class Heap { Sound, Damaged, Locked };

Heap check_heap(LaneLink& link, const std::wstring& table, TableFindings& found) {
    try {
        const auto results =
            link.request(L"SELECT configuration.heap_damage(pg_catalog.to_regclass(" +
                             table_literal(table) + L"))",
                         edb::RequestKind::Long);
        for (const auto& result : results)
            if (!result.rows.empty() && !result.rows[0].empty() && result.rows[0][0]) {
                found.table_damage = server_words(*result.rows[0][0]);
                return Heap::Damaged;
            }
        return Heap::Sound;
    } catch (const edb::EEDBError& e) {
        if (link_lost(e)) throw;
        if (e.ErrorCode() == edb::kErrorLock) {
            found.locked = true;
            return Heap::Locked;
        }
        if (!edb::is_data_damage(e)) throw;
        found.table_damage = server_message(e);
        return Heap::Damaged;
    }
}

// Checks one index on its own; a damaged one is rebuilt and checked again, once the table itself
// is found sound (heap_sound: already known so; set when found so here). False when nothing more
// of the table can be checked: it is locked, or damaged itself.
bool check_index(LaneLink& link, const std::wstring& table, const ServerIndex& index,
                 TableFindings& found, bool& heap_sound) {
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
            if (!edb::is_data_damage(e)) throw;
            damage.what = server_message(e);
        }
        // What the B-tree check says of the heap ("heap tuple … lacks matching index tuple", a
        // file of the table) may be the table's own damage: it is looked at before the rebuild
        // reads every row of it.
        if (!heap_sound) {
            if (check_heap(link, table, found) != Heap::Sound) return false;
            heap_sound = true;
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
        // A rebuild reads nothing but the table's rows: damage it meets is the table's own.
        if (edb::is_data_damage(e)) {
            found.table_damage = server_message(e);
            return false;
        }
        damage.outcome = Damage::Outcome::RebuildFailed;
        damage.after = server_message(e);
    }
    found.damaged.push_back(std::move(damage));
    return true;
}

// What a statement found of an index of the table: read whole, left for a job of its own (a big
// table's), or checked on its own now. False when nothing more of the table can be checked (it is
// locked or damaged itself).
bool take_listed(LaneLink& link, const std::wstring& table, const Listed& item,
                 TableFindings& found, bool& heap_sound) {
    if (item.read) {
        ++found.checked;
        return true;
    }
    if (item.index.method == L"btree" && item.index.valid) {
        found.separate.push_back(item.index);
        return true;
    }
    return check_index(link, table, item.index, found, heap_sound);
}

// Runs on a lane: every index of the table checked, a damaged one rebuilt and checked again.
// The whole table in one statement first; when that fails, index by index, once the table itself
// is found sound (heap_sound: already known so). The B-tree indexes of a big table are only
// listed (found.separate).
void check_table(LaneLink& link, const std::wstring& table, TableFindings& found,
                 bool heap_sound = false) {
    link.working_on(table);
    std::vector<Listed> listed;
    try {
        listed = list_indexes(link, {table}, true);
    } catch (const edb::EEDBError& e) {
        if (link_lost(e)) throw;
        if (e.ErrorCode() == edb::kErrorLock) {
            found.locked = true;
            return;
        }
        if (!edb::is_data_damage(e) && e.state() != L"42P01") throw;
        // An index check failed: the table itself is looked at before anything reads it again.
        if (!heap_sound) {
            if (check_heap(link, table, found) != Heap::Sound) return;
            heap_sound = true;
        }
        for (const Listed& item : list_indexes(link, {table}, false))
            if (!check_index(link, table, item.index, found, heap_sound)) return;
        return;
    }
    for (const Listed& item : listed)
        if (!take_listed(link, table, item, found, heap_sound)) return;
}

// Runs on a lane: several small tables in one statement; when that fails (an index damaged or
// gone since, or another user's lock), each table on its own, so that only the one that failed
// is read index by index and waits the connection's lock time-out. When the statement met
// damage, which table's is not known: each of them is looked at itself first, and one that is
// damaged is read no more.
void check_tables(LaneLink& link, const std::vector<std::wstring>& tables,
                  std::vector<TableFindings>& found) {
    bool damage = false;
    if (tables.size() > 1) {
        std::vector<Listed> listed;
        bool read = true;
        try {
            listed = list_indexes(link, tables, true);
        } catch (const edb::EEDBError& e) {
            if (link_lost(e)) throw;
            read = false;
            damage = edb::is_data_damage(e);
        }
        if (read) {
            // What is left to check on its own is an index that is not ready (rebuilt at once,
            // no damage of the table in sight) or not a B-tree (passed over).
            for (const Listed& item : listed) {
                TableFindings& of_table = found[item.table];
                if (of_table.locked || of_table.table_damage) continue;
                link.working_on(tables[item.table]);
                bool heap_sound = false;
                take_listed(link, tables[item.table], item, of_table, heap_sound);
            }
            return;
        }
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (damage) {
            link.working_on(tables[i]);
            if (check_heap(link, tables[i], found[i]) != Heap::Sound) continue;
        }
        check_table(link, tables[i], found[i], damage);
    }
}

std::wstring damage_line(const Damage& damage) {
    const std::wstring line =
        L"a(z) \"" + damage.index + L"\" index hibás (" + damage.what + L"); ";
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

FullIndexCheck::FullIndexCheck(CheckReport& report) : report_(report) {}

void FullIndexCheck::table_locked(const std::wstring& table) {
    if (!locked_.insert(table).second) return;
    ++counts_.locked;
    report_.log(table, L"a táblát más felhasználó zárolja, az indexei nem ellenőrizhetők");
}

void FullIndexCheck::take_findings(const std::wstring& table, const TableFindings& found) {
    counts_.checked += found.checked;
    for (const ServerIndex& index : found.skipped) {
        ++counts_.skipped;
        report_.log(table, L"a(z) \"" + index.name + L"\" index nem B-fa (" + index.method +
                               L"), nem ellenőrizhető, kihagyva");
    }
    for (const Damage& damage : found.damaged) {
        ++counts_.damaged;
        if (damage.outcome != Damage::Outcome::RebuildFailed)
            report_.indexes_rebuilt(1, damage.outcome == Damage::Outcome::Healed ? 1 : 0);
        report_.log(table, damage_line(damage));
    }
    if (found.table_damage) report_.table_damaged(table, *found.table_damage);
    if (found.locked) table_locked(table);
}

void FullIndexCheck::table_done(const std::wstring& table, const TableFindings& found,
                                RequestLanes& lanes) {
    take_findings(table, found);
    if (found.locked) return;
    report_.table_checked();
    if (found.table_damage) return;
    // Each index of a big table on the first lane free; once one finds the table locked or
    // damaged itself, the others of it are not tried, and once one has found the table sound,
    // the others' rebuilds need not look at it again.
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<bool> heap_sound{false};
    };
    auto shared = std::make_shared<Shared>();
    for (const ServerIndex& index : found.separate) {
        auto part = std::make_shared<TableFindings>();
        lanes.queue(
            [index, part, shared, table](LaneLink& link) {
                if (shared->stop) return;
                link.working_on(table);
                bool heap_sound = shared->heap_sound;
                if (!check_index(link, table, index, *part, heap_sound)) shared->stop = true;
                if (heap_sound) shared->heap_sound = true;
            },
            [this, part, table] { take_findings(table, *part); });
    }
}

TableFollowUp FullIndexCheck::follow_up(const std::wstring& table, DatabaseIndexes& tables,
                                        RequestLanes& lanes) {
    if (pages_left_ < 0) {
        pages_left_ = 0;
        for (const std::wstring& each : tables.tables())
            pages_left_ += read_pages(tables.find(each));
    }
    const std::int64_t pages = read_pages(tables.find(table));
    pages_left_ -= pages;
    auto found = std::make_shared<TableFindings>();
    TableFollowUp then;
    then.job = [found, table](LaneLink& link) { check_table(link, table, *found); };
    then.reads_every_index = true;
    then.done = [this, &lanes, found, table] { table_done(table, *found, lanes); };
    if (pages < kTogetherPages)
        then.with_others = [this, &lanes, table, pages] {
            // The tables waiting go without this one when it would take them past the limit.
            const std::int64_t limit = std::min(kTogetherPages, pages_left_ / kTailShare);
            if (!waiting_.empty() && waiting_pages_ + pages > limit) hand_over_waiting(lanes);
            waiting_.push_back(table);
            waiting_pages_ += pages;
            if (waiting_pages_ >= limit) hand_over_waiting(lanes);
        };
    return then;
}

void FullIndexCheck::hand_over_waiting(RequestLanes& lanes) {
    if (waiting_.empty()) return;
    auto tables = std::make_shared<std::vector<std::wstring>>(std::move(waiting_));
    waiting_.clear();
    waiting_pages_ = 0;
    auto found = std::make_shared<std::vector<TableFindings>>(tables->size());
    // As a table of its own: handed over when a lane can take it soon.
    lanes.wait_for_room(RequestLanes::kLanes);
    lanes.submit([tables, found](LaneLink& link) { check_tables(link, *tables, *found); },
                 [this, &lanes, tables, found] {
                     for (std::size_t i = 0; i < tables->size(); ++i)
                         table_done((*tables)[i], (*found)[i], lanes);
                 });
}

std::wstring FullIndexCheck::summary_line() const {
    return report_.summary_line(std::to_wstring(counts_.checked) + L" index ellenőrizve, " +
                                    std::to_wstring(counts_.damaged) + L" hibás",
                                std::to_wstring(counts_.skipped) + L" nem B-fa index kihagyva; " +
                                    std::to_wstring(counts_.locked) + L" zárolt tábla");
}

}  // namespace ledg::maintenance
