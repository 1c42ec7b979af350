// The program's query component: the client query with a field-lookup cache.
#pragma once

#include <memory>
#include <string>

#include "sql/LgFixDataSet.h"
#include "platform/edb/query.h"

namespace ledg::sql {

class TLgEDBQuery : public edb::Query {
  public:
    TLgEDBQuery();
    ~TLgEDBQuery() override;

    // Through the field-lookup cache.
    edb::Field* FindField(const std::wstring& name);
    edb::Field& FieldByName(const std::wstring& name);

  protected:
    void InternalOpen() override;

  private:
    std::unique_ptr<TLgFixDataSet> FFixDataSet;
};

}  // namespace ledg::sql
