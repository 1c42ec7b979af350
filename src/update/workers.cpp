/*
 * Runs each job on its own thread and carries its exception over to wait().
 */
#include "update/workers.h"

namespace ledg::update {

std::size_t Workers::start(std::function<void()> job) {
    auto& j = *jobs_.emplace_back(std::make_unique<Job>());
    j.thread = std::thread([&j, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            j.error = std::current_exception();
        }
    });
    return jobs_.size() - 1;
}

void Workers::wait(std::size_t i) {
    Job& j = *jobs_.at(i);
    if (j.thread.joinable()) j.thread.join();
    // The exchange empties the slot, so a second wait for the same job returns normally.
    if (j.error) std::rethrow_exception(std::exchange(j.error, nullptr));
}

void Workers::stop() {
    // Set before the first join, so all jobs can wind down together.
    stopping_ = true;
    for (auto& j : jobs_)
        if (j->thread.joinable()) j->thread.join();
}

}  // namespace ledg::update
