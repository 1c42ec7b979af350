// The field-lookup cache of a dataset: each name asked for while the dataset is open is looked
// up once (a miss too) and then found by a locale-free binary search.
#pragma once

#include <memory>
#include <string>

#include "sql/LgQuickStringList.h"
#include "platform/edb/dataset.h"

namespace ledg::sql {

class TLgFixDataSet {
  public:
    // data_set: the dataset served, which owns this object (may be nullptr).
    explicit TLgFixDataSet(edb::DataSet* data_set);
    ~TLgFixDataSet();
    TLgFixDataSet(const TLgFixDataSet&) = delete;
    TLgFixDataSet& operator=(const TLgFixDataSet&) = delete;

    // Forgets every entry; the dataset calls it right after each open.
    void CacheClear();
    // The field of that name, or nullptr. On a closed dataset the dataset's own lookup answers
    // and the cache is left alone.
    edb::Field* FindField(const std::wstring& name);
    // FindField, raising EDatabaseError "Field '<name>' not found" for an absent name.
    edb::Field& FieldByName(const std::wstring& name);

  private:
    std::unique_ptr<TLgQuickStringList> FFieldCache;
    edb::DataSet* FDataSet;
    unsigned long long FFieldsGeneration = 0;  // of the fields the entries point to
};

}  // namespace ledg::sql
