// A transaction on one database's connection of a session, with settings that hold for it
// alone (SET LOCAL). Nothing is sent when it is made: the BEGIN and the settings go with its
// first request, whoever sends it on that connection (a statement of the runner too). It rolls
// back when it goes unless committed, so that statements that must succeed together do, and
// no setting outlives it.
#pragma once

#include <string>
#include <vector>

#include "platform/edb/session.h"

namespace ledg::edb {

class Transaction {
  public:
    // local_settings: "name = value" each, e.g. "enable_seqscan = off".
    Transaction(Session& session, const std::wstring& database,
                const std::vector<std::wstring>& local_settings = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The last statements of a transaction that only reads: it rolls back in the same request.
    std::vector<odbc::ResultSet> read_and_roll_back(const std::wstring& sql,
                                                    RequestKind kind = RequestKind::Ordinary);
    void Commit();

  private:
    Session& session_;
    std::wstring database_;
    unsigned long long link_;  // the connection it began on
    bool ended_ = false;
};

}  // namespace ledg::edb
