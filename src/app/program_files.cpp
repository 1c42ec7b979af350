#include "app/program_files.h"

#include <vector>

#include "app/file_swap.h"

namespace ledg::app {

void recover_interrupted_update(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const auto& f : kProgramFiles) names.emplace_back(f.target);
    recover_folder(folder, names);
}

}  // namespace ledg::app
