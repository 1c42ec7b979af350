#include "platform/win/file_holds.h"

#include <algorithm>

#include "platform/win/handle.h"

namespace ledg::win {

namespace {

// The first pause is a few milliseconds (most holds are that short); each next one is twice as
// long, up to a quarter second, so that a hold of seconds costs a few dozen tries.
constexpr std::chrono::milliseconds kFirstPause{4};
constexpr std::chrono::milliseconds kLongestPause{250};

// The attributes of a refused file that could be written: neither read-only nor a folder.
bool plain_file(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace

FileUse file_use(const std::wstring& path) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // The result of an open that takes nothing from anyone: what refuses it is the file's
    // state or the account's rights, not this open's own sharing.
    const auto open_code = [&](DWORD access) {
        UniqueFile probe(::CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        return probe ? DWORD(ERROR_SUCCESS) : ::GetLastError();
    };
    switch (open_code(GENERIC_WRITE | DELETE)) {
        case ERROR_SUCCESS:
            return FileUse::Free;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            // A holder's handle refuses a deleter too; a mapped image only refuses the writes.
            return open_code(DELETE) == ERROR_SUCCESS ? FileUse::Running : FileUse::Held;
        case ERROR_ACCESS_DENIED:
            // A file deleted while another program still has it open answers every open, its
            // attributes included, with access denied until that program closes it.
            if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
                ::GetLastError() == ERROR_ACCESS_DENIED)
                return FileUse::Held;
            return FileUse::NoRight;
        default:
            return FileUse::Other;
    }
}

bool is_hold(DWORD code, const std::wstring& path) {
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
    if (code != ERROR_ACCESS_DENIED) return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Being deleted while someone still has it open (see file_use).
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_ACCESS_DENIED;
    if (!plain_file(attributes)) return false;
    const FileUse use = file_use(path);
    return use != FileUse::NoRight && use != FileUse::Other;
}

bool is_refusal_of_rights(DWORD code, const std::wstring& path) {
    return code == ERROR_ACCESS_DENIED && plain_file(::GetFileAttributesW(path.c_str())) &&
           file_use(path) == FileUse::NoRight;
}

DWORD retry_while_held(const std::function<DWORD()>& operation, const std::wstring& path,
                       HoldEvents* events, HoldNeed need) {
    DWORD code = operation();
    if (code == ERROR_SUCCESS || !is_hold(code, path)) return code;

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto deadline = started + (events ? events->budget_for(path, need) : kHoldBudget);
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
