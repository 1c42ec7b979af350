#include "platform/edb/odbc.h"

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/win/handle.h"
#include "platform/win/sync.h"
#include "platform/win/win32_error.h"

namespace ledg::edb::odbc {

namespace {

void free_env(SQLHENV h) { ::SQLFreeHandle(SQL_HANDLE_ENV, h); }
void free_dbc(SQLHDBC h) { ::SQLFreeHandle(SQL_HANDLE_DBC, h); }
void free_stmt(SQLHSTMT h) { ::SQLFreeHandle(SQL_HANDLE_STMT, h); }

using UniqueEnv = win::UniqueHandle<win::detail::NullTraits<SQLHENV, free_env>>;
using UniqueDbc = win::UniqueHandle<win::detail::NullTraits<SQLHDBC, free_dbc>>;
using UniqueStmt = win::UniqueHandle<win::detail::NullTraits<SQLHSTMT, free_stmt>>;

// Every diagnostic record of a handle.
std::vector<DiagRecord> diag_records(SQLSMALLINT handle_type, SQLHANDLE handle) {
    std::vector<DiagRecord> records;
    if (!handle) return records;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        std::wstring message(1024, L'\0');
        SQLRETURN rc = ::SQLGetDiagRecW(handle_type, handle, i, state, &native,
                                        reinterpret_cast<SQLWCHAR*>(message.data()),
                                        static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.assign(static_cast<size_t>(length) + 1, L'\0');
            rc = ::SQLGetDiagRecW(handle_type, handle, i, state, &native,
                                  reinterpret_cast<SQLWCHAR*>(message.data()),
                                  static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        message.resize(std::min<size_t>(static_cast<size_t>(length), message.size()));
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\0'))
            message.pop_back();
        records.push_back({std::wstring(reinterpret_cast<wchar_t*>(state)), native, message});
    }
    return records;
}

// Every ODBC call goes through here: success, success with information and "no data" are
// results; anything else raises EEDBError with every diagnostic record of the handle.
SQLRETURN check(SQLRETURN rc, SQLSMALLINT handle_type, SQLHANDLE handle,
                const std::wstring& context) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return rc;
    auto records =
        rc == SQL_INVALID_HANDLE ? std::vector<DiagRecord>{} : diag_records(handle_type, handle);
    if (records.empty())
        records.push_back(
            {L"HY000", rc, L"ODBC call failed (return code " + std::to_wstring(rc) + L")"});
    throw EEDBError(std::move(records), context);
}

// A column's value in one width: SQL_C_WCHAR into wchar_t, SQL_C_CHAR into char; read in
// pieces until the driver has given all of it.
template <typename Char>
std::optional<std::basic_string<Char>> read_data(SQLHSTMT stmt, SQLUSMALLINT column,
                                                 SQLSMALLINT c_type, const std::wstring& context) {
    std::basic_string<Char> value;
    Char buffer[512];
    const size_t capacity = std::size(buffer) - 1;  // less the terminating zero
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = check(::SQLGetData(stmt, column, c_type, buffer, sizeof buffer, &indicator),
                             SQL_HANDLE_STMT, stmt, context);
        if (rc == SQL_NO_DATA) break;
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        const size_t chars = static_cast<size_t>(indicator) / sizeof(Char);
        value.append(buffer, indicator == SQL_NO_TOTAL || chars > capacity ? capacity : chars);
        if (rc == SQL_SUCCESS) break;  // SUCCESS_WITH_INFO: truncated, more to read
    }
    return value;
}

// The ANSI driver knows no wide texts: its values are read as bytes of the link's code page.
std::optional<std::wstring> read_value(SQLHSTMT stmt, SQLUSMALLINT column, unsigned code_page,
                                       const std::wstring& context) {
    if (!code_page) return read_data<wchar_t>(stmt, column, SQL_C_WCHAR, context);
    auto bytes = read_data<char>(stmt, column, SQL_C_CHAR, context);
    if (!bytes) return std::nullopt;
    return win::from_code_page(*bytes, code_page);
}

// The current result set of a statement: its columns and rows.
ResultSet read_result(SQLHSTMT stmt, unsigned code_page, const std::wstring& context) {
    ResultSet result;
    SQLLEN row_count = -1;
    if (SQL_SUCCEEDED(::SQLRowCount(stmt, &row_count))) result.row_count = row_count;
    SQLSMALLINT count = 0;
    check(::SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT, stmt, context);
    if (count <= 0) return result;
    result.has_columns = true;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0;
        check(::SQLDescribeColW(stmt, c, name, 256, &length, nullptr, nullptr, nullptr, nullptr),
              SQL_HANDLE_STMT, stmt, context);
        result.columns.emplace_back(reinterpret_cast<wchar_t*>(name));
    }
    while (check(::SQLFetch(stmt), SQL_HANDLE_STMT, stmt, context) != SQL_NO_DATA) {
        auto& row = result.rows.emplace_back();
        row.reserve(result.columns.size());
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c)
            row.push_back(read_value(stmt, c, code_page, context));
    }
    return result;
}

}  // namespace

struct Environment::Handle {
    UniqueEnv env;
};

Environment::Environment() : handle_(std::make_shared<Handle>()) {
    check(::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, handle_->env.put()), SQL_HANDLE_ENV,
          SQL_NULL_HANDLE, L"ODBC environment");
    check(::SQLSetEnvAttr(handle_->env.get(), SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0),
          SQL_HANDLE_ENV, handle_->env.get(), L"ODBC version");
}

// True once done() holds, false when it did not within the time given. Requests follow one
// another closely and most are answered within a millisecond: looking a moment before sleeping
// spares both threads the wake-up, which on a busy machine costs more than the request.
template <typename Done>
bool spin_until(Done done, std::chrono::microseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::yield();
    }
    return true;
}

constexpr std::chrono::microseconds kSpin{2000};

// The connection handle and the thread that runs its requests. A request that outlives its
// deadline leaves the link to that thread, which frees it when the driver gives the call back.
struct Connection::Link {
    std::shared_ptr<Environment::Handle> env;  // outlives the connection handle
    UniqueDbc dbc;
    // Handed over twice a request: the system's own, which wait without the Wine server.
    win::Mutex mutex;
    win::ConditionVariable changed;
    std::function<void()> job;  // under mutex
    // The thread looks for the next request a moment before sleeping only after one that was
    // answered soon: requests follow those closely.
    std::atomic<bool> look_for_next{true};
    std::atomic<bool> job_ready{false};
    std::atomic<bool> job_done{true};
    bool worker_waits = false;  // under mutex: the thread sleeps until told
    bool caller_waits = false;  // under mutex: the caller sleeps until told
    bool quit = false;          // under mutex
    std::thread thread;

    // The statement of the request running now, for cancel(); shared so that a cancel still
    // in the driver keeps it (and, through its link, the connection handle) alive.
    std::mutex running_mutex;
    std::shared_ptr<UniqueStmt> running;  // under running_mutex

    ~Link() {
        if (dbc) ::SQLDisconnect(dbc.get());
    }

    void set_running(std::shared_ptr<UniqueStmt> stmt) {
        std::lock_guard lock(running_mutex);
        running = std::move(stmt);
    }

    static void work(const std::shared_ptr<Link>& self) {
        for (;;) {
            if (self->look_for_next) spin_until([&] { return self->job_ready.load(); }, kSpin);
            std::function<void()> job;
            {
                std::unique_lock lock(self->mutex);
                self->worker_waits = true;
                self->changed.wait(lock, [&] { return self->job_ready.load() || self->quit; });
                self->worker_waits = false;
                if (!self->job_ready) return;
                job = std::move(self->job);
                self->job = nullptr;
                self->job_ready = false;
            }
            job();
            std::lock_guard lock(self->mutex);
            self->job_done = true;
            if (self->caller_waits) self->changed.notify_all();
            if (self->quit) return;
        }
    }
};

namespace {

// Runs the statements of one request on the link and reads every result set they give.
std::vector<ResultSet> execute(Connection::Link& link, std::wstring text, unsigned code_page,
                               const std::wstring& context) {
    SQLHDBC dbc = link.dbc.get();
    auto stmt = std::make_shared<UniqueStmt>();
    check(::SQLAllocHandle(SQL_HANDLE_STMT, dbc, stmt->put()), SQL_HANDLE_DBC, dbc, context);
    link.set_running(stmt);
    win::ScopeExit ended([&link] { link.set_running(nullptr); });
    check(::SQLExecDirectW(stmt->get(), reinterpret_cast<SQLWCHAR*>(text.data()),
                           static_cast<SQLINTEGER>(text.size())),
          SQL_HANDLE_STMT, stmt->get(), context);
    std::vector<ResultSet> results;
    do {
        results.push_back(read_result(stmt->get(), code_page, context));
    } while (check(::SQLMoreResults(stmt->get()), SQL_HANDLE_STMT, stmt->get(), context) !=
             SQL_NO_DATA);
    return results;
}

std::atomic<unsigned long long> connections_made{0};
}  // namespace

Connection::Connection(const Environment& env, const std::wstring& connection_string,
                       const std::wstring& describe, unsigned login_timeout,
                       std::vector<std::wstring> secrets)
    : link_(std::make_shared<Link>()),
      cancel_link_(link_),
      describe_(describe),
      secrets_(std::move(secrets)),
      serial_(++connections_made) {
    link_->env = env.handle();
    SQLHENV henv = env.handle()->env.get();
    check(::SQLAllocHandle(SQL_HANDLE_DBC, henv, link_->dbc.put()), SQL_HANDLE_ENV, henv,
          L"ODBC connection");
    SQLHDBC dbc = link_->dbc.get();
    // A server that takes the link and then never answers would keep the program waiting
    // for ever: the login gets a time limit, after which it fails as an unreachable server.
    check(
        ::SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(login_timeout)), 0),
        SQL_HANDLE_DBC, dbc, L"ODBC connection");
    std::wstring in = connection_string;
    SQLSMALLINT out_length = 0;
    const SQLRETURN rc = ::SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(in.data()),
                                             static_cast<SQLSMALLINT>(in.size()), nullptr, 0,
                                             &out_length, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // Not connected: nothing to disconnect when the handle goes.
        auto records = diag_records(SQL_HANDLE_DBC, dbc);
        link_->dbc.reset();
        if (records.empty()) records.push_back({L"08001", rc, L"The connection failed"});
        throw EEDBError(std::move(records), L"connecting to " + describe_, secrets_);
    }
    link_->thread = std::thread([link = link_] { Link::work(link); });
}

Connection::~Connection() {
    if (!link_) return;
    {
        std::lock_guard lock(link_->mutex);
        link_->quit = true;
    }
    link_->changed.notify_all();
    link_->thread.join();
}

std::wstring Connection::new_cursor_name() { return L"ledg_c" + std::to_wstring(++cursors_); }

void Connection::raise(std::vector<DiagRecord> records) const {
    throw EEDBError(std::move(records), describe_, secrets_);
}

std::vector<ResultSet> Connection::request(const std::wstring& sql, const Deadline& deadline) {
    if (!link_) raise({{L"08003", 0, L"The link to the server was given up"}});
    // The link runs one request at a time: one made from inside another's wait would take its
    // place under its feet.
    if (waiting_)
        throw EDatabaseError(L"A request was made while another one waits on the same link (" +
                             describe_ + L")");
    waiting_ = true;
    win::ScopeExit not_waiting([this] { waiting_ = false; });
    struct Outcome {
        std::vector<ResultSet> results;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    Link& link = *link_;
    {
        std::lock_guard lock(link.mutex);
        // The link's thread keeps the link alive while it runs the job.
        link.job = [on = &link, text = queued_ + sql, code_page = narrow_code_page_,
                    context = describe_, outcome] {
            try {
                outcome->results = execute(*on, text, code_page, context);
            } catch (...) {
                outcome->error = std::current_exception();
            }
        };
        link.look_for_next = deadline.answered_soon;
        link.job_done = false;
        link.job_ready = true;
        if (link.worker_waits) link.changed.notify_all();
    }
    queued_.clear();
    const std::wstring given_up = wait_for_answer(deadline);
    if (!given_up.empty()) raise({{L"HYT00", 0, given_up + L"; the link to it was given up"}});
    if (outcome->error) {
        // A link that broke is not used again either.
        try {
            std::rethrow_exception(outcome->error);
        } catch (const EEDBError& e) {
            if (e.ErrorCode() == kErrorConnection) broken_ = true;
            throw e.without(secrets_);
        }
    }
    return std::move(outcome->results);
}

std::wstring Connection::wait_for_answer(const Deadline& deadline) {
    using Clock = std::chrono::steady_clock;
    Link& link = *link_;
    auto done = [&link] { return link.job_done.load(); };
    if (deadline.answered_soon && spin_until(done, kSpin)) return {};
    const bool watched = deadline.check_seconds > 0 && deadline.server_silent;
    const bool live = deadline.waiting_every.count() > 0 && deadline.while_waiting;
    const auto seconds = std::chrono::seconds(deadline.seconds);
    auto limit = deadline.seconds ? Clock::now() + seconds : Clock::time_point::max();
    auto next_check = watched ? Clock::now() + std::chrono::seconds(deadline.check_seconds)
                              : Clock::time_point::max();
    auto next_live = live ? Clock::now() + deadline.waiting_every : Clock::time_point::max();
    bool asked = false;
    std::wstring given_up;
    std::unique_lock lock(link.mutex);
    link.caller_waits = true;
    while (!done()) {
        if (!watched && !live && !deadline.seconds) {
            link.changed.wait(lock, done);
            break;
        }
        if (link.changed.wait_until(lock, std::min({limit, next_check, next_live}), done)) break;
        if (Clock::now() >= next_live) {
            lock.unlock();
            deadline.while_waiting();
            lock.lock();
            next_live = Clock::now() + deadline.waiting_every;
            continue;
        }
        if (Clock::now() >= limit) {
            if (!asked && deadline.wait_once_more) {
                asked = true;
                lock.unlock();
                const bool more = deadline.wait_once_more();
                lock.lock();
                if (more) {
                    limit = Clock::now() + seconds;
                    continue;
                }
            }
            given_up = L"The server did not answer within " +
                       std::to_wstring(deadline.seconds * (asked ? 2 : 1)) + L" seconds";
            break;
        }
        if (Clock::now() < next_check) continue;
        // The watch asks the server on a link of its own; this one may answer meanwhile.
        lock.unlock();
        given_up = deadline.server_silent();
        lock.lock();
        if (!given_up.empty()) break;
        next_check = Clock::now() + std::chrono::seconds(deadline.check_seconds);
    }
    link.caller_waits = false;
    if (given_up.empty() || done()) return {};
    // The thread stays in the driver until the server answers, if ever; it keeps the link and
    // frees it then (the server ends what the request began when the link goes). This
    // connection is not used again.
    link.quit = true;
    link.thread.detach();
    lock.unlock();
    link_.reset();
    return given_up;
}

void Connection::cancel() {
    std::shared_ptr<UniqueStmt> stmt;
    {
        std::lock_guard lock(cancel_link_->running_mutex);
        stmt = cancel_link_->running;
    }
    if (!stmt) return;
    // The driver sends the server a cancel request and waits until the server has taken it: a
    // server that has stopped answering would keep the caller waiting there. A request that has
    // ended meanwhile is not affected (a statement that runs nothing ignores the cancel).
    std::thread([link = cancel_link_, stmt = std::move(stmt)]() mutable {
        ::SQLCancel(stmt->get());
        stmt.reset();  // the statement goes before its connection handle
        link.reset();
    }).detach();
}

ResultSet Connection::run(const std::wstring& sql, const Deadline& deadline) {
    for (auto& result : request(sql, deadline))
        if (result.has_columns) return std::move(result);
    return {};
}

}  // namespace ledg::edb::odbc
