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
    if (j.error) std::rethrow_exception(std::exchange(j.error, nullptr));
}

void Workers::wait_all() {
    std::exception_ptr first;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        try {
            wait(i);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void Workers::stop() {
    stopping_ = true;
    for (auto& j : jobs_)
        if (j->thread.joinable()) j->thread.join();
}

}  // namespace ledg::update
