#include "maintenance/request_lanes.h"

#include <chrono>
#include <utility>

#include "platform/edb/edb_error.h"
#include "platform/edb/server_watch.h"

namespace ledg::maintenance {

namespace {

// How often a cancel is asked again while cancelled jobs have not ended.
constexpr std::chrono::milliseconds kCancelAgain{200};

// A request on a lane whose link was dropped in the middle of its job: as over a broken link.
edb::EEDBError dropped(std::size_t lane) {
    return edb::EEDBError({{L"08003", 0, L"The link was closed: its transaction was not ended"}},
                          L"lane " + std::to_wstring(lane + 1));
}

}  // namespace

bool link_lost(const std::exception& error) {
    const auto* e = dynamic_cast<const edb::EEDBError*>(&error);
    return e && edb::link_lost(*e);
}

std::vector<edb::odbc::ResultSet> LaneLink::request(const std::wstring& sql,
                                                    edb::RequestKind kind) {
    // Cancelled work sends nothing more: the job ends at its next request, with the error of a
    // cancelled one (SQLSTATE 57014, which every step passes on as a lost link).
    if (lanes_.cancelled_)
        throw edb::EEDBError({{L"57014", 0, L"The request was not sent: the work was cancelled"}},
                             L"lane " + std::to_wstring(lane_ + 1));
    // The lane's own link: nobody else touches it while the job runs.
    RequestLanes::Lane& lane = lanes_.lanes_[lane_];
    if (!lane.conn) throw dropped(lane_);
    edb::odbc::Deadline deadline{lanes_.seconds_for(kind), [&lanes = lanes_, index = lane_] {
                                     return lanes.ask_wait_once_more(index);
                                 }};
    deadline.answered_soon = kind != edb::RequestKind::Long;
    // A build or a check may run for minutes: a server that stops answering meanwhile is found
    // by the lane's own watch, as the session finds it for its own requests.
    std::unique_ptr<edb::ServerWatch> watch;
    if (kind == edb::RequestKind::Long && lanes_.make_watch_)
        watch = lanes_.make_watch_(lane.watch_link);
    if (watch) watch->watch(deadline);
    return lane.conn->request(sql, deadline);
}

edb::odbc::Connection& LaneLink::connection() {
    edb::odbc::Connection* conn = find_connection();
    if (!conn) throw dropped(lane_);
    return *conn;
}

edb::odbc::Connection* LaneLink::find_connection() { return lanes_.lanes_[lane_].conn.get(); }

void LaneLink::drop_connection() noexcept {
    std::unique_ptr<edb::odbc::Connection> dropped;
    {
        // The window's thread may be cancelling the lane's request right now.
        std::lock_guard lock(lanes_.mutex_);
        dropped = std::move(lanes_.lanes_[lane_].conn);
    }
    // Closed outside the lock; the lane connects anew for its next job.
}

bool LaneLink::usable() const {
    const auto& conn = lanes_.lanes_[lane_].conn;
    return conn && conn->usable();
}

void LaneLink::working_on(const std::wstring& what) {
    std::lock_guard lock(lanes_.mutex_);
    lanes_.lanes_[lane_].at = what;
}

RequestLanes::RequestLanes(const edb::Database& database, std::size_t lanes)
    : session_(database.session()),
      database_(database.DatabaseName()),
      ordinary_seconds_(session_.RemoteTimeout()),
      lanes_(lanes) {
    for (std::size_t i = 0; i < lanes_.size(); ++i)
        lanes_[i].thread = std::thread([this, i] { work(i); });
}

RequestLanes::~RequestLanes() {
    bool waited = waiting_shown_;
    {
        std::lock_guard lock(mutex_);
        for (const auto& lane : lanes_) waited = waited || lane.running;
        // Nobody waits for the work any more: what runs is cancelled, not waited out.
        cancelled_ = true;
        queued_.clear();
        quit_ = true;
        keep_links_ = session_.Connected();
        // A lane waiting for the time-out answer gives its request up.
        for (auto& lane : lanes_) lane.answered = true;
    }
    changed_.notify_all();
    for (;;) {
        cancel_running();
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, kCancelAgain, [this] { return all_ended(); })) break;
    }
    for (auto& lane : lanes_) lane.thread.join();
    for (auto& lane : lanes_) {
        // The link of a job cut off was dropped when the job ended (it may have been in the
        // middle of a transaction; the server rolls back).
        if (!lane.conn || !lane.conn->usable()) continue;
        try {
            session_.give_back_reader(database_, std::move(lane.conn));
        } catch (const std::exception&) {
            // Keeping it for later failed (no memory): the connection closes with the lane.
        }
    }
    if (waited && session_.OnWait) session_.OnWait(session_, false);
}

bool RequestLanes::all_ended() const {
    for (const auto& lane : lanes_)
        if (lane.running) return false;
    return true;
}

std::size_t RequestLanes::queued_jobs() {
    std::lock_guard lock(mutex_);
    return queued_.size();
}

void RequestLanes::cancel_running() {
    {
        std::lock_guard lock(mutex_);
        for (auto& lane : lanes_)
            if (lane.running && lane.conn) lane.conn->cancel();
    }
    last_cancel_ = std::chrono::steady_clock::now();
}

void RequestLanes::cancel() {
    if (cancelled_) return;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        queued_.clear();
    }
    cancel_running();
    // The walk's own request, if this thread is waiting for one (see Session::SetWaitsLive).
    if (edb::odbc::Connection* walk = session_.find_connection(database_)) walk->cancel();
}

unsigned RequestLanes::seconds_for(edb::RequestKind kind) const {
    return kind == edb::RequestKind::Long ? edb::Session::kLongRequestSeconds : ordinary_seconds_;
}

void RequestLanes::log_in_now() {
    logins_asked_ = true;
    try {
        make_watch_ = session_.watch_maker();
    } catch (const edb::EDatabaseError&) {
        // A server that cannot even be asked for (its name): the first job meets the error, on
        // this thread.
        return;
    }
    for (auto& lane : lanes_) {
        {
            std::lock_guard lock(mutex_);
            if (lane.conn || lane.logging_in || lane.running) continue;
        }
        std::unique_ptr<edb::odbc::Connection> kept = session_.idle_reader(database_);
        if (!kept && !login_) {
            try {
                login_ = session_.reader_login(database_);
            } catch (const edb::EDatabaseError&) {
                return;  // as above: a database name that cannot be asked for
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (kept)
                lane.conn = std::move(kept);
            else
                lane.logging_in = true;
        }
        changed_.notify_all();
    }
}

void RequestLanes::work(std::size_t index) {
    Lane& lane = lanes_[index];
    LaneLink link(*this, index);
    std::unique_lock lock(mutex_);
    const auto may_start = [&] { return lane.conn && !queued_.empty() && !failed_ && !cancelled_; };
    // The lanes' logins go one after another: made at once through the driver here, two took
    // 14 ms each where one after the other took 5 and 4 ms, and the first lane's is awaited.
    const auto my_turn = [&] {
        for (std::size_t i = 0; i < index; ++i)
            if (lanes_[i].logging_in) return false;
        return true;
    };
    for (;;) {
        changed_.wait(lock, [&] { return quit_ || (lane.logging_in && my_turn()) || may_start(); });
        if (quit_) {
            // A link the session does not keep is closed here, beside the other lanes'.
            if (keep_links_) return;
            std::unique_ptr<edb::odbc::Connection> conn = std::move(lane.conn);
            std::unique_ptr<edb::odbc::Connection> watch = std::move(lane.watch_link);
            lock.unlock();
            return;
        }
        if (lane.logging_in) {
            lock.unlock();
            std::unique_ptr<edb::odbc::Connection> conn;
            try {
                conn = login_();
            } catch (...) {
                // The window's thread logs in again when a job needs the lane: its login event
                // is asked there, and the error raised there.
            }
            lock.lock();
            if (!lane.conn) lane.conn = std::move(conn);
            lane.logging_in = false;
            changed_.notify_all();
            continue;
        }
        Queued next = std::move(queued_.front());
        queued_.pop_front();
        lane.running = true;
        lane.at.clear();
        lock.unlock();
        std::exception_ptr error;
        try {
            next.job(link);
        } catch (...) {
            error = std::current_exception();
        }
        next.job = nullptr;
        lock.lock();
        lane.running = false;
        if (error) failed_ = true;
        // A link that broke is not used again: the lane connects anew for its next job. Nor is
        // the link of a cancelled job, which may have stopped in the middle of a transaction.
        if (lane.conn && (!lane.conn->usable() || cancelled_)) lane.conn.reset();
        ended_.push_back({std::move(next.done), error, error ? lane.at : std::wstring()});
        changed_.notify_all();
    }
}

bool RequestLanes::ask_wait_once_more(std::size_t index) {
    Lane& lane = lanes_[index];
    std::unique_lock lock(mutex_);
    if (quit_ || cancelled_) return false;
    lane.asking = true;
    lane.answered = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return lane.answered; });
    lane.asking = false;
    return lane.wait_more && !quit_ && !cancelled_;
}

bool RequestLanes::pump(std::chrono::milliseconds wait) {
    std::vector<Ended> ended;
    std::vector<std::size_t> asking;
    {
        std::unique_lock lock(mutex_);
        const auto ready = [&] {
            if (!ended_.empty()) return true;
            for (const auto& lane : lanes_)
                if (lane.asking && !lane.answered) return true;
            return false;
        };
        if (wait.count() > 0) changed_.wait_for(lock, wait, ready);
        ended.swap(ended_);
        for (std::size_t i = 0; i < lanes_.size(); ++i)
            if (lanes_[i].asking && !lanes_[i].answered) asking.push_back(i);
    }
    for (const Ended& end : ended)
        if (end.error && !first_error_) {
            first_error_ = end.error;
            failed_at_ = end.at;
        }
    for (std::size_t i : asking) {
        // The session's own answer, as for a request of this thread.
        bool stay = false;
        if (session_.OnRemoteTimeout) session_.OnRemoteTimeout(session_, stay);
        {
            std::lock_guard lock(mutex_);
            lanes_[i].wait_more = stay;
            lanes_[i].answered = true;
        }
        changed_.notify_all();
    }
    // What a job found is kept also when another job's error ends the work.
    for (const Ended& end : ended)
        if (end.done) end.done();
    dispatch();
    std::lock_guard lock(mutex_);
    if (first_error_ || cancelled_) queued_.clear();
    bool running = !queued_.empty() || !ended_.empty();
    for (const auto& lane : lanes_) running = running || lane.running;
    return running;
}

void RequestLanes::dispatch() {
    for (auto& lane : lanes_) {
        {
            std::lock_guard lock(mutex_);
            if (queued_.empty() || failed_ || first_error_ || cancelled_) return;
            if (lane.conn || lane.logging_in || lane.running) continue;
        }
        // A lane without a link (its login failed, or its link broke) gets one here; it then
        // takes the next job itself.
        std::unique_ptr<edb::odbc::Connection> conn;
        try {
            conn = session_.take_reader(database_);
        } catch (...) {
            first_error_ = std::current_exception();
            std::lock_guard lock(mutex_);
            queued_.clear();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            lane.conn = std::move(conn);
        }
        changed_.notify_all();
    }
}

void RequestLanes::show_waiting() {
    waiting_shown_ = true;
    if (session_.OnWait) session_.OnWait(session_, true);
}

void RequestLanes::drain() {
    while (pump(std::chrono::milliseconds(20))) {
        // The windows stay live: cancel may be called from here.
        show_waiting();
        if (cancelled_ && std::chrono::steady_clock::now() - last_cancel_ >= kCancelAgain)
            cancel_running();
    }
    if (waiting_shown_ && session_.OnWait) session_.OnWait(session_, false);
    waiting_shown_ = false;
    if (cancelled_) throw Cancelled();
    if (first_error_) std::rethrow_exception(first_error_);
}

void RequestLanes::submit(Job job, Done done) {
    if (cancelled_) throw Cancelled();
    if (first_error_) drain();
    // The first work: the lanes log in on their own threads while this one goes on.
    if (!logins_asked_) log_in_now();
    {
        std::lock_guard lock(mutex_);
        queued_.push_back({std::move(job), std::move(done)});
    }
    changed_.notify_all();
    pump(std::chrono::milliseconds(0));
}

void RequestLanes::queue(Job job, Done done) {
    if (cancelled_) return;  // a done that adds work after the cancel: nothing starts
    {
        std::lock_guard lock(mutex_);
        queued_.push_back({std::move(job), std::move(done)});
    }
    changed_.notify_all();
}

void RequestLanes::poll() {
    pump(std::chrono::milliseconds(0));
    if (cancelled_) throw Cancelled();
}

void RequestLanes::wait_for_room(std::size_t queued) {
    while (queued_jobs() > queued && !first_error_ && !cancelled_ &&
           pump(std::chrono::milliseconds(20))) {
        // The windows stay live: cancel may be called from here. The hourglass stays when the
        // wait ends: the caller hands out more work at once, and wait_all ends the wait.
        show_waiting();
    }
    if (cancelled_) throw Cancelled();
}

void RequestLanes::wait_all() { drain(); }

}  // namespace ledg::maintenance
