// The /log=<path> parameter: where a run's update log goes instead of the user's profile.
#pragma once

#include <string>
#include <vector>

namespace ledg::app {

struct LogChoice {
    std::wstring path;     // the log of the run
    std::wstring refusal;  // why the /log= path was not taken (a line for the default log)
};

// The log of a run with these parameters: the path of a /log= parameter (any letter case,
// anywhere after the program's name; the last one counts) when it is a full path of a plain disk
// file of its own that can be written (its folder is made), else default_path. An empty,
// relative or too long path, a folder, a link, a device (NUL, COM1, ...), a name of the
// program's own files (ledgprg.exe, javit.~upd, sys.ini, ...), a file in the "temp" folder of a
// program folder (the update empties it), or one that cannot be written is refused with a
// reason.
LogChoice choose_log(const std::vector<std::wstring>& params, const std::wstring& default_path);

}  // namespace ledg::app
