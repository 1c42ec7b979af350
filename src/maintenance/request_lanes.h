// Lanes: a few connections of the session to one database, each with a thread of its own, so
// that long requests (index builds, index checks) run at once on the server's cores while this
// thread hands out the work and keeps the windows live.
//
// The session is touched only on the thread that made the lanes: a lane's connection is taken
// from the session there (when its first job starts, or after its link broke) and given back
// there, and the session's remote time-out event is asked there on behalf of a lane whose
// request ran past its time. A job sees only its lane's link.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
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

#include "platform/edb/odbc.h"
#include "platform/edb/session.h"

namespace ledg::maintenance {

class RequestLanes;

// What a job may do with its lane's connection: send requests, on the lane's thread. Requests
// have the session's time limits: the remote time-out for ordinary ones, the long limit for
// builds and checks; the session's time-out event decides whether the request waits once more.
class LaneLink {
  public:
    std::vector<edb::odbc::ResultSet> request(const std::wstring& sql, edb::RequestKind kind);
    // False once a request found the link broken or ran past its time.
    bool usable() const;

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

    // Nothing is connected yet. The session is looked up by its name now; it must outlive the
    // lanes.
    RequestLanes(const std::wstring& session_name, const std::wstring& database,
                 std::size_t lanes = kLanes);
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

    // Queues the job: it starts, in the order given, on the first lane free; done runs on this
    // thread (in a later call of submit, poll or wait_all) once the job has ended, also after
    // an error, so that what the job found before it is kept. After a job's error no queued
    // job starts: the error is raised here or by wait_all once the other running jobs have
    // ended.
    void submit(Job job, Done done = {});
    // Queues the job behind the others without handing out work: for a done that adds work,
    // which is handed out once the dones of the round have run.
    void queue(Job job, Done done = {});
    // Hands queued jobs to lanes that became free and runs the done of ended ones; no wait.
    void poll();
    // Waits (windows live) until every job has ended; raises the first error of a job.
    void wait_all();
    // A job ended with an error (raised by submit and wait_all from then on).
    bool failed() const { return first_error_ != nullptr; }
    // Stops the work: queued jobs are dropped, the requests that run now are cancelled on the
    // server, and a job's further requests fail at once with the cancel error. The lanes' links
    // are not used again. wait_all still waits (windows live) until the running jobs have
    // ended, then raises Cancelled, as submit and poll do from now on.
    void cancel();
    bool cancelled() const { return cancelled_; }

  private:
    friend class LaneLink;
    struct Lane {
        std::unique_ptr<edb::odbc::Connection> conn;
        std::unique_ptr<edb::odbc::Connection> watch_link;  // the server watch's, made when needed
        Job job;                   // under mutex_: set while the lane has work
        Done done;                 // this thread's only
        bool busy = false;         // this thread's only: a job was handed over and not collected
        bool finished = false;     // under mutex_: the job has ended
        std::exception_ptr error;  // under mutex_
        bool asking = false;       // under mutex_: the lane waits for the time-out answer
        bool answered = false;     // under mutex_
        bool wait_more = false;    // under mutex_
        std::thread thread;
    };

    void work(std::size_t lane);
    // Asked on a lane's thread when a request ran past its time: whether to wait once more.
    bool ask_wait_once_more(std::size_t lane);
    // One round on this thread: waits at most wait for a lane, collects ended jobs, answers
    // time-out questions and hands queued jobs to free lanes. False when no job is running
    // or queued.
    bool pump(std::chrono::milliseconds wait);
    void dispatch();
    // Waits until no job runs, then raises Cancelled or the first error of a job.
    void drain();
    // Asks the server to cancel the requests of the busy lanes. A cancel that reaches a lane
    // before its request is on the way does nothing, so it is asked again while jobs run.
    void cancel_running();
    bool all_ended() const;  // under mutex_
    unsigned seconds_for(edb::RequestKind kind) const;

    edb::Session& session_;
    std::wstring database_;
    unsigned ordinary_seconds_;
    std::vector<Lane> lanes_;
    std::deque<std::pair<Job, Done>> queued_;  // this thread's only
    std::mutex mutex_;
    std::condition_variable changed_;
    bool quit_ = false;               // under mutex_
    std::exception_ptr first_error_;  // this thread's only
    std::atomic<bool> cancelled_{false};
    std::chrono::steady_clock::time_point last_cancel_;  // this thread's only
};

}  // namespace ledg::maintenance
