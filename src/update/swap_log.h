// What the update tells of its file work: the log's lines of a replacement of the program files
// and of the repair of one that was cut off (every file written, moved and removed), and each
// wait for a file that another program holds: noted for the operator while it lasts, a line of
// the log when it takes longer than half a second, with the side copies and temporary files that
// a hold kept for now.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>

#include "update/engine.h"
#include "update/file_staging.h"
#include "update/file_swap.h"

namespace ledg::update {

// "írva: <path> (<size> bájt, SHA-256 <hex>)"
std::wstring written_event(const std::wstring& path, const FileFacts& facts);

class SwapLog : public SwapEvents {
  public:
    // prefix starts every line (the recovery's lines say that they are the recovery's); budget
    // is the longest wait for one file, over all its waits; once the waits have taken ceiling
    // together, leftovers are no longer waited for.
    SwapLog(Progress& progress, std::wstring prefix,
            std::chrono::milliseconds budget = win::kHoldBudget,
            std::chrono::milliseconds ceiling = win::kHoldCeiling)
        : progress_(progress), prefix_(std::move(prefix)), budget_(budget), ceiling_(ceiling) {}

    void moved(const std::wstring& from, const std::wstring& to) override;
    void removed(const std::wstring& path) override;
    void refused(const std::wstring& journal, const std::wstring& reason) override;
    void record_refused(const std::wstring& record, const std::wstring& reason) override;
    void replaced(const std::wstring& path, std::uint64_t size,
                  const Sha256Digest& sha256) override;
    void kept(const std::wstring& folder) override;
    void not_kept(const std::wstring& folder, const std::wstring& reason) override;
    void in_the_way(const std::wstring& path, const std::wstring& what) override;
    void link_removed(const std::wstring& path, const std::wstring& leads_to) override;

    std::chrono::milliseconds hold_budget() const override { return budget_; }
    // What is left of the file's budget; for a leftover, no more than what is left of the
    // ceiling.
    std::chrono::milliseconds budget_for(const std::wstring& path,
                                         win::HoldNeed need) const override;
    void holding(const std::wstring& path) override;
    void hold_ended(const std::wstring& path, std::chrono::milliseconds waited,
                    bool released) override;
    void left(const std::wstring& path) override;

    // No file is waited for from now on (a folder that refuses every file).
    void wait_for_nothing() { budget_ = std::chrono::milliseconds(0); }
    // Whether a side copy or temporary file was left behind by a hold.
    bool leftovers() const { return leftovers_; }

  private:
    void write(const std::wstring& event) const;
    void note(const std::wstring& text);

    Progress& progress_;
    std::wstring prefix_;
    std::chrono::milliseconds budget_, ceiling_;
    std::map<std::wstring, std::chrono::milliseconds> waited_;  // per file
    std::chrono::milliseconds waited_in_all_{0};
    std::wstring noted_;
    std::set<std::wstring> left_;        // told once each
    std::set<std::wstring> in_the_way_;  // told once each
    bool leftovers_ = false;
};

}  // namespace ledg::update
