/*
 * Runs each rename and removal inside a wait for held files, then sorts the resulting code:
 * success is told as moved or removed, a refusal as in the way, and a hold that outlasted a
 * removal's wait as left behind. The moved event comes from SwapSteps::move, so a direct caller of
 * move_file has to tell it itself.
 */
#include "update/swap_steps.h"

#include "platform/win/file_holds.h"
#include "platform/win/own_files.h"

namespace ledg::update {

void tell_in_the_way(SwapEvents* events, DWORD code, const std::wstring& path,
                     const win::OwnRoot& root) {
    if (events && win::in_the_way(code)) events->in_the_way(path, win::describe_entry(path, root));
}

DWORD move_file(const std::wstring& from, const std::wstring& to, bool replace,
                const std::wstring& named, SwapEvents* events, win::HoldNeed need,
                const win::OwnRoot& root) {
    const DWORD code = win::retry_while_held(
        [&] { return win::move_own_file(from, to, replace, root); }, named, events, need);
    // The code does not say which name was refused, so from is looked at afresh; if it passes as a
    // file, the refusal is put down to the other name.
    if (win::in_the_way(code)) {
        // Which of the two names it was: the one whose entry is not an own file.
        const bool source =
            win::refusal_of(win::look_at(from, root), win::Shape::File) != ERROR_SUCCESS;
        tell_in_the_way(events, code, source ? from : to, root);
    }
    return code;
}

DWORD SwapSteps::move(const std::wstring& from, const std::wstring& to, bool replace,
                      const std::wstring& named, win::HoldNeed need) const {
    const DWORD code = move_file(from, to, replace, named, events, need, root);
    if (code == ERROR_SUCCESS && events) events->moved(from, to);
    return code;
}

DWORD SwapSteps::remove(const std::wstring& path, win::HoldNeed need) const {
    const DWORD code =
        win::retry_while_held([&] { return win::delete_own_file(path, root); }, path, events, need);
    if (code == ERROR_SUCCESS) {
        if (events) events->removed(path);
        return code;
    }
    tell_in_the_way(events, code, path, root);
    if (events && win::is_hold(code, path)) events->left(path);
    return code;
}

}  // namespace ledg::update
