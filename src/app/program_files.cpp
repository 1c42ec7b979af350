/*
 * Tries the folder's lock, then hands the kProgramFiles target names to recover_folder.
 */
#include "app/program_files.h"

#include <vector>

#include "app/folder_lock.h"

namespace ledg::app {

std::optional<Recovery> recover_interrupted_update(const std::wstring& folder, SwapEvents* events) {
    const FolderLock lock(folder);
    // Only a busy lock stops the repair; a folder that refuses the lock file goes on.
    if (lock.busy()) return std::nullopt;
    std::vector<std::wstring> names;
    for (const auto& f : kProgramFiles) names.emplace_back(f.target);
    return recover_folder(folder, names, events);
}

}  // namespace ledg::app
