#include "platform/edb/transaction.h"

namespace ledg::edb {

Transaction::Transaction(Link& link, const std::vector<std::wstring>& local_settings)
    : link_(link) {
    odbc::Connection& conn = link.connection();
    std::wstring begin = L"BEGIN;";
    for (const auto& setting : local_settings) begin += L"SET LOCAL " + setting + L";";
    conn.send_before(begin);
    serial_ = conn.serial();
}

Transaction::~Transaction() {
    if (ended_) return;
    try {
        // A link that broke or was replaced took the transaction with it.
        odbc::Connection* conn = link_.find_connection();
        if (!conn || conn->serial() != serial_ || !conn->usable()) return;
        link_.request(L"ROLLBACK", RequestKind::Ordinary);
    } catch (...) {
        // The roll-back did not get through (whatever the reason): the link goes, and with it
        // the transaction, which the server rolls back; nothing of it can reach the next
        // request.
        link_.drop_connection();
    }
}

std::vector<odbc::ResultSet> Transaction::read_and_roll_back(const std::wstring& sql,
                                                             RequestKind kind) {
    auto results = link_.request(sql + L";ROLLBACK", kind);
    ended_ = true;
    return results;
}

void Transaction::Commit() {
    link_.request(L"COMMIT", RequestKind::Ordinary);
    ended_ = true;
}

}  // namespace ledg::edb
