/*
 * Answers a table's field lookups from a TLgFixDataSet cache that works on the table itself, and
 * adjusts what the base table does on opening, on choosing an index, on locating and on moving to
 * either end.
 */
#include "sql/LgEDBTable.h"

#include "platform/text.h"

namespace ledg::sql {

TLgEDBTable::TLgEDBTable() : FFixDataSet(std::make_unique<TLgFixDataSet>(this)) {}

TLgEDBTable::~TLgEDBTable() { FFixDataSet.reset(); }

edb::Field* TLgEDBTable::FindField(const std::wstring& name) {
    return FFixDataSet->FindField(name);
}

edb::Field& TLgEDBTable::FieldByName(const std::wstring& name) {
    return FFixDataSet->FieldByName(name);
}

void TLgEDBTable::SetIndexName(const std::wstring& value) {
    if (!text::ascii_equal_nocase(value, IndexName())) edb::Table::SetIndexName(value);
}

bool TLgEDBTable::Locate(const std::wstring& key_fields,
                         const std::vector<std::wstring>& key_values, edb::LocateOptions options) {
    options.case_insensitive = true;
    return edb::Table::Locate(text::ascii_lower(key_fields), key_values, options);
}

void TLgEDBTable::InternalOpen() {
    // The base opens first: CacheClear then records the generation of the fields this open has
    // made, and no entry from an earlier open survives.
    edb::Table::InternalOpen();
    FFixDataSet->CacheClear();
}

// Rows changed by other sessions are seen when the table moves to its first or last row.
void TLgEDBTable::InternalFirst() {
    // The refresh comes before the move, so the base picks the first row from the renewed rows.
    InternalRefresh();
    edb::Table::InternalFirst();
}

void TLgEDBTable::InternalLast() {
    InternalRefresh();
    edb::Table::InternalLast();
}

}  // namespace ledg::sql
