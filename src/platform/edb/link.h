// A link that requests follow one another on, so that a transaction can span several of them:
// a session's connection of one database (edb::Database) or a connection of its own that
// another thread works on (a lane of the index check).
#pragma once

#include <string>
#include <vector>

#include "platform/edb/odbc.h"
#include "platform/edb/session.h"

namespace ledg::edb {

class Link {
  public:
    // Sends statements as one request on the link's connection; every result set.
    virtual std::vector<odbc::ResultSet> request(const std::wstring& sql, RequestKind kind) = 0;
    // The connection the next request goes on, connected now when needed.
    virtual odbc::Connection& connection() = 0;
    // The connection the next request goes on when there is one; nothing is connected.
    virtual odbc::Connection* find_connection() = 0;
    // Closes the connection (the server rolls back what it had begun on it).
    virtual void drop_connection() noexcept = 0;

  protected:
    Link() = default;
    Link(const Link&) = default;
    Link& operator=(const Link&) = default;
    ~Link() = default;
};

}  // namespace ledg::edb
