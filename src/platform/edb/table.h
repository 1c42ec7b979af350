// The table component: one table of a named session and database, its rows in the order of
// the chosen index, its index definitions and its record count.
#pragma once

#include <string>
#include <vector>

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

    // The rows the table holds, counted in its heap (not through an index, which may be
    // damaged); 0 when the table is closed.
    long long RecordCount() override;

    // Reads the rows again (rows changed by other sessions are seen) and moves to the first.
    void Refresh();

protected:
    void InternalOpen() override;
    odbc::ResultSet read_rows() override;
    bool reads_rows_when_needed() const override { return true; }

private:
    std::wstring quoted_table() const;
    std::vector<IndexDef> read_index_defs();
    const IndexDef* find_index(const std::wstring& name) const;

    std::wstring table_name_;
    std::wstring index_name_;
    std::vector<IndexDef> index_defs_;
};

}  // namespace ledg::edb
