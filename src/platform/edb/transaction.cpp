#include "platform/edb/transaction.h"

namespace ledg::edb {

Transaction::Transaction(Session& session, const std::wstring& database,
                         const std::vector<std::wstring>& local_settings)
    : session_(session), database_(database) {
    odbc::Connection& conn = session.connection(database);
    std::wstring begin = L"BEGIN;";
    for (const auto& setting : local_settings) begin += L"SET LOCAL " + setting + L";";
    conn.send_before(begin);
    link_ = conn.serial();
}

Transaction::~Transaction() {
    if (ended_) return;
    try {
        // A link that broke or was replaced took the transaction with it.
        odbc::Connection* conn = session_.find_connection(database_);
        if (!conn || conn->serial() != link_ || !conn->usable()) return;
        session_.request(database_, L"ROLLBACK", RequestKind::Ordinary);
    } catch (...) {
        // The roll-back did not get through (whatever the reason): the link goes, and with it
        // the transaction, which the server rolls back; nothing of it can reach the next
        // request.
        session_.drop_connection(database_);
    }
}

std::vector<odbc::ResultSet> Transaction::read_and_roll_back(const std::wstring& sql,
                                                             RequestKind kind) {
    auto results = session_.request(database_, sql + L";ROLLBACK", kind);
    ended_ = true;
    return results;
}

void Transaction::Commit() {
    session_.request(database_, L"COMMIT", RequestKind::Ordinary);
    ended_ = true;
}

}  // namespace ledg::edb
