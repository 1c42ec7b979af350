// Whether the server still answers while a long request waits for its answer. A request that
// may rightly run for minutes (an index build, a table check) cannot tell a slow server from one
// that has stopped (its processes frozen, its machine gone) by its own time limit: while it
// waits, a second connection asks the server a trivial question every few seconds. A server
// that answers keeps the request waiting; one that has answered nothing for the silence limit
// ends the wait, and the request with its link is given up.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/edb/odbc.h"

namespace ledg::edb {

class ServerWatch {
  public:
    // A new connection for the watch whose login gives up after the seconds given.
    using Connect = std::function<std::unique_ptr<odbc::Connection>(unsigned login_seconds)>;

    // link: the watch's connection, kept by its owner from one request to the next (made on
    // the first question, dropped when it breaks). The server is asked every interval
    // seconds, and counts as stopped once it has not answered for silence seconds.
    ServerWatch(std::unique_ptr<odbc::Connection>& link, Connect connect, unsigned interval,
                unsigned silence);
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Sets the deadline of one request to be watched; the watch must outlive the request.
    void watch(odbc::Deadline& deadline);
    // Asks the server once: an empty text while it answers, else why the request is given up.
    std::wstring check();

  private:
    std::unique_ptr<odbc::Connection>& link_;
    Connect connect_;
    unsigned interval_;
    std::chrono::seconds silence_;
    std::chrono::steady_clock::time_point last_answer_;
};

}  // namespace ledg::edb
