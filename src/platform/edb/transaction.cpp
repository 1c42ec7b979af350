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
    // A link that broke or was replaced took the transaction with it.
    odbc::Connection* conn = session_.find_connection(database_);
    if (!conn || conn->serial() != link_ || !conn->usable()) return;
    try {
        session_.request(database_, L"ROLLBACK", RequestKind::Ordinary);
    } catch (const EDatabaseError&) {
        // The link is gone: the server rolls the transaction back itself.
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
