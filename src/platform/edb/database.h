// One database of a session: the session and the database's name, and the requests on that
// database, which go on the session's connection of it (made when first needed). The index
// check is given one for its run instead of finding its session again by name at every step.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/edb/link.h"
#include "platform/edb/odbc.h"
#include "platform/edb/session.h"

namespace ledg::edb {

class Database final : public Link {
  public:
    // The session must outlive the object.
    Database(Session& session, std::wstring database_name)
        : session_(&session), name_(std::move(database_name)) {}

    Session& session() const { return *session_; }
    const std::wstring& DatabaseName() const { return name_; }

    std::vector<odbc::ResultSet> request(const std::wstring& sql, RequestKind kind) override {
        return session_->request(name_, sql, kind);
    }
    // One statement (a long one by its text, see runs_long); its first result set.
    odbc::ResultSet run(const std::wstring& sql) { return session_->run(name_, sql); }
    odbc::Connection& connection() override { return session_->connection(name_); }
    odbc::Connection* find_connection() override { return session_->find_connection(name_); }
    void drop_connection() noexcept override { session_->drop_connection(name_); }

  private:
    Session* session_;
    std::wstring name_;
};

}  // namespace ledg::edb
