// The update as one call: the program files replaced in the network or the local program
// folder, obsolete files removed, the TB packages written, the temporary folder emptied. Every
// decision is made here; what the operator sees (the checklist, the messages) and the log are
// told through Progress, so the update runs the same behind a window or without one.
#pragma once

#include <chrono>
#include <string>

#include "install/locator.h"
#include "install/settings.h"
#include "platform/win/file_holds.h"
#include "update/file_swap.h"

namespace ledg::update {

// What the update tells whoever runs it.
class Progress {
  public:
    virtual ~Progress() = default;
    // The next step begins (the checklist's next line).
    virtual void advance() = 0;
    // The update stopped before anything was touched: the step marks go.
    virtual void clear_steps() = 0;
    // A message for the operator, answered before the update goes on.
    virtual void tell(const std::wstring& text) = 0;
    // An event for the update log.
    virtual void log(const std::wstring& event) = 0;
    // The update waits for a file that another program holds: a short note for the operator
    // while it lasts (empty when the wait is over). Called between the tries of the wait, so
    // a window can also look at its queue here.
    virtual void waiting(const std::wstring& /*note*/) {}
    // How the update ended, in a few words for the log's last line: the cause of a stop that
    // replaced nothing, the package that could not be written, the network folder not reached,
    // that the files were already this version's; empty when it simply completed. Told once,
    // as run_update returns.
    virtual void ended(const std::wstring& /*why*/) {}
};

enum class Outcome {
    WrongYear,   // the program folder does not name the year: nothing was done
    Busy,        // another run is updating the folder: nothing was done
    Blocked,     // a program file cannot be replaced (read-only, the program running or held
                 // open, no right to write it): nothing done
    Held,        // another program held a file for longer than the update waits: the old
                 // program files are in place
    Completed,   // every step done
    NoPackages,  // done, but a TB package could not be written
    LocalOnly,   // done in the program folder, but the network folder of indit.ini was not
                 // reached (missing, or its year folder could not be made)
};

// True for the outcomes of an update that replaced the program files.
constexpr bool completed(Outcome outcome) {
    return outcome == Outcome::Completed || outcome == Outcome::NoPackages ||
           outcome == Outcome::LocalOnly;
}

// The update writes the network year folder of indit.ini when that folder is there, else the
// program folder.
bool writes_network_folder(const install::InstallationSettings& installation);
std::wstring update_folder(const install::InstallationSettings& installation);
// The folder that an update started now would write: before every update the locator makes the
// network year folder when the share of indit.ini is there (install::create_network_year_folder),
// so the share decides, not the year folder.
std::wstring next_update_folder(const install::Location& location);

// Runs the update of the installation. silent leaves out the success message. A file that
// another program holds is waited for at most hold_budget in all; once the waits of the run have
// taken hold_ceiling together, a leftover (a temporary or obsolete file, a side copy of the
// finished replacement) still held is left for a later run with a line of the log, unwaited for.
// A program file that cannot be written raises the create error of the file (win::Win32Error),
// after every old file was put back.
Outcome run_update(const install::InstallationSettings& installation, bool silent,
                   Progress& progress, std::chrono::milliseconds hold_budget = win::kHoldBudget,
                   std::chrono::milliseconds hold_ceiling = win::kHoldCeiling);

// The longest names the update of year appends to the folders of an installation, for the path
// limit checked when it is located (install::check_path_limits).
install::AppendedNames appended_names(const std::wstring& year);

// Finishes or undoes an update of the program folder and of the network year folder that a
// kill or a power loss cut off, before anything else uses the folders; the result goes to the
// log.
void recover_at_start(const install::InstallationSettings& installation, Progress& progress);

// Makes sure folder + "temp" exists and deletes the files directly in it; each deletion is
// logged. A file that another program holds is waited for within the budget of events.
// A link or a device in the place of "temp" is told to events and left as it is; a link in it is
// removed as a link.
void empty_temp_folder(const std::wstring& folder, Progress& progress,
                       SwapEvents* events = nullptr);

}  // namespace ledg::update
