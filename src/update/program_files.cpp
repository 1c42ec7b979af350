/*
 * Lists the program file names and repairs a cut-off replacement of them under the folder's lock.
 */
#include "update/program_files.h"

#include <vector>

#include "update/folder_lock.h"

namespace ledg::update {

std::vector<std::wstring> program_file_names() {
    std::vector<std::wstring> names;
    for (const auto& f : kProgramFiles) names.emplace_back(f.target);
    return names;
}

std::optional<Recovery> recover_interrupted_update(const std::wstring& folder, SwapEvents* events) {
    // Held until recover_folder returns, so another run finds the folder busy meanwhile.
    const FolderLock lock(folder);
    if (lock.busy()) return std::nullopt;
    return recover_folder(folder, program_file_names(), events);
}

}  // namespace ledg::update
