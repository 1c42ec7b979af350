// The full index check: every index of a catalogue table (and of its TOAST table) read whole by
// the server's B-tree check (amcheck's bt_index_check with the heap check: every key in order,
// every row reachable), a failing index rebuilt (REINDEX) and checked again. Before anything
// else reads a table whose index check failed, the table itself is checked (its heap and TOAST):
// a damaged table is told as such and read no more, as an index rebuild cannot mend it and on a
// damaged heap the next read can bring the server down. A table's indexes are checked on the lane
// that built them, right after the builds, while the quick check goes on with the next tables;
// the findings are counted and logged on this thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "maintenance/check_report.h"
#include "maintenance/database_indexes.h"
#include "maintenance/index_check.h"
#include "platform/edb/database.h"

namespace ledg::maintenance {

// What a lane found in a table (defined where the check runs).
struct TableFindings;

// The index counts of the check; the tables and the rebuilds are the report's.
struct FullCheckCounts {
    std::size_t checked = 0;  // indexes read whole
    std::size_t damaged = 0;  // of them found damaged
    std::size_t skipped = 0;  // not B-tree indexes
    std::size_t locked = 0;   // tables another user held locked
};

class FullIndexCheck {
  public:
    // report: where the findings are told and counted (it must outlive the check).
    explicit FullIndexCheck(CheckReport& report);

    // The lane's part for a table: its indexes listed and checked, a damaged one rebuilt (once
    // the table itself is found sound) and checked again; the indexes of a big table are handed
    // to the lanes one by one. A lock that outlasts the connection's lock time-out ends the
    // table's part (the table is reported), and so does damage of the table itself (told); an
    // index that is not a B-tree is reported and passed over; a lost link and errors that say
    // nothing about an index (rights, a missing amcheck) end the check. A small table with
    // nothing to build waits to be read with the next ones in one job (tables: what the check
    // found of them when it started, their sizes among it); hand_over_waiting after the last.
    TableFollowUp follow_up(const std::wstring& table, DatabaseIndexes& tables,
                            RequestLanes& lanes);
    // Hands over the small tables that wait for others to be read with (at the walk's end).
    void hand_over_waiting(RequestLanes& lanes);
    // Another user kept the table locked while the quick check looked at it: reported once.
    void table_locked(const std::wstring& table);

    const FullCheckCounts& counts() const { return counts_; }
    // The update log's last line of the check: the index counts and the report's totals.
    std::wstring summary_line() const;

  private:
    // Counts and logs what a lane found in the table.
    void take_findings(const std::wstring& table, const TableFindings& found);
    // A lane's job for the table has ended: its findings reported, the indexes of a big table
    // handed to the lanes one by one.
    void table_done(const std::wstring& table, const TableFindings& found, RequestLanes& lanes);

    CheckReport& report_;
    FullCheckCounts counts_;
    std::set<std::wstring> locked_;
    // Small tables not handed over yet, and the pages they read.
    std::vector<std::wstring> waiting_;
    std::int64_t waiting_pages_ = 0;
    // What the tables not given to follow_up yet read (-1 before the first).
    std::int64_t pages_left_ = -1;
};

}  // namespace ledg::maintenance
