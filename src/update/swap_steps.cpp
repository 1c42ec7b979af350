#include "update/swap_steps.h"

#include "platform/win/file_holds.h"
#include "platform/win/files.h"

namespace ledg::update {

DWORD move_file(const std::wstring& from, const std::wstring& to, bool replace,
                const std::wstring& named, SwapEvents* events, win::HoldNeed need) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return win::retry_while_held(
        [&] { return win::result_of(::MoveFileExW(from.c_str(), to.c_str(), flags)); }, named,
        events, need);
}

bool SwapSteps::move(const std::wstring& from, const std::wstring& to, bool replace,
                     const std::wstring& named, win::HoldNeed need) const {
    if (move_file(from, to, replace, named, events, need) != ERROR_SUCCESS) return false;
    if (events) events->moved(from, to);
    return true;
}

bool SwapSteps::remove(const std::wstring& path, win::HoldNeed need) const {
    const DWORD code = win::retry_while_held([&] { return win::result_of(win::delete_file(path)); },
                                             path, events, need);
    if (code == ERROR_SUCCESS) {
        if (events) events->removed(path);
        return true;
    }
    if (events && win::is_hold(code, path)) events->left(path);
    return false;
}

}  // namespace ledg::update
