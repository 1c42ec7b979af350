// A transaction on one link (a session's connection of a database, or a lane's connection),
// with settings that hold for it alone (SET LOCAL). Nothing is sent when it is made: the BEGIN
// and the settings go with its first request, whoever sends it on that connection (a statement
// of the runner too). It rolls back when it goes unless committed, so that statements that must
// succeed together do, and no setting outlives it.
#pragma once

#include <string>
#include <vector>

#include "platform/edb/link.h"

namespace ledg::edb {

class Transaction {
  public:
    // local_settings: "name = value" each, e.g. "enable_seqscan = off". The link must outlive
    // the transaction.
    explicit Transaction(Link& link, const std::vector<std::wstring>& local_settings = {});
    // A roll-back that does not get through drops the link (the server rolls back with it);
    // nothing is raised.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The last statements of a transaction that only reads: it rolls back in the same request.
    std::vector<odbc::ResultSet> read_and_roll_back(const std::wstring& sql,
                                                    RequestKind kind = RequestKind::Ordinary);
    void Commit();

  private:
    Link& link_;
    unsigned long long serial_;  // the connection it began on
    bool ended_ = false;
};

}  // namespace ledg::edb
