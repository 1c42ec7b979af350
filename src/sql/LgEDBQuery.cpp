/*
 * Sends a query's field lookups to a helper data set that it owns and that is tied to it for life.
 */
#include "sql/LgEDBQuery.h"

namespace ledg::sql {

TLgEDBQuery::TLgEDBQuery() : FFixDataSet(std::make_unique<TLgFixDataSet>(this)) {}

TLgEDBQuery::~TLgEDBQuery() { FFixDataSet.reset(); }

edb::Field* TLgEDBQuery::FindField(const std::wstring& name) {
    return FFixDataSet->FindField(name);
}

edb::Field& TLgEDBQuery::FieldByName(const std::wstring& name) {
    return FFixDataSet->FieldByName(name);
}

void TLgEDBQuery::InternalOpen() {
    edb::Query::InternalOpen();
    // Runs only once the base has opened; if that throws, the cache is not cleared.
    FFixDataSet->CacheClear();
}

}  // namespace ledg::sql
