// The update log of administrators: javit.log in the user's local application data folder
// (Ledgora), one UTF-8 line per event with the local time and the process, appended by every
// run; a file the program makes begins with the UTF-8 byte-order mark. It keeps about the last
// megabyte: a longer log becomes javit.old.log when a run starts, when it is the program's own
// log (it begins with a line of the log's own form). The log is a plain file of its own, opened
// only through the own-file rule (platform/win/own_files.h): a link or a device there is never
// written. A log that cannot be written is left out; it never stops or changes the update.
#pragma once

#include <string>

#include "platform/win/own_files.h"

namespace ledg::app {

class UpdateLog {
  public:
    // The log at path (created with its folder when missing); an empty path logs nothing. What
    // the start found of the log (a rotation refused, a wait for it) is its first line.
    explicit UpdateLog(std::wstring path);
    // %LOCALAPPDATA%\Ledgora\javit.log; empty when the folder is not known.
    static std::wstring default_path();

    // Appends "<date> <time> [<process>] <event>"; line breaks of the event become " | ".
    void write(const std::wstring& event) const noexcept;

    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
    // The log's folder, its final path looked up once (every line is opened as an own file).
    win::OwnRoot folder_;
};

// Whether the file at path is the program's log: it begins (after a byte-order mark) with a line
// of the log's form, "<yyyy.mm.dd> <hh:mm:ss> [<process>] ". A file not there is none.
bool is_program_log(const std::wstring& path);

}  // namespace ledg::app
