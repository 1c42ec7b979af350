// The update log of administrators: javit.log in the user's local application data folder
// (Ledgora), one UTF-8 line per event with the local time and the process, appended by every
// run. It keeps about the last megabyte: a longer log becomes javit.old.log when a run starts.
// A log that cannot be written is left out; it never stops or changes the update.
#pragma once

#include <string>

namespace ledg::app {

class UpdateLog {
  public:
    // The log at path (created with its folder when missing); an empty path logs nothing.
    explicit UpdateLog(std::wstring path);
    // %LOCALAPPDATA%\Ledgora\javit.log; empty when the folder is not known.
    static std::wstring default_path();

    // Appends "<date> <time> [<process>] <event>"; line breaks of the event become " | ".
    void write(const std::wstring& event) const noexcept;

    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
};

}  // namespace ledg::app
