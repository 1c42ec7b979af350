// The table component: one table of a named session and database, its rows in the order of
// the chosen index (read through that index itself, a page at a time, in a transaction of the
// table's own on a connection of its own while the table reads), its index definitions and
// its record count.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/edb/database.h"
#include "platform/edb/dataset.h"

namespace ledg::edb {

struct IndexDef {
    std::wstring Name;    // as the program names it (the part after "<table>.")
    std::wstring Fields;  // key fields separated by ";"
};

class Table : public DataSet {
  public:
    const std::wstring& TableName() const { return table_name_; }
    void SetTableName(const std::wstring& value);

    // The index that orders the rows ("" for the table's own order). Changing it on an open
    // table reads the rows again through that index and moves to the first row.
    const std::wstring& IndexName() const { return index_name_; }
    void SetIndexName(const std::wstring& value);

    // The table's indexes, read when the table opens.
    const std::vector<IndexDef>& IndexDefs() const { return index_defs_; }
    // The index of that name (ASCII letters in any case), or nullptr.
    const IndexDef* FindIndex(const std::wstring& name) const;

    // The rows the table holds, counted in its heap (not through an index, which may be
    // damaged); 0 when the table is closed.
    long long RecordCount() override;

    // Reads the rows again (rows changed by other sessions are seen) and moves to the first.
    void Refresh();

    // The sign of a damaged index: the table has a row (looked for in the table itself, not
    // through an index), and moving to the first row through these index definitions reaches
    // none. Every index is looked at in one request, with work that grows with the depth of
    // each index, not with the table. An empty table gives none.
    std::vector<std::wstring> IndexesReachingNoRow();

  protected:
    void InternalOpen() override;
    std::unique_ptr<Cursor> open_cursor(std::unique_ptr<Cursor> before, Page& first) override;
    void release_cursor(std::unique_ptr<Cursor> cursor) override;
    bool reads_rows_when_needed() const override { return true; }

  private:
    std::wstring quoted_table() const;
    void end_reading();

    std::wstring table_name_;
    std::wstring index_name_;
    std::vector<IndexDef> index_defs_;
    // The connection whose transaction holds the table's cursor while it reads.
    std::unique_ptr<odbc::Connection> reader_;
};

// Table::IndexesReachingNoRow for a table that is not open, with its index definitions read
// elsewhere (several tables' in one request): one request, which first makes sure that the
// table can be read now, as opening it does (a table that another connection holds locked
// fails at once with the lock error).
std::vector<std::wstring> indexes_reaching_no_row(Database& database, const std::wstring& table,
                                                  const std::vector<IndexDef>& indexes);

}  // namespace ledg::edb
