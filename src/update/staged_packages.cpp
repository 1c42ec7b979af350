/*
 * Stages packages in a worker job and moves each into place when its turn comes. The constructor
 * starts the job, which fills facts for each package it could stage; put_in_place waits for it,
 * then uses the staged copy or falls back to save_resource. The destructor removes staged copies
 * that were never asked for.
 */
#include "update/staged_packages.h"

#include <chrono>

#include "update/folder_names.h"
#include "update/payload.h"

namespace ledg::update {

namespace {

Staging staging_of(const Package& p, std::span<const std::byte> data) {
    return {p.target, p.target + kStagedSuffix, data, recorded_sha256(p.resource)};
}

}  // namespace

StagedPackages::StagedPackages(std::vector<Package> packages) {
    // The list must be complete before the job starts, since the job walks it without a lock.
    for (auto& p : packages) packages_.push_back({std::move(p), std::nullopt, false});
    job_ = workers_.start([this] {
        for (auto& p : packages_)
            if (!workers_.stopping()) stage(p);
    });
}

StagedPackages::~StagedPackages() {
    // Comes first: until the job has ended, it may still be setting the facts read below.
    workers_.stop();
    win::SilentHoldWait no_wait(std::chrono::milliseconds(0));
    for (const auto& p : packages_)
        if (p.facts && !p.placed) remove_file(p.package.target + kStagedSuffix, &no_wait);
}

// Whatever stops it here is met again, and told, when the package is written in its step.
void StagedPackages::stage(Staged& p) {
    try {
        const auto data = resource_data(p.package.resource);
        win::SilentHoldWait no_wait(std::chrono::milliseconds(0));
        const Staging staging = staging_of(p.package, data);
        const Sha256Digest digest = stage_files(std::span(&staging, 1), {}, &no_wait).front();
        p.facts = FileFacts{data.size(), digest};
    } catch (...) {
        p.facts.reset();
    }
}

FileFacts StagedPackages::put_in_place(std::size_t i, win::HoldEvents* events) {
    workers_.wait(job_);
    Staged& p = packages_.at(i);
    if (!p.facts) return save_resource(p.package.resource, p.package.target, events);
    p.placed = true;  // from here on its staged copy is put in place or removed here
    const Staging staging = staging_of(p.package, resource_data(p.package.resource));
    try {
        check_replaceable(p.package.target, events);
    } catch (...) {
        // With placed already set, the destructor will skip this copy, so it has to go here.
        remove_file(staging.staged, events);
        throw;
    }
    move_into_place(staging, events);
    return *p.facts;
}

}  // namespace ledg::update
