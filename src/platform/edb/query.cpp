#include "platform/edb/query.h"

#include "platform/edb/statement.h"

namespace ledg::edb {

std::wstring Query::Text() const {
    std::wstring text;
    for (size_t i = 0; i < sql_.size(); ++i) text += (i ? L"\r\n" : L"") + sql_[i];
    return text;
}

void Query::SetRequestSensitive(bool value) {
    check_inactive(L"RequestSensitive");
    request_sensitive_ = value;
}

void Query::ExecSQL() {
    Close();
    session().run(DatabaseName(), rewrite_statement(Text()));
}

odbc::ResultSet Query::read_rows() {
    auto rows = session().run(DatabaseName(), rewrite_statement(Text()));
    if (!rows.has_columns)
        throw EDatabaseError(L"The statement does not return a result set");
    return rows;
}

}  // namespace ledg::edb
