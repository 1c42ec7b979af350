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
// anywhere after the program's name; the last one counts) when it is a full path of a file
// that can be written (its folder is made), else default_path. An empty, relative or too long
// path, a folder, or one that cannot be written is refused with a reason.
LogChoice choose_log(const std::vector<std::wstring>& params, const std::wstring& default_path);

}  // namespace ledg::app
