// The program's table component: the client table with a field-lookup cache, an IndexName
// setter that ignores case, a Locate without regard to case, and fresh rows on First and Last.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sql/LgFixDataSet.h"
#include "platform/edb/table.h"

namespace ledg::sql {

class TLgEDBTable : public edb::Table {
  public:
    TLgEDBTable();
    ~TLgEDBTable() override;

    // Through the field-lookup cache.
    edb::Field* FindField(const std::wstring& name);
    edb::Field& FieldByName(const std::wstring& name);

    const std::wstring& IndexName() const { return edb::Table::IndexName(); }
    // The same name in another letter case keeps the index and the current row; another name
    // selects that index.
    void SetIndexName(const std::wstring& value);

    // Searches the lower-cased key fields, always without regard to case.
    bool Locate(const std::wstring& key_fields, const std::vector<std::wstring>& key_values,
                edb::LocateOptions options) override;

  protected:
    void InternalOpen() override;
    void InternalFirst() override;
    void InternalLast() override;

  private:
    std::unique_ptr<TLgFixDataSet> FFixDataSet;
};

}  // namespace ledg::sql
