#include "maintenance/index_check.h"

#include <memory>

#include "maintenance/catalogue.h"
#include "maintenance/check_report.h"
#include "maintenance/database_indexes.h"
#include "platform/edb/edb_error.h"
#include "platform/edb/statement.h"
#include "platform/edb/transaction.h"
#include "platform/text.h"
#include "platform/win/handle.h"
#include "sql/sql_runner.h"

namespace ledg::maintenance {

using sql::busy_wait;
using sql::create_table;
using sql::free_query;
using sql::QuerySlot;
using sql::run_sql;
using sql::send_error_report;
using sql::sql_quote;
using sql::table_exists;
using sql::temp_table_exists;
using sql::TLgEDBTable;

namespace {

// A table that another user holds locked is tried this many times, half a second apart.
constexpr int kOpenAttempts = 10;

// Opens the statement as a query and reads its first field as a Boolean (false without a row).
bool select_boolean(const edb::Database& database, const std::wstring& statement) {
    QuerySlot slot;
    win::ScopeExit free([&slot] { free_query(slot); });
    run_sql(slot, database.session().SessionName(), database.DatabaseName(), statement, true,
            false);
    return slot->Active() && slot->RecordCount() > 0 && slot->Fields(0).AsBoolean();
}

// A database error of the look for a damaged index. The server's words when it says that a file
// of the table is damaged or gone (the sign the look is for). A lost link passes on; another
// user's lock is left to the opening's tries; any other error goes to the report outbox, and the
// table is not judged now.
std::optional<std::wstring> damage_sign(const edb::EDatabaseError& e) {
    if (link_lost(e)) throw;
    const auto* server = dynamic_cast<const edb::EEDBError*>(&e);
    if (server && edb::is_data_damage(*server))
        return server_words(server->records().front().message);
    if (!server || server->ErrorCode() != edb::kErrorLock) send_error_report(e);
    return std::nullopt;
}

// The sign of indexes that reach no row of a table that has rows.
std::wstring reaching_no_row(const std::vector<std::wstring>& indexes) {
    std::wstring names;
    for (const auto& name : indexes)
        names += (names.empty() ? L"" : L", ") + (L"\"" + name + L"\"");
    return L"a(z) " + names + L" index nem ér el sort, bár a táblában van sor";
}

std::wstring index_names(const std::vector<edb::IndexDef>* indexes) {
    std::wstring names;
    if (indexes)
        for (const auto& index : *indexes) names += (names.empty() ? L"" : L", ") + index.Name;
    return names;
}

// The database's check and repair of a table that showed a sign of damage (its words for the
// log); the indexes that the repair rebuilds, when known. A repair is a line of the log with the
// indexes rebuilt and whether the table is sound after it. False when the table itself is damaged:
// told as such, and nothing more is done with it (a rebuild cannot mend it, and on a damaged heap
// it can bring the server down; RepairTable refuses it).
bool verify_and_repair(const edb::Database& database, const std::wstring& table_name,
                       bool structure_only, const std::wstring& sign,
                       const std::vector<edb::IndexDef>* indexes, CheckReport& report) {
    if (!verify_table(database, table_name, structure_only)) {
        report.log(table_name, L"a tábla indexe hibásnak látszott (" + sign +
                                   L"), de az adatbázis ellenőrzése szerint a tábla hibátlan");
        return true;
    }
    try {
        repair_table(database, table_name);
    } catch (const edb::EEDBError& e) {
        if (edb::link_lost(e) || !edb::is_data_damage(e)) throw;
        report.table_damaged(table_name, server_words(e.records().front().message));
        return false;
    }
    const bool healed = !verify_table(database, table_name, false);
    const std::size_t rebuilt = indexes ? indexes->size() : 0;
    report.indexes_rebuilt(rebuilt, healed ? rebuilt : 0);
    const std::wstring names = index_names(indexes);
    report.log(table_name, L"a tábla indexe hibás (" + sign + L"); a tábla indexei újraépítve" +
                               (names.empty() ? L"" : L" (" + names + L")") +
                               (healed ? L", most hibátlanok" : L", de most is hibásak"));
    return true;
}

// Looks for an index that reaches no row of a table that has rows: every index of the table is
// looked at, and whether the table has rows is looked for in the table itself (one row read,
// not all of them counted). The sign found, if any: what the look found, or the server's words
// when it says that a file of the table is damaged. Any other database error only means that the
// table is not judged now (it counts as healthy; see damage_sign). An error that is not the
// database's ends the run. A healthy table stays open: its index definitions are what the
// comparison reads next. One that needs the database's check is closed for it.
std::optional<std::wstring> quick_health_check(TLgEDBTable& table) {
    std::optional<std::wstring> sign;
    try {
        table.Open();
        const std::vector<std::wstring> none = table.IndexesReachingNoRow();
        if (none.empty()) return std::nullopt;
        sign = reaching_no_row(none);
    } catch (const edb::EDatabaseError& e) {
        sign = damage_sign(e);
    }
    table.Close();
    return sign;
}

// Opens the table for the index comparison: a lock is waited out (ten tries), another database
// error lets the database check and maybe repair the table before the last try. False when the
// table itself is damaged (told; it is not opened).
bool open_for_indexes(TLgEDBTable& table, const edb::Database& database,
                      const std::wstring& table_name, const std::vector<edb::IndexDef>* indexes,
                      CheckReport& report) {
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        try {
            if (!table.Active()) table.Open();
            return true;
        } catch (const edb::EEDBError& e) {
            if (e.ErrorCode() == edb::kErrorLock) {
                if (attempt == kOpenAttempts) throw;
                busy_wait(database.session().SessionName(), 1);
                continue;
            }
            // A link that broke or went silent says nothing about the table.
            if (link_lost(e)) throw;
            if (!verify_and_repair(database, table_name, true,
                                   server_words(e.records().front().message), indexes, report))
                return false;
            if (!table.Active()) table.Open();
            return true;
        }
    }
    return true;
}

}  // namespace

bool same_index_fields(std::wstring_view reported, std::wstring_view listed) {
    return text::ascii_equal_nocase(reported, listed);
}

std::wstring database_of_year(const std::wstring& db_name, const std::wstring& current_year,
                              const std::wstring& year) {
    const std::int32_t p = text::find_nth_from_end(1, db_name, current_year);
    // Without the current year there is nothing to replace: cutting into the name would give
    // the name of no database at all.
    if (p == 0) return db_name.empty() ? year : db_name;
    const std::size_t at = static_cast<std::size_t>(p) - 1;
    return db_name.substr(0, at) + year + db_name.substr(at + current_year.size());
}

bool verify_table(const edb::Database& database, const std::wstring& table_name,
                  bool structure_only) {
    const std::wstring function = structure_only ? L"VerifyTableStructure" : L"VerifyTable";
    try {
        return select_boolean(database,
                              L"SELECT " + function + L"(" + sql_quote(table_name) + L")");
    } catch (const edb::EEDBError& e) {
        if (e.ErrorCode() == edb::kErrorCorrupt || e.ErrorCode() == edb::kErrorMetadata)
            return true;
        // No answer about the table (a link that broke or went silent, or the operator stopped
        // the check): the run ends, as at its next statement.
        if (edb::link_lost(e)) throw;
        send_error_report(e);
        return false;
    }
}

bool repair_table(const edb::Database& database, const std::wstring& table_name) {
    return select_boolean(database, L"SELECT RepairTable(" + sql_quote(table_name) + L")");
}

namespace {

// An error of a CREATE INDEX that the check passes over: anything but a lost link.
void pass_over(const edb::EDatabaseError& e, const LaneLink& link) {
    if (link_lost(e) || !link.usable()) throw;
}

}  // namespace

void run_index_builds(LaneLink& link, const std::vector<IndexBuild>& builds) {
    for (const IndexBuild& build : builds) {
        const std::wstring create = edb::rewrite_statement(build.create);
        if (build.drop.empty()) {
            try {
                link.request(create, edb::RequestKind::Long);
            } catch (const edb::EDatabaseError& e) {
                // The index stays missing until a later run; the check goes on with the next one.
                pass_over(e, link);
            }
            continue;
        }
        // The DROP and the CREATE succeed together or not at all: a CREATE that fails (another
        // user's lock, a field the table lacks) leaves the old index in place.
        edb::Transaction rebuild(link);
        link.request(edb::rewrite_statement(build.drop), edb::RequestKind::Long);
        try {
            link.request(create, edb::RequestKind::Long);
            rebuild.Commit();
        } catch (const edb::EDatabaseError& e) {
            // Rolled back as the transaction goes: the old index stays until a later run; the
            // check goes on.
            pass_over(e, link);
        }
    }
}

namespace {

// The table's indexes, with the quick check's look for a damaged index first (unless the
// follow-up reads every index whole): from what the check found when it started, and one
// request to the table. When that request finds a sign of damage (an index that reaches no row,
// or the server saying that a file of the table is damaged), the database checks and repairs the
// table; then, and when the request fails otherwise, the table is opened as before (waiting out a
// lock, letting the database check and repair it) and its indexes are read anew. Nothing when
// the table itself is damaged (told; nothing more is asked of it).
std::optional<std::vector<edb::IndexDef>> indexes_to_compare(edb::Database& database,
                                                             const std::wstring& table_name,
                                                             const DatabaseIndexes::Found& found,
                                                             bool reads_every_index,
                                                             CheckReport& report) {
    if (found.indexes && reads_every_index) return *found.indexes;
    const std::vector<edb::IndexDef>* known = found.indexes ? &*found.indexes : nullptr;
    if (known) {
        std::optional<std::wstring> sign;
        try {
            const std::vector<std::wstring> none =
                edb::indexes_reaching_no_row(database, table_name, *known);
            if (none.empty()) return *known;
            sign = reaching_no_row(none);
        } catch (const edb::EDatabaseError& e) {
            // As when the table's opening fails for the look: the opening below waits out a
            // lock or has the table checked.
            sign = damage_sign(e);
        }
        // An error of the database's check or repair passes on.
        if (sign && !verify_and_repair(database, table_name, false, *sign, known, report))
            return std::nullopt;
    }
    std::unique_ptr<TLgEDBTable> table =
        create_table(database.session().SessionName(), database.DatabaseName());
    table->SetTableName(table_name);
    win::ScopeExit close([&table] { table->Close(); });
    if (!known && !reads_every_index) {
        const std::optional<std::wstring> sign = quick_health_check(*table);
        if (sign && !verify_and_repair(database, table_name, false, *sign, known, report))
            return std::nullopt;
    }
    if (!open_for_indexes(*table, database, table_name, known, report)) return std::nullopt;
    return table->IndexDefs();
}

}  // namespace

void check_table_indexes(edb::Database& database, const std::wstring& table_name,
                         const std::wstring& index_spec, DatabaseIndexes& indexes_found,
                         RequestLanes& lanes, CheckReport& report, TableFollowUp follow_up) {
    const DatabaseIndexes::Found& found = indexes_found.find(table_name);
    if (!found.exists) return;
    // The full check counts the tables whose indexes it has read.
    if (!follow_up.reads_every_index) report.table_checked();

    // The builds wait until the table has been looked at whole: they change its indexes, and a
    // DROP holds the table against every other user until its CREATE is done.
    std::vector<IndexBuild> builds;
    const auto hand_over = [&](TableFollowUp then) {
        if (builds.empty() && !then.job) return;
        if (builds.empty() && then.with_others) {
            then.with_others();
            return;
        }
        // The full check's walk asks nothing of the table itself: it hands the table over once
        // a lane can take it soon, so that the caption follows the work.
        if (then.reads_every_index) lanes.wait_for_room(RequestLanes::kLanes);
        lanes.submit(
            [builds = std::move(builds), then = std::move(then.job), table_name](LaneLink& link) {
                link.working_on(table_name);
                try {
                    run_index_builds(link, builds);
                } catch (const edb::EEDBError& e) {
                    // A follow-up that reads the indexes finds a table that another user keeps
                    // locked and reports it; the check goes on with the other tables.
                    if (!then || e.ErrorCode() != edb::kErrorLock) throw;
                }
                if (then) then(link);
            },
            std::move(then.done));
    };
    try {
        // The full check reads every index whole after the builds: the first-row probe would
        // ask a part of the same question.
        const std::optional<std::vector<edb::IndexDef>> compared =
            indexes_to_compare(database, table_name, found, follow_up.reads_every_index, report);
        // A table damaged itself gets nothing built and nothing read: building an index reads
        // every row.
        if (!compared) return;
        const std::vector<edb::IndexDef>& indexes = *compared;
        const auto find_index = [&indexes](const std::wstring& name) -> const edb::IndexDef* {
            for (const auto& def : indexes)
                if (text::ascii_equal_nocase(def.Name, name)) return &def;
            return nullptr;
        };
        IndexNotationReader reader(index_spec);
        while (std::optional<IndexEntry> entry = reader.next()) {
            const edb::IndexDef* index = find_index(entry->name);
            if (index && same_index_fields(index->Fields, entry->compare_fields)) continue;
            builds.push_back(
                {index ? L"DROP INDEX " + entry->name + L" FROM " + table_name + L" NO BACKUP FILES"
                       : L"",
                 L"CREATE INDEX " + entry->name + L" on " + table_name + L" (" +
                     entry->create_fields + L") NO BACKUP FILES"});
        }
    } catch (...) {
        // What was found before the error goes to the lanes, as when each index was built at
        // once; the run's end cancels what has not run by then.
        hand_over({});
        throw;
    }
    hand_over(std::move(follow_up));
}

}  // namespace ledg::maintenance
