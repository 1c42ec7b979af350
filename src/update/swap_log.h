// The update log's lines for the file work of a replacement of the program files and of the
// repair of one that was cut off: every file written, moved and removed.
#pragma once

#include <string>

#include "update/engine.h"
#include "update/file_staging.h"
#include "update/file_swap.h"

namespace ledg::update {

// "írva: <path> (<size> bájt, SHA-256 <hex>)"
std::wstring written_event(const std::wstring& path, const FileFacts& facts);

class SwapLog : public SwapEvents {
  public:
    // prefix starts every line (the recovery's lines say that they are the recovery's).
    SwapLog(Progress& progress, std::wstring prefix)
        : progress_(progress), prefix_(std::move(prefix)) {}

    void moved(const std::wstring& from, const std::wstring& to) override;
    void removed(const std::wstring& path) override;
    void refused(const std::wstring& journal, const std::wstring& reason) override;
    void replaced(const std::wstring& path, std::uint64_t size,
                  const Sha256Digest& sha256) override;

  private:
    void write(const std::wstring& event) const;
    Progress& progress_;
    std::wstring prefix_;
};

}  // namespace ledg::update
