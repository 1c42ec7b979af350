// The query component: a statement (its SQL text list) run on a named session and database,
// opened for its rows or executed. An opened statement runs as a cursor that outlives its
// transaction: the server keeps the rows and sends them a page at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/edb/dataset.h"

namespace ledg::edb {

class Query : public DataSet {
  public:
    // The statement's text lines; set them while the query is closed.
    std::vector<std::wstring>& SQL() { return sql_; }
    // The lines joined with CR LF.
    std::wstring Text() const;

    // A live result set asked for; the rows are read when the query opens either way.
    bool RequestSensitive() const { return request_sensitive_; }
    void SetRequestSensitive(bool value);

    // Runs the statement without opening the query (rows it gives are dropped).
    void ExecSQL();

  protected:
    std::unique_ptr<Cursor> open_cursor(std::unique_ptr<Cursor> before, Page& first) override;
    void release_cursor(std::unique_ptr<Cursor> cursor) override;

  private:
    std::vector<std::wstring> sql_;
    bool request_sensitive_ = false;
    unsigned long long link_ = 0;  // the connection the cursor lives on
};

}  // namespace ledg::edb
