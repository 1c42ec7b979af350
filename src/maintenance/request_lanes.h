// Lanes: a few connections of the session to one database, each with a thread of its own, so
// that long requests (index builds, index checks) run at once on the server's cores while this
// thread queues the work, runs what follows each job and keeps the windows live. A lane takes
// its next job from the queue itself as soon as it is free.
//
// The session is touched only on the thread that made the lanes: a lane's connection is taken
// from the session there (or logged in on the lane's thread with settings copied there, see
// log_in_now) and given back there, and the session's remote time-out event is asked there on
// behalf of a lane whose request ran past its time. A job sees only its lane's link.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/edb/database.h"
#include "platform/edb/link.h"
#include "platform/edb/odbc.h"
#include "platform/edb/session.h"
#include "platform/win/sync.h"

namespace ledg::maintenance {

class RequestLanes;

// What a job may do with its lane's connection: send requests, on the lane's thread (a
// transaction too, edb::Transaction). Requests have the session's time limits: the remote
// time-out for ordinary ones, the long limit for builds and checks; the session's time-out event
// decides whether the request waits once more. A link that was dropped is not connected again
// during the job: its requests fail as over a broken link.
class LaneLink final : public edb::Link {
  public:
    std::vector<edb::odbc::ResultSet> request(const std::wstring& sql,
                                              edb::RequestKind kind) override;
    edb::odbc::Connection& connection() override;
    edb::odbc::Connection* find_connection() override;
    void drop_connection() noexcept override;
    // False once a request found the link broken or ran past its time, or it was dropped.
    bool usable() const;
    // What the job works on now (a table's name): named by RequestLanes::failed_at when the job
    // ends with an error.
    void working_on(const std::wstring& what);

  private:
    friend class RequestLanes;
    LaneLink(RequestLanes& lanes, std::size_t lane) : lanes_(lanes), lane_(lane) {}
    RequestLanes& lanes_;
    std::size_t lane_;
};

// edb::link_lost for any error: true when it is a server error that says the link to the server
// broke or went silent.
bool link_lost(const std::exception& error);

class RequestLanes {
  public:
    using Job = std::function<void(LaneLink&)>;
    using Done = std::function<void()>;

    static constexpr std::size_t kLanes = 2;

    // Connections to the database of its session; nothing is connected yet (see log_in_now).
    // The session must outlive the lanes.
    explicit RequestLanes(const edb::Database& database, std::size_t lanes = kLanes);
    // The work was cancelled (cancel) before it was done: raised by submit, poll and wait_all.
    class Cancelled : public std::runtime_error {
      public:
        Cancelled() : std::runtime_error("the requests of the lanes were cancelled") {}
    };

    // Work that nobody waits for any more (an error ended the walk that handed it out): the
    // requests that run now are cancelled and no queued job starts; gives the connections of
    // the lanes that were idle back to the session.
    ~RequestLanes();
    RequestLanes(const RequestLanes&) = delete;
    RequestLanes& operator=(const RequestLanes&) = delete;

    // Gets every lane its connection now: one that the session keeps, or else a login on the
    // lane's own thread (one lane after another, the first lane first), while this thread goes
    // on. The session itself is not
    // connected for it (the lanes' work needs no connection of its own). A login that fails
    // there is made again on this thread when a job needs the lane (so the session's login
    // event is asked here, and its error raised here).
    void log_in_now();
    // Queues the job (the first one asks the lanes to log in, see log_in_now): it starts, in the
    // order given, on the first lane free; done runs on this thread (in a later call of submit,
    // poll or wait_all) once the job has ended, also after an error, so that what the job found
    // before it is kept. After a job's error no queued job starts: the error is raised here or
    // by wait_all once the other running jobs have ended.
    void submit(Job job, Done done = {});
    // Queues the job behind the others, for a free lane to take, without collecting ended jobs
    // here: for a done that adds work.
    void queue(Job job, Done done = {});
    // Hands queued jobs to lanes that became free and runs the done of ended ones; no wait.
    void poll();
    // Waits (windows live) until at most queued jobs wait for a lane, or a job has failed: for
    // work that is handed out no faster than the lanes take it. The wait is shown (the session's
    // wait event) until wait_all or the lanes' end.
    void wait_for_room(std::size_t queued);
    // Waits (windows live) until every job has ended; raises the first error of a job.
    void wait_all();
    // A job ended with an error (raised by submit and wait_all from then on).
    bool failed() const { return first_error_ != nullptr; }
    // What that job was working on when its error came (LaneLink::working_on), if it said.
    const std::wstring& failed_at() const { return failed_at_; }
    // Stops the work: queued jobs are dropped, the requests that run now are cancelled on the
    // server (the lanes' and the one this thread waits for on the session's connection of the
    // database, if any), and a job's further requests fail at once with the cancel error. The
    // lanes' links are not used again. wait_all still waits (windows live) until the running jobs
    // have ended, then raises Cancelled, as submit and poll do from now on.
    void cancel();
    bool cancelled() const { return cancelled_; }

  private:
    friend class LaneLink;
    struct Queued {
        Job job;
        Done done;
    };
    struct Ended {
        Done done;
        std::exception_ptr error;
        std::wstring at;  // what the job was working on
    };
    // A lane's thread: logs its connection in when asked, then takes queued jobs itself while
    // its link is usable and no job has failed.
    struct Lane {
        // Under mutex_; the lane's thread uses it without the lock while it runs a job (this
        // thread touches it only while no job runs on it).
        std::unique_ptr<edb::odbc::Connection> conn;
        std::unique_ptr<edb::odbc::Connection> watch_link;  // the server watch's, made when needed
        bool logging_in = false;  // under mutex_: the lane's own login is asked for or runs
        bool running = false;     // under mutex_: the lane's thread has a job in hand
        bool asking = false;      // under mutex_: the lane waits for the time-out answer
        bool answered = false;    // under mutex_
        bool wait_more = false;   // under mutex_
        std::wstring at;          // under mutex_: what its job works on (LaneLink::working_on)
        std::thread thread;
    };

    void work(std::size_t lane);
    // Asked on a lane's thread when a request ran past its time: whether to wait once more.
    bool ask_wait_once_more(std::size_t lane);
    // One round on this thread: waits at most wait for a job to end, collects ended jobs,
    // answers time-out questions and gives a link to lanes that have none while jobs wait.
    // False when no job is running or queued.
    bool pump(std::chrono::milliseconds wait);
    void dispatch();
    // Waits until no job runs, then raises Cancelled or the first error of a job.
    void drain();
    // Tells the session's wait event that this thread waits (windows live, the hourglass).
    void show_waiting();
    // Asks the server to cancel the requests of the running jobs. A cancel that reaches a lane
    // before its request is on the way does nothing, so it is asked again while jobs run.
    void cancel_running();
    bool all_ended() const;  // under mutex_
    std::size_t queued_jobs();
    unsigned seconds_for(edb::RequestKind kind) const;

    edb::Session& session_;
    std::wstring database_;
    unsigned ordinary_seconds_;
    edb::Session::WatchMaker make_watch_;  // for the lanes' long requests: set by log_in_now
    edb::Session::ReaderLogin login_;      // set before any lane is asked to log in
    std::vector<Lane> lanes_;
    // Taken by every hand-over between the lanes and this thread: the system's own, which wait
    // without the Wine server.
    win::Mutex mutex_;
    win::ConditionVariable changed_;
    std::deque<Queued> queued_;       // under mutex_
    std::vector<Ended> ended_;        // under mutex_: jobs whose done has not run yet
    bool failed_ = false;             // under mutex_: a job ended with an error
    bool quit_ = false;               // under mutex_
    bool keep_links_ = true;          // under mutex_: the session keeps the lanes' links at quit_
    std::exception_ptr first_error_;  // this thread's only
    std::wstring failed_at_;          // this thread's only: what the job of first_error_ was at
    bool logins_asked_ = false;       // this thread's only: log_in_now ran
    bool waiting_shown_ = false;      // this thread's only: the wait event was told it waits
    std::atomic<bool> cancelled_{false};
    std::chrono::steady_clock::time_point last_cancel_;  // this thread's only
};

}  // namespace ledg::maintenance
