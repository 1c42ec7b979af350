#include "platform/win/file_holds.h"

#include <algorithm>

namespace ledg::win {

namespace {

// The first pause is a few milliseconds (most holds are that short); each next one is twice as
// long, up to a quarter second, so that a hold of seconds costs a few dozen tries.
constexpr std::chrono::milliseconds kFirstPause{4};
constexpr std::chrono::milliseconds kLongestPause{250};

}  // namespace

bool is_hold(DWORD code, const std::wstring& path) {
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
    if (code != ERROR_ACCESS_DENIED) return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A file deleted while another program still has it open answers every open, its
    // attributes included, with access denied until that program closes it.
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_ACCESS_DENIED;
    return !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

DWORD retry_while_held(const std::function<DWORD()>& operation, const std::wstring& path,
                       HoldEvents* events) {
    DWORD code = operation();
    if (code == ERROR_SUCCESS || !is_hold(code, path)) return code;

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto deadline = started + (events ? events->hold_budget() : kHoldBudget);
    auto pause = kFirstPause;
    bool held = true;
    while (held) {
        const auto now = Clock::now();
        if (now >= deadline) break;
        if (events) events->holding(path);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        ::Sleep(static_cast<DWORD>(std::max<long long>(1, std::min(pause, left).count())));
        pause = std::min(pause * 2, kLongestPause);
        code = operation();
        held = code != ERROR_SUCCESS && is_hold(code, path);
    }
    if (events)
        events->hold_ended(
            path, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started),
            !held);
    return code;
}

}  // namespace ledg::win
