// The remote database session: its settings, its login and time-out events, the connection
// state, one server connection per database opened on demand (and more for datasets that read
// in a transaction of their own) and the time limits of requests.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/edb/odbc.h"
#include "platform/edb/remote_defaults.h"

namespace ledg::edb {

class ServerWatch;

// The login of the server's administrator.
inline constexpr wchar_t kAdministratorLogin[] = L"Administrator";

enum class SessionType { Local, Remote };
enum class CharacterSet { Ansi, Unicode };
enum class RecordLockProtocol { Pessimistic, Optimistic };
// Requests that may rightly run long on a big table (index builds, table checks and repairs)
// are given more time than the others.
enum class RequestKind { Ordinary, Long };

class Session {
  public:
    // Login event: set cont true (and maybe a new user and password) to try again.
    using LoginEvent = std::function<void(Session& sender, std::wstring& user,
                                          std::wstring& password, bool& cont)>;
    // Remote time-out event: stay_connected true keeps the session and waits for the answer.
    using RemoteTimeoutEvent = std::function<void(Session& sender, bool& stay_connected)>;
    // Wait event of the session's users that wait for a lock: waiting true when a wait begins
    // and again and again while it lasts, false when it ends.
    using WaitEvent = std::function<void(Session& sender, bool waiting)>;

    // The session is found by its name (see find_session) while it lives.
    explicit Session(const std::wstring& session_name);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::wstring& SessionName() const { return session_name_; }

    // Settings: changing one on a connected session raises EDatabaseError
    // "Cannot perform this operation on an open session".
    SessionType GetSessionType() const { return session_type_; }
    void SetSessionType(SessionType value);
    const std::wstring& LoginUser() const { return login_user_; }
    void SetLoginUser(const std::wstring& value);
    const std::wstring& LoginPassword() const { return login_password_; }
    void SetLoginPassword(const std::wstring& value);
    const std::wstring& RemoteAddress() const { return remote_address_; }
    void SetRemoteAddress(const std::wstring& value);
    const std::wstring& RemoteHost() const { return remote_host_; }
    void SetRemoteHost(const std::wstring& value);
    int RemotePort() const { return remote_port_; }
    void SetRemotePort(int value);
    CharacterSet GetCharacterSet() const { return character_set_; }
    void SetCharacterSet(CharacterSet value);
    bool KeepTablesOpen() const { return keep_tables_open_; }
    void SetKeepTablesOpen(bool value);
    bool KeepConnections() const { return keep_connections_; }
    void SetKeepConnections(bool value);
    RecordLockProtocol GetRecordLockProtocol() const { return record_lock_protocol_; }
    void SetRecordLockProtocol(RecordLockProtocol value);
    // The server's signature and the encryption password of the link: secrets, kept here and
    // never put into a message.
    void SetRemoteSignature(const std::wstring& value);
    void SetRemoteEncryptionPassword(const std::wstring& value);
    // Seconds an ordinary request may wait for its answer before the remote time-out event
    // (0: no limit). When the event keeps the session connected, the request waits once more
    // as long; a link still silent then is given up and the request fails with the time-out
    // error. Long requests get kLongRequestSeconds in the same way.
    static constexpr unsigned kLongRequestSeconds = 10 * 60;
    unsigned RemoteTimeout() const { return remote_timeout_; }
    void SetRemoteTimeout(unsigned seconds);
    // Seconds that connecting to a database may take before it fails as an unreachable server
    // (0: no limit), so that a server that takes the link and never answers cannot keep the
    // program waiting.
    static constexpr unsigned kDefaultLoginTimeout = 15;
    unsigned LoginTimeout() const { return login_timeout_; }
    void SetLoginTimeout(unsigned seconds);
    // While a long request waits for its answer, a second connection of the session asks the
    // server every LivenessInterval seconds whether it still answers; when it has answered
    // nothing for LivenessLimit seconds, the request is given up with the time-out error and
    // its link dropped (the server rolls back what the request began). 0: no watch.
    static constexpr unsigned kDefaultLivenessInterval = 5;
    static constexpr unsigned kDefaultLivenessLimit = 20;
    unsigned LivenessInterval() const { return liveness_interval_; }
    void SetLivenessInterval(unsigned seconds);
    unsigned LivenessLimit() const { return liveness_limit_; }
    void SetLivenessLimit(unsigned seconds);
    // The server database the session logs in to when it connects.
    const std::wstring& SystemDatabase() const { return system_database_; }
    void SetSystemDatabase(const std::wstring& value);

    LoginEvent OnLogin;
    RemoteTimeoutEvent OnRemoteTimeout;
    WaitEvent OnWait;

    // While on, a request that the thread which turned it on sends on a connection of the
    // session raises OnWait with true every kLiveWaitEvery while its answer has not come, and
    // with false once it has come after such a wait: the windows stay live (and can stop the
    // work) during a long request. Only for work during which nothing the windows do sends
    // requests of its own (the index check, whose commands stand aside): a request made from
    // inside another's wait on the same connection is refused.
    static constexpr std::chrono::milliseconds kLiveWaitEvery{20};
    void SetWaitsLive(bool value);

    bool Connected() const { return connected_; }
    // Connecting logs in to the server (errors raise EEDBError); disconnecting closes every
    // connection of the session.
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // Runs one statement on the database of that name (case does not matter), connecting the
    // session and that database's connection when needed; its first result set.
    odbc::ResultSet run(const std::wstring& database, const std::wstring& sql);
    // Sends statements as one request on that database's connection; every result set.
    std::vector<odbc::ResultSet> request(const std::wstring& database, const std::wstring& sql,
                                         RequestKind kind);
    // The database's connection, for requests that must follow one another on it (a
    // transaction); requests on it go through request().
    odbc::Connection& connection(const std::wstring& database);
    // The database's connection when there is one; nothing is connected.
    odbc::Connection* find_connection(const std::wstring& database);
    // Closes the database's connection when there is one (the server rolls back what it had
    // begun); the next request connects anew.
    void drop_connection(const std::wstring& database) noexcept;

    // A connection of the database for a dataset that keeps a transaction open while it reads
    // (its locks then hold nobody else's statements of this session); handed back when done.
    std::unique_ptr<odbc::Connection> take_reader(const std::wstring& database);
    void give_back_reader(const std::wstring& database, std::unique_ptr<odbc::Connection> reader);
    // A connection of the database kept by give_back_reader, or nothing; nothing is connected.
    std::unique_ptr<odbc::Connection> idle_reader(const std::wstring& database);
    // A login of a new connection of the database that another thread may make while this one
    // goes on (the session's own login too): it touches nothing of the session (the settings
    // are copied now; nothing is connected now) and must be made while the session lives. A
    // refused login is not retried there: it fails, and take_reader, on this thread, asks the
    // login event.
    using ReaderLogin = std::function<std::unique_ptr<odbc::Connection>()>;
    ReaderLogin reader_login(const std::wstring& database);
    // Sends statements as one request on a connection of this session.
    std::vector<odbc::ResultSet> request_on(odbc::Connection& conn, const std::wstring& sql,
                                            RequestKind kind);
    // Watches the server for a long request that this thread sends on a connection of this
    // session (see LivenessInterval): the watch's link is the caller's. Nothing when the session
    // watches no request.
    std::unique_ptr<ServerWatch> watch_for(std::unique_ptr<odbc::Connection>& watch_link);
    // The same for requests that another thread sends (a lane's): the settings are copied now,
    // so that the watch touches nothing of the session there. Nothing when the session watches
    // no request; each thread makes its watches with its own link.
    using WatchMaker =
        std::function<std::unique_ptr<ServerWatch>(std::unique_ptr<odbc::Connection>& watch_link)>;
    WatchMaker watch_maker();

  private:
    void check_closed() const;
    // Connects the session when needed; a request must name its database.
    void connected_for(const std::wstring& database);
    std::wstring connection_string(const std::wstring& database) const;
    // One login of a new connection with the settings of the moment; any thread may make it
    // while the session (its environment) lives.
    struct Login {
        const odbc::Environment* env;
        std::wstring connection_string;
        std::wstring where;
        unsigned login_timeout;
        unsigned setup_timeout;
        std::vector<std::wstring> secrets;
        bool ansi;
        std::unique_ptr<odbc::Connection> operator()() const;
    };
    Login login_to(const std::wstring& database, unsigned login_timeout, unsigned setup_timeout);
    // A new connection of the database whose login gives up after login_timeout seconds and
    // whose first request (its settings) after setup_timeout seconds.
    std::unique_ptr<odbc::Connection> connect(const std::wstring& database, unsigned login_timeout,
                                              unsigned setup_timeout);
    std::unique_ptr<odbc::Connection> connect(const std::wstring& database) {
        return connect(database, login_timeout_, remote_timeout_);
    }

    std::wstring session_name_;
    SessionType session_type_ = SessionType::Remote;
    std::wstring login_user_;
    std::wstring login_password_;
    std::wstring remote_address_ = kDefaultRemoteAddress;
    std::wstring remote_host_;
    int remote_port_ = kDefaultRemotePort;
    CharacterSet character_set_ = CharacterSet::Ansi;
    bool keep_tables_open_ = false;
    bool keep_connections_ = true;
    RecordLockProtocol record_lock_protocol_ = RecordLockProtocol::Pessimistic;
    std::wstring remote_signature_;
    std::wstring remote_encryption_password_;
    unsigned remote_timeout_ = 20;
    unsigned login_timeout_ = kDefaultLoginTimeout;
    unsigned liveness_interval_ = kDefaultLivenessInterval;
    unsigned liveness_limit_ = kDefaultLivenessLimit;
    std::wstring system_database_ = L"postgres";
    bool connected_ = false;
    bool waits_live_ = false;
    std::thread::id waits_live_on_;  // the thread that turned waits_live_ on
    bool timeout_declined_ = false;  // the last request's time-out event let the session go

    std::unique_ptr<odbc::Environment> env_;
    std::map<std::wstring, std::unique_ptr<odbc::Connection>> connections_;  // by lower name
    std::map<std::wstring, std::vector<std::unique_ptr<odbc::Connection>>> idle_readers_;
    std::unique_ptr<odbc::Connection> watch_link_;  // the server watch's (see request_on)
};

// The living session of that name (case does not matter), or nullptr. Sessions enter this
// list when they are made and leave it when destroyed: components name their session.
Session* find_session(const std::wstring& session_name);
// The living session of that name; raises EDatabaseError "Session '<name>' not found" when none.
Session& session_named(const std::wstring& session_name);

}  // namespace ledg::edb
