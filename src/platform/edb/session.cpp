/*
 * Keeps the living sessions in a list by lower-case name and gives each its server links, which
 * are made when first needed. A request passes from request() to connection(), which connects the
 * session if necessary, and connect() then makes a login from the settings of the moment and asks
 * the login event when the server refuses it. The link goes on to request_on(), which sets the
 * time limit, the wait events and, for long requests, the server watch. Errors come back to
 * request(), which decides whether the link or the whole session is given up. Logins and watches
 * meant for other threads work on copies of the settings, so those must be taken on the session's
 * own thread first.
 */
#include "platform/edb/session.h"

#include <algorithm>
#include <chrono>

#include "platform/edb/server_watch.h"
#include "platform/edb/statement.h"
#include "platform/text.h"
#include "platform/win/handle.h"

namespace ledg::edb {

namespace {

// How long a statement waits for a lock that another connection holds before it fails with
// the lock error, so that a request never hangs on another user's lock.
constexpr const wchar_t* kLockTimeout = L"SET lock_timeout = '2s'";

// A server watch's own link must not wait longer for its login than the silence it may bear.
unsigned watch_login_seconds(unsigned login_timeout, unsigned silence) {
    // A login time-out of 0 means no limit, so it must not win as the smaller number. With a
    // silence of 8, a time-out of 15 gives 8, a time-out of 5 gives 5, and 0 gives 8.
    return login_timeout ? std::min(login_timeout, silence) : silence;
}

// The driver's registration on the system turns its communication log on (a file per
// connection in the temporary folder): off for our links. Keepalives make a link whose far end
// is gone fail within about half a minute instead of waiting for ever, and the TCP user
// time-out does the same for data the far end never acknowledges.
constexpr const wchar_t* kLinkOptions =
    L"CommLog=0;Debug=0;KeepaliveTime=15;KeepaliveInterval=5;"
    L"Pqopt={keepalives_count=3 tcp_user_timeout=30000};";

// The pointers are not owned: the constructor enters a session and the destructor takes it out.
// Keys are lower-case names, so each lookup must lower its name too.
std::map<std::wstring, Session*>& sessions() {
    static std::map<std::wstring, Session*> list;
    return list;
}

[[noreturn]] void raise(const wchar_t* state, const std::wstring& message,
                        const std::wstring& context) {
    throw EEDBError({{state, 0, message}}, context);
}

// Characters that would end or nest a value of an ODBC connection string.
bool connection_value_ok(const std::wstring& value) {
    // The length 4 is needed: without it the set would end at its own null character, and a value
    // holding a null would pass.
    return value.find_first_of(std::wstring(L";{}\0", 4)) == std::wstring::npos;
}

// The host goes into the connection string as it stands, so just ASCII letters, digits and . - : _
// may pass. "db-1.local" and an IPv6 address without brackets are accepted; "db;PORT=1" fails at
// the semicolon, and an empty name is refused.
bool host_ok(const std::wstring& host) {
    if (host.empty()) return false;
    for (wchar_t c : host)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
              c == L'.' || c == L'-' || c == L':' || c == L'_'))
            return false;
    return true;
}

// A refused password can arrive under the code of a failed connection, so when the code does not
// tell, the text of the records does. When this returns true without the login code, at least one
// record exists; connect() relies on that when it reads the first one.
bool login_refused(const EEDBError& e) {
    if (e.ErrorCode() == kErrorLogin) return true;
    for (const auto& r : e.records())
        if (r.message.find(L"authentication failed") != std::wstring::npos ||
            r.message.find(L"no password supplied") != std::wstring::npos)
            return true;
    return false;
}

}  // namespace

Session::Session(const std::wstring& session_name) : session_name_(session_name) {
    // emplace leaves an existing entry alone. When the name is taken ("Main" and "MAIN" count as
    // the same), the constructor throws, the destructor does not run, and the first session stays
    // in the list.
    auto [it, added] = sessions().emplace(text::ascii_lower(session_name), this);
    if (!added) throw EDatabaseError(L"A session named '" + session_name + L"' already exists");
}

Session::~Session() {
    // The links are closed while the ODBC environment they were made from still exists; env_ is a
    // member and goes after this body has run.
    watch_link_.reset();
    idle_readers_.clear();
    connections_.clear();
    sessions().erase(text::ascii_lower(session_name_));
}

Session* find_session(const std::wstring& session_name) {
    auto it = sessions().find(text::ascii_lower(session_name));
    return it == sessions().end() ? nullptr : it->second;
}

Session& session_named(const std::wstring& session_name) {
    Session* session = find_session(session_name);
    if (!session) throw EDatabaseError(L"Session '" + session_name + L"' not found");
    return *session;
}

// Settings are read whenever a link is made, and links are added while the session is open. A
// change in between would leave one session with links made from different settings.
void Session::check_closed() const {
    if (connected_) throw EDatabaseError(L"Cannot perform this operation on an open session");
}

void Session::SetSessionType(SessionType value) {
    check_closed();
    session_type_ = value;
}
void Session::SetLoginUser(const std::wstring& value) {
    check_closed();
    login_user_ = value;
}
void Session::SetLoginPassword(const std::wstring& value) {
    check_closed();
    login_password_ = value;
}
void Session::SetRemoteAddress(const std::wstring& value) {
    check_closed();
    remote_address_ = value;
}
void Session::SetRemoteHost(const std::wstring& value) {
    check_closed();
    remote_host_ = value;
}
void Session::SetRemotePort(int value) {
    check_closed();
    remote_port_ = value;
}
void Session::SetCharacterSet(CharacterSet value) {
    check_closed();
    character_set_ = value;
}
void Session::SetKeepTablesOpen(bool value) {
    check_closed();
    keep_tables_open_ = value;
}
void Session::SetKeepConnections(bool value) {
    check_closed();
    keep_connections_ = value;
}
void Session::SetRecordLockProtocol(RecordLockProtocol value) {
    check_closed();
    record_lock_protocol_ = value;
}
void Session::SetRemoteSignature(const std::wstring& value) {
    check_closed();
    remote_signature_ = value;
}
void Session::SetRemoteEncryptionPassword(const std::wstring& value) {
    check_closed();
    remote_encryption_password_ = value;
}
// This limit also bounds the first statement on a new link, since connect() passes it on as the
// setup time.
void Session::SetRemoteTimeout(unsigned seconds) {
    check_closed();
    remote_timeout_ = seconds;
}
void Session::SetLoginTimeout(unsigned seconds) {
    check_closed();
    login_timeout_ = seconds;
}
// A value of 0 here or in the limit turns the watch off: watch_for and watch_maker test both.
void Session::SetLivenessInterval(unsigned seconds) {
    check_closed();
    liveness_interval_ = seconds;
}
void Session::SetLivenessLimit(unsigned seconds) {
    check_closed();
    liveness_limit_ = seconds;
}
void Session::SetSystemDatabase(const std::wstring& value) {
    check_closed();
    system_database_ = value;
}

// Checks each text part before it joins the string; the port is a number and needs no check. A
// remote host, when set, goes before the remote address. The message about a bad login names
// neither the user nor the password.
std::wstring Session::connection_string(const std::wstring& database) const {
    const std::wstring host = remote_host_.empty() ? remote_address_ : remote_host_;
    const std::wstring where = L"database '" + database + L"'";
    // Names from INI files and edit boxes must not be able to add options of their own.
    if (!is_database_name(database))
        raise(L"3D000", L"The database name '" + database + L"' is not valid", where);
    if (!host_ok(host)) raise(L"08001", L"The server name '" + host + L"' is not valid", where);
    if (!connection_value_ok(login_user_) || !connection_value_ok(login_password_))
        raise(L"28000",
              L"The login user name or password holds a character (; { }) that "
              L"cannot be sent to the server",
              where);
    // The database name is lowered here just as it is for the keys of connections_, so "Sales" and
    // "SALES" mean one database and share one link.
    return std::wstring(L"DRIVER={") +
           (character_set_ == CharacterSet::Unicode ? L"PostgreSQL Unicode" : L"PostgreSQL ANSI") +
           L"};SERVER=" + host + L";PORT=" + std::to_wstring(remote_port_) + L";DATABASE=" +
           text::ascii_lower(database) + L";UID=" + login_user_ + L";PWD=" + login_password_ +
           L";" + kLinkOptions;
}

// Uses its own copies and the environment, nothing else of the session, which is what lets another
// thread call it. It asks no login event: a refusal is simply thrown.
std::unique_ptr<odbc::Connection> Session::Login::operator()() const {
    // The server repeats the login name in its words ("password authentication failed for
    // user ..."): no error of the link may show it.
    auto conn =
        std::make_unique<odbc::Connection>(*env, connection_string, where, login_timeout, secrets);
    // The client's narrow text and the server's idea of it must agree on the code page before any
    // text is exchanged. The SET is queued and goes ahead of the lock time-out statement below.
    if (ansi) {
        conn->SetNarrowCodePage(1250);
        conn->send_before(L"SET client_encoding TO 'WIN1250';");
    }
    // A link is handed out after the server has answered this statement, so a server that accepts
    // the login and then falls silent is noticed here. No time-out handler is given, so the
    // program is not asked whether to wait on.
    conn->run(kLockTimeout, {setup_timeout, {}});
    return conn;
}

Session::Login Session::login_to(const std::wstring& database, unsigned login_timeout,
                                 unsigned setup_timeout) {
    // Made at the first login and kept for later ones. The result points to it without owning it,
    // so the session must outlive each login made from it.
    if (!env_) env_ = std::make_unique<odbc::Environment>();
    const std::wstring host = remote_host_.empty() ? remote_address_ : remote_host_;
    return {env_.get(),
            connection_string(database),
            L"database " + text::ascii_lower(database) + L" at " + host + L":" +
                std::to_wstring(remote_port_),
            login_timeout,
            setup_timeout,
            {login_user_, login_password_},
            character_set_ == CharacterSet::Ansi};
}

std::unique_ptr<odbc::Connection> Session::connect(const std::wstring& database,
                                                   unsigned login_timeout, unsigned setup_timeout) {
    const std::wstring host = remote_host_.empty() ? remote_address_ : remote_host_;
    // Each turn builds the login anew from the fields, so a user and password taken from the event
    // count at once. The loop ends with a link, with an error other than a refused login, or when
    // the event does not ask to go on.
    for (;;) {
        try {
            return login_to(database, login_timeout, setup_timeout)();
        } catch (const EEDBError& e) {
            if (!login_refused(e)) {
                // The driver reports a missing database as a failed connection.
                for (const auto& r : e.records())
                    if (r.message.find(L"does not exist") != std::wstring::npos &&
                        r.message.find(L"database") != std::wstring::npos)
                        raise(L"3D000", r.message, L"database " + text::ascii_lower(database));
                throw;
            }
            // The program decides through its login event; without one, nobody is asked.
            bool cont = false;
            // The event works on copies: if it changes them but leaves cont false, the session
            // keeps its old login.
            std::wstring user = login_user_, password = login_password_;
            if (OnLogin) OnLogin(*this, user, password, cont);
            if (!cont) {
                if (e.ErrorCode() == kErrorLogin) throw;
                // The driver reports a refused login as a failed connection: the program's
                // code for it is the login's.
                auto records = e.records();
                // Copied before the insert, which may move the vector's storage. The new record
                // goes first with the login's state, and the driver's own records follow it
                // unchanged.
                const DiagRecord refused{L"28000", records.front().native, records.front().message};
                records.insert(records.begin(), refused);
                throw EEDBError(std::move(records),
                                L"connecting to database " + text::ascii_lower(database) + L" at " +
                                    host + L":" + std::to_wstring(remote_port_));
            }
            // Written to the fields directly, because the setters refuse on an open session and
            // this may be the login of a further database. Later links use the new values too.
            login_user_ = user;
            login_password_ = password;
        }
    }
}

void Session::SetConnected(bool value) {
    if (value == connected_) return;
    if (!value) {
        // This ends references that connection() gave out. Readers handed out by take_reader
        // belong to their holders and stay open; give_back_reader drops one that returns while the
        // session is closed.
        watch_link_.reset();
        idle_readers_.clear();
        connections_.clear();
        connected_ = false;
        return;
    }
    // Connects before any state changes, so a failed login leaves the session closed. The system
    // database is logged in to first even when the request is for another one.
    auto conn = connect(system_database_);
    connections_.clear();
    connections_[text::ascii_lower(system_database_)] = std::move(conn);
    connected_ = true;
}

void Session::connected_for(const std::wstring& database) {
    // Connecting comes before the name check, so an empty name still opens the session, and a
    // login error is reported ahead of the missing name.
    SetConnected(true);
    if (database.empty())
        raise(L"3D000", L"No database is given for the request", L"session " + session_name_);
}

odbc::Connection& Session::connection(const std::wstring& database) {
    connected_for(database);
    auto& slot = connections_[text::ascii_lower(database)];
    if (!slot) {
        try {
            slot = connect(database);
        } catch (...) {
            // Takes out the empty slot that the lookup above created, so that a failed login
            // leaves no entry without a link.
            connections_.erase(text::ascii_lower(database));
            throw;
        }
    }
    return *slot;
}

odbc::Connection* Session::find_connection(const std::wstring& database) {
    auto it = connections_.find(text::ascii_lower(database));
    return it == connections_.end() ? nullptr : it->second.get();
}

void Session::drop_connection(const std::wstring& database) noexcept {
    // Compares in place instead of building a lower-case key for a lookup: an allocation that
    // failed would throw, and in a noexcept function that ends the program.
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (text::ascii_equal_nocase(it->first, database)) {
            connections_.erase(it);
            return;
        }
    }
}

std::unique_ptr<odbc::Connection> Session::take_reader(const std::wstring& database) {
    connected_for(database);
    auto& idle = idle_readers_[text::ascii_lower(database)];
    if (idle.empty()) return connect(database);
    // The reader given back last is taken first. Once out it is in no list, so two datasets cannot
    // share it.
    auto reader = std::move(idle.back());
    idle.pop_back();
    return reader;
}

std::unique_ptr<odbc::Connection> Session::idle_reader(const std::wstring& database) {
    // Looks with find rather than the index operator, so asking about an unknown database adds no
    // empty list.
    auto it = idle_readers_.find(text::ascii_lower(database));
    if (it == idle_readers_.end() || it->second.empty()) return nullptr;
    auto reader = std::move(it->second.back());
    it->second.pop_back();
    return reader;
}

Session::ReaderLogin Session::reader_login(const std::wstring& database) {
    if (database.empty())
        raise(L"3D000", L"No database is given for the request", L"session " + session_name_);
    // The settings are copied and checked now, so a bad database or host name raises here on the
    // calling thread, not later on the one that logs in.
    return [login = login_to(database, login_timeout_, remote_timeout_)] { return login(); };
}

void Session::give_back_reader(const std::wstring& database,
                               std::unique_ptr<odbc::Connection> reader) {
    // A reader that is not kept is destroyed with the parameter, which closes its link.
    if (connected_ && reader && reader->usable())
        idle_readers_[text::ascii_lower(database)].push_back(std::move(reader));
}

void Session::SetWaitsLive(bool value) {
    waits_live_ = value;
    // request_on compares this with the sending thread, so requests from other threads raise no
    // wait event.
    waits_live_on_ = std::this_thread::get_id();
}

std::vector<odbc::ResultSet> Session::request_on(odbc::Connection& conn, const std::wstring& sql,
                                                 RequestKind kind) {
    const unsigned seconds = kind == RequestKind::Long ? kLongRequestSeconds : remote_timeout_;
    // Without a handler, stay remains false and the time-out counts as declined. The flag outlives
    // the error so that request() can tell this time-out from other failures.
    odbc::Deadline deadline{seconds, [this] {
                                bool stay = false;
                                if (OnRemoteTimeout) OnRemoteTimeout(*this, stay);
                                timeout_declined_ = !stay;
                                return stay;
                            }};
    deadline.answered_soon = kind != RequestKind::Long;
    bool waited = false;
    if (waits_live_ && OnWait && std::this_thread::get_id() == waits_live_on_) {
        deadline.waiting_every = kLiveWaitEvery;
        deadline.while_waiting = [this, &waited] {
            waited = true;
            OnWait(*this, true);
        };
    }
    // Runs on return and on an exception alike, so a wait announced with true is also ended with
    // false. A request answered before the first wait event raises neither.
    win::ScopeExit wait_ended([this, &waited] {
        if (waited && OnWait) OnWait(*this, false);
    });
    if (kind != RequestKind::Long) return conn.request(sql, deadline);
    // The deadline calls back into the watch, so the watch is held here until the request has
    // returned.
    const std::unique_ptr<ServerWatch> watch = watch_for(watch_link_);
    if (watch) watch->watch(deadline);
    return conn.request(sql, deadline);
}

std::unique_ptr<ServerWatch> Session::watch_for(std::unique_ptr<odbc::Connection>& watch_link) {
    if (liveness_interval_ == 0 || liveness_limit_ == 0) return nullptr;
    return std::make_unique<ServerWatch>(
        watch_link,
        [this](unsigned seconds) {
            // The seconds are what the silence limit has left. With a limit of 20 and the last
            // answer 12 seconds ago, 8 are left, and a login time-out of 15 is cut to 8.
            return connect(system_database_, watch_login_seconds(login_timeout_, seconds), seconds);
        },
        liveness_interval_, liveness_limit_);
}

Session::WatchMaker Session::watch_maker() {
    if (liveness_interval_ == 0 || liveness_limit_ == 0) return {};
    // As watch_for's, but from settings copied now: nothing of the session is asked there.
    const unsigned login_limit = login_timeout_;
    ServerWatch::Connect connect = [login =
                                        login_to(system_database_, login_limit, remote_timeout_),
                                    login_limit](unsigned seconds) {
        // A fresh copy for each link, because the limits differ from one question to the next and
        // the captured login is shared by the watches made from it.
        Login each = login;
        each.login_timeout = watch_login_seconds(login_limit, seconds);
        each.setup_timeout = seconds;
        return each();
    };
    // Each watch receives its own copy of the connect function, so it does not depend on the maker
    // staying alive; the session must still live, for its environment.
    return [connect = std::move(connect), interval = liveness_interval_,
            limit = liveness_limit_](std::unique_ptr<odbc::Connection>& watch_link) {
        return std::make_unique<ServerWatch>(watch_link, connect, interval, limit);
    };
}

std::vector<odbc::ResultSet> Session::request(const std::wstring& database, const std::wstring& sql,
                                              RequestKind kind) {
    odbc::Connection& conn = connection(database);
    // Cleared for each request: a flag left from an earlier time-out would make an ordinary SQL
    // error close the session.
    timeout_declined_ = false;
    // In the handler the declined time-out is tested first, because disconnecting destroys the
    // link that conn refers to and nothing may read it afterwards. An error that leaves the link
    // usable, such as a faulty statement, keeps it for the next request.
    try {
        return request_on(conn, sql, kind);
    } catch (const EEDBError& e) {
        // A broken or silent link is not used again: the next request connects anew. A
        // time-out that the event did not wait out ends the session's connection.
        if (timeout_declined_)
            SetConnected(false);
        else if (!conn.usable() || e.ErrorCode() == kErrorConnection)
            connections_.erase(text::ascii_lower(database));
        throw;
    }
}

odbc::ResultSet Session::run(const std::wstring& database, const std::wstring& sql) {
    // Takes the first result that has columns, not simply the first: for a SET followed by a
    // SELECT, the rows of the SELECT are returned. Later results are dropped.
    for (auto& result :
         request(database, sql, runs_long(sql) ? RequestKind::Long : RequestKind::Ordinary))
        if (result.has_columns) return std::move(result);
    // A statement that gives no rows is no error; the caller gets an empty result set.
    return {};
}

}  // namespace ledg::edb
