#include "sql/LgFixDataSet.h"

#include "platform/edb/edb_error.h"

namespace ledg::sql {

TLgFixDataSet::TLgFixDataSet(edb::DataSet* data_set)
    : FFieldCache(std::make_unique<TLgQuickStringList>()), FDataSet(data_set) {
    FFieldCache->SetSorted(true);
    FFieldCache->SetCaseSensitive(false);
}

TLgFixDataSet::~TLgFixDataSet() = default;

void TLgFixDataSet::CacheClear() {
    FFieldCache->Clear();
    if (FDataSet) FFieldsGeneration = FDataSet->FieldsGeneration();
}

edb::Field* TLgFixDataSet::FindField(const std::wstring& name) {
    if (!FDataSet) throw edb::EDatabaseError(L"Field '" + name + L"' not found");
    // Field objects of a closed dataset are not those of its next open: no caching then.
    if (!FDataSet->Active()) return FDataSet->FindField(name);
    // Fields replaced since the entries were made (rows read again with other columns): the
    // entries point to fields that are gone.
    FDataSet->FieldCount();  // the fields of rows not read yet are made now
    if (FDataSet->FieldsGeneration() != FFieldsGeneration) CacheClear();
    size_t index = 0;
    if (FFieldCache->Find(name, index)) return FFieldCache->Objects(index);
    edb::Field* field = FDataSet->FindField(name);
    FFieldCache->AddObject(name, field);
    return field;
}

edb::Field& TLgFixDataSet::FieldByName(const std::wstring& name) {
    if (edb::Field* field = FindField(name)) return *field;
    throw edb::EDatabaseError(L"Field '" + name + L"' not found");
}

}  // namespace ledg::sql
