// The index check of one table: signs of a damaged index, the database's verification and
// repair, and the catalogue's indexes created where missing or rebuilt where their fields differ.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maintenance/check_report.h"
#include "maintenance/database_indexes.h"
#include "maintenance/request_lanes.h"
#include "platform/edb/database.h"

namespace ledg::maintenance {

// True when the field list the server reports for an index ("kod;rkod") names the listed
// fields ("kod;rkod") in the same order; only the case of ASCII letters is ignored.
bool same_index_fields(std::wstring_view reported, std::wstring_view listed);

// The database of another year: the last occurrence of current_year in db_name replaced by
// year. An empty name gives the year alone; a name without the current year stays as it is.
std::wstring database_of_year(const std::wstring& db_name, const std::wstring& current_year,
                              const std::wstring& year);

// One index that the check builds: a missing one (drop empty), or one whose fields differ,
// dropped and created again in one transaction. Statements in the program's dialect.
struct IndexBuild {
    std::wstring drop;
    std::wstring create;
};

// Builds one table's indexes in order on a lane's connection. A CREATE INDEX that fails is
// ignored (the index stays missing); a DROP and its CREATE are one transaction, so a CREATE that
// fails leaves the old index. Errors of a DROP INDEX and a link that broke or went silent pass
// on.
void run_index_builds(LaneLink& link, const std::vector<IndexBuild>& builds);

// More work on a table's lane after its builds (the full check's), and what runs on this
// thread once it has ended.
struct TableFollowUp {
    RequestLanes::Job job;
    RequestLanes::Done done;
    // The job reads every index of the table whole (and rebuilds a damaged one): the quick
    // probe of each index's first row is left out.
    bool reads_every_index = false;
    // When set and the table has nothing to build: called instead of handing the job over, so
    // that the table is read with others in one job (the full check's small tables).
    std::function<void()> with_others;
};

// Checks one catalogue table of the database (index_spec in the catalogue's notation); a table
// the database lacks is skipped. Whether the table is there and its indexes come from what found
// when the check started; the table itself is asked only for the quick look for a damaged index
// (one request, which also tells whether another user holds it locked), and not at all when the
// follow-up reads every index whole. A sign of damage (an index that reaches no row, or the server
// saying that a file of the table is damaged or gone) has the database check and repair the
// table, a line of the report's log; a table that is damaged itself is told to the report and
// gets nothing more (no build, no follow-up). The indexes it lacks or has with other fields are
// built on a lane (run_index_builds), followed there by the follow-up, while the check goes on
// with the next table. Lock errors that outlast ten tries, errors of a repair that say nothing of
// damage and errors that are not database errors pass on (what was found to build before is
// still built; the follow-up is left out); a lane's error passes on from a later call or from the
// lanes' wait_all. A follow-up that reads the indexes is given a table whose DROP INDEX met
// another user's lock: it finds the lock itself.
void check_table_indexes(edb::Database& database, const std::wstring& table_name,
                         const std::wstring& index_spec, DatabaseIndexes& found,
                         RequestLanes& lanes, CheckReport& report, TableFollowUp follow_up = {});

// True when the database says the table needs a repair (VerifyTableStructure when
// structure_only, else VerifyTable). A corrupt file or broken metadata counts as true; a link
// that broke, went silent or was cancelled passes on; other database errors go to
// send_error_report and count as false.
bool verify_table(const edb::Database& database, const std::wstring& table_name,
                  bool structure_only);

// Runs RepairTable on the table; its value (false without a row). Errors pass on: a table that
// is damaged itself raises the server's data_corrupted with what it found.
bool repair_table(const edb::Database& database, const std::wstring& table_name);

}  // namespace ledg::maintenance
