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

std::unique_ptr<Cursor> Query::open_cursor(std::unique_ptr<Cursor> before, Page& first) {
    if (before) release_cursor(std::move(before));
    const std::wstring statement = rewrite_statement(Text());
    const RequestKind kind = runs_long(statement) ? RequestKind::Long : RequestKind::Ordinary;
    odbc::Connection& conn = session().connection(DatabaseName());
    link_ = conn.serial();
    const std::wstring name = conn.new_cursor_name();
    auto cursor = std::make_unique<Cursor>(
        [this, kind](const std::wstring& sql) {
            return session().request(DatabaseName(), sql, kind);
        },
        name);
    // The statement runs to its end in the request (its effects are committed then); the rows
    // it gave wait on the server. A line break ends a comment at the statement's end.
    first = cursor->open(L"DECLARE " + name + L" SCROLL CURSOR WITH HOLD FOR " + statement + L"\n;",
                         kPageRows);
    return cursor;
}

void Query::release_cursor(std::unique_ptr<Cursor> cursor) {
    // Closed with the next request on the same connection: nothing waits for it.
    Session* s = find_session(SessionName());
    odbc::Connection* conn = s ? s->find_connection(DatabaseName()) : nullptr;
    if (conn && conn->serial() == link_) conn->send_before(L"CLOSE " + cursor->name() + L";");
}

}  // namespace ledg::edb
