// ODBC underneath the session: an environment, and a connection to one database that runs
// requests (one or more statements sent together) and reads their result sets as text. Every
// request waits for its answer at most as long as it is given; a link whose server stays silent
// past that is given up. No ODBC type shows here.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/edb/edb_error.h"

namespace ledg::edb::odbc {

// An ODBC 3 environment; connections keep it alive as long as they live.
class Environment {
  public:
    Environment();
    struct Handle;
    const std::shared_ptr<Handle>& handle() const { return handle_; }

  private:
    std::shared_ptr<Handle> handle_;
};

using Row = std::vector<std::optional<std::wstring>>;

// A boolean value of a row as the server sends it in text ("t"); NULL is false.
inline bool is_true(const std::optional<std::wstring>& value) {
    return value && (*value == L"1" || *value == L"t" || *value == L"true");
}

// One result of a request, every value as text (std::nullopt for NULL).
struct ResultSet {
    std::vector<std::wstring> columns;
    std::vector<Row> rows;
    bool has_columns = false;  // the statement produced a result set (maybe without rows)
    long long row_count = -1;  // rows the statement touched or moved over, as the server says
};

// How long a request may wait for its answer, and what happens when that time is up: asked
// (when set), the caller may let it wait once more as long; after that the link is given up.
// A watch on the server (when set) is asked every check_seconds while the request waits: an
// empty text while the server still answers, else why the request is given up then, the link
// with it. While waiting (when set) is called on the waiting thread every waiting_every while
// the answer has not come (the caller's windows stay live); it must not send a request on the
// same connection.
struct Deadline {
    Deadline(unsigned limit = 0, std::function<bool()> ask = {})
        : seconds(limit), wait_once_more(std::move(ask)) {}
    unsigned seconds;  // 0: no limit
    std::function<bool()> wait_once_more;
    unsigned check_seconds = 0;
    std::function<std::wstring()> server_silent;
    std::chrono::milliseconds waiting_every{0};
    std::function<void()> while_waiting;
    // Most requests are answered within a millisecond, and looking for the answer a moment
    // spares the threads a wake-up. A build or a check (false) takes far longer: its answer is
    // waited for asleep, so that the wait takes nothing from the server's work on a machine of
    // few cores.
    bool answered_soon = true;
};

// One connected ODBC connection; disconnects when destroyed. Requests run on a thread of the
// connection while the caller waits for them, so that a server that never answers cannot keep
// the caller waiting past its deadline.
class Connection {
  public:
    // Connects with the given connection string, never prompting, giving up after
    // login_timeout seconds (0: no limit). describe names the target in error texts (it must
    // hold no password). The secrets (the login name and password of the connection string)
    // are taken out of every error of the connection.
    Connection(const Environment& env, const std::wstring& connection_string,
               const std::wstring& describe, unsigned login_timeout,
               std::vector<std::wstring> secrets = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends the statements (separated by ";") as one request and reads every result set they
    // give, in order. Text queued with send_before goes first, in the same request. A request
    // made while another one of the connection waits (from its deadline's while_waiting) is
    // refused with EDatabaseError.
    std::vector<ResultSet> request(const std::wstring& sql, const Deadline& deadline);
    // The first result set with columns of a request (an empty one when there is none).
    ResultSet run(const std::wstring& sql, const Deadline& deadline);

    // Statements that need not be answered now (closing a cursor): they go at the front of the
    // next request.
    void send_before(const std::wstring& statements) { queued_ += statements; }

    // Asks the server to cancel the request running now (its caller then gets the cancel error,
    // SQLSTATE 57014); nothing when none runs. May be called from any thread. It does not wait
    // for the server: the question is sent from a thread of its own, so that a server that does
    // not answer cannot hold the caller.
    void cancel();

    // False once a request ran past its deadline or found the link broken: the connection is
    // not used again.
    bool usable() const { return link_ != nullptr && !broken_; }

    // Values are read as texts of this code page (the ANSI driver has no wide texts) instead
    // of wide texts; 0 goes back to wide texts.
    void SetNarrowCodePage(unsigned code_page) { narrow_code_page_ = code_page; }

    // A name for a server cursor that no other cursor of this connection has.
    std::wstring new_cursor_name();
    // Tells this connection from any other made during the run (an address may be reused).
    unsigned long long serial() const { return serial_; }

    struct Link;

  private:
    // Waits for the request's answer as the deadline says; an empty text once it has come,
    // else why the request is given up.
    std::wstring wait_for_answer(const Deadline& deadline);
    [[noreturn]] void raise(std::vector<DiagRecord> records) const;

    std::shared_ptr<Link> link_;
    // The link as cancel() sees it from another thread (link_ is given up on this one).
    const std::shared_ptr<Link> cancel_link_;
    std::wstring describe_;
    std::vector<std::wstring> secrets_;
    std::wstring queued_;
    unsigned narrow_code_page_ = 0;
    bool broken_ = false;
    bool waiting_ = false;  // a request waits for its answer
    unsigned long long cursors_ = 0;
    unsigned long long serial_;
};

}  // namespace ledg::edb::odbc
