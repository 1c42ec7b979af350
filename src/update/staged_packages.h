// The TB packages written beside their targets on a thread of their own while the program files
// are replaced, each under its temporary name, flushed and read back as save_resource does it, so
// that putting one in place in its step is a rename. A package that could not be staged there
// (its folder or resource missing, a file held: that thread waits for nothing and tells nobody)
// is written in its step as save_resource writes it, so that its waits, its messages and its
// error are the caller's as they always were.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "platform/win/file_holds.h"
#include "update/file_staging.h"
#include "update/workers.h"

namespace ledg::update {

struct Package {
    std::wstring resource;  // the RCDATA resource that carries it
    std::wstring target;    // the file it is written to (a full path)
};

class StagedPackages {
  public:
    // Starts staging the packages, in their order.
    explicit StagedPackages(std::vector<Package> packages);
    // Waits for the staging; a staged copy that was not put in place goes.
    ~StagedPackages();
    StagedPackages(const StagedPackages&) = delete;
    StagedPackages& operator=(const StagedPackages&) = delete;

    std::size_t size() const { return packages_.size(); }
    const std::wstring& target(std::size_t i) const { return packages_.at(i).package.target; }
    // Package i in place, as save_resource(resource, target, events) leaves it, and what it
    // returns and raises.
    FileFacts put_in_place(std::size_t i, win::HoldEvents* events);

  private:
    struct Staged {
        Package package;
        std::optional<FileFacts> facts;  // staged whole and checked
        bool placed = false;
    };
    void stage(Staged& p);

    std::vector<Staged> packages_;
    Workers workers_;  // last: its job uses the packages
    std::size_t job_ = 0;
};

}  // namespace ledg::update
