#include "platform/edb/server_watch.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace ledg::edb {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ServerWatch::ServerWatch(std::unique_ptr<odbc::Connection>& link, Connect connect,
                         unsigned interval, unsigned silence)
    : link_(link),
      connect_(std::move(connect)),
      interval_(std::max(interval, 1u)),
      silence_(std::max(silence, 1u)),
      // The request has just been sent: the server took it.
      last_answer_(Clock::now()) {}

void ServerWatch::watch(odbc::Deadline& deadline) {
    deadline.check_seconds = interval_;
    deadline.server_silent = [this] { return check(); };
}

std::wstring ServerWatch::check() {
    // The question may wait only as long as the silence limit leaves.
    const auto left = [this] {
        const auto rest =
            std::chrono::ceil<std::chrono::seconds>(silence_ - (Clock::now() - last_answer_));
        return static_cast<unsigned>(std::max<long long>(rest.count(), 1));
    };
    try {
        if (!link_ || !link_->usable()) {
            link_.reset();
            link_ = connect_(left());
        }
        link_->run(L"SELECT 1", {left(), {}});
        last_answer_ = Clock::now();
    } catch (const EEDBError& e) {
        if (link_ && !link_->usable()) link_.reset();
        // The server answered, if only with an error: it has not stopped.
        if (!link_lost(e)) last_answer_ = Clock::now();
    } catch (const std::exception&) {
        // The watch cannot ask (the program's login event refused, no memory): the request
        // waits as it would without a watch, for its own time limit.
        link_.reset();
        last_answer_ = Clock::now();
    }
    if (Clock::now() - last_answer_ < silence_) return {};
    return L"The server has not answered for " + std::to_wstring(silence_.count()) +
           L" seconds while a long request was running";
}

}  // namespace ledg::edb
