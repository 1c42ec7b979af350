// The query component: a statement (its SQL text list) run on a named session and database,
// opened for its rows or executed.
#pragma once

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
    odbc::ResultSet read_rows() override;

private:
    std::vector<std::wstring> sql_;
    bool request_sensitive_ = false;
};

}  // namespace ledg::edb
