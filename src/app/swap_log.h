// The update log's lines for the file work of a replacement of the program files and of the
// repair of one that was cut off: every file written, moved and removed.
#pragma once

#include <string>

#include "app/file_staging.h"
#include "app/file_swap.h"
#include "app/update_log.h"

namespace ledg::app {

// "írva: <path> (<size> bájt, SHA-256 <hex>)"
std::wstring written_event(const std::wstring& path, const FileFacts& facts);

class SwapLog : public SwapEvents {
  public:
    // prefix starts every line (the recovery's lines say that they are the recovery's).
    SwapLog(const UpdateLog* log, std::wstring prefix) : log_(log), prefix_(std::move(prefix)) {}

    void moved(const std::wstring& from, const std::wstring& to) override;
    void removed(const std::wstring& path) override;
    void refused(const std::wstring& journal, const std::wstring& reason) override;
    void replaced(const std::wstring& path, std::uint64_t size,
                  const Sha256Digest& sha256) override;

  protected:
    void write(const std::wstring& event) const;

  private:
    const UpdateLog* log_;
    std::wstring prefix_;
};

}  // namespace ledg::app
