// Helper process of the hold tests: another program on the same machine that holds files open
// without delete sharing, as virus scanners, indexers and backup agents do.
//   hold_helper.exe scan <ms> <ready event> <quit event> <folder>...
//     a scanner: opens every file of the folders that appears or changes after its start (for
//     reading, sharing reading only), reads it and holds it <ms> milliseconds (0: until the
//     end) while it goes on watching
//   hold_helper.exe hold <ms> <ready event> <quit event> <file> [<trigger file>]
//     opens <file> without sharing (as soon as it can; once <trigger file> exists, when given)
//     and holds it <ms> milliseconds (0: until the end)
//   hold_helper.exe release <ms> <ready event> <quit event> <file> <trigger file>
//     opens <file> without sharing before it sets the ready event, and lets go of it <ms>
//     milliseconds after <trigger file> exists: a hold that is sure to meet the program when
//     the trigger is the program's last step before it needs the file
//   hold_helper.exe holdall <ms> <ready event> <quit event> <file>...
//     opens every file without sharing before it sets the ready event (a spooler holding many
//     files at once) and holds them <ms> milliseconds (0: until the end)
// It ends when the quit event is set, or after two minutes.
#include <windows.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr ULONGLONG kLifetime = 120000;

struct Seen {
    ULONGLONG size = 0;
    FILETIME written{};
    bool operator==(const Seen& o) const {
        return size == o.size && ::CompareFileTime(&written, &o.written) == 0;
    }
};

struct Held {
    HANDLE file;
    ULONGLONG until;  // 0: until the end
};

std::map<std::wstring, Seen> listing(const std::vector<std::wstring>& folders) {
    std::map<std::wstring, Seen> out;
    for (const auto& folder : folders) {
        WIN32_FIND_DATAW e{};
        HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &e);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            out[folder + L"\\" + e.cFileName] = {
                (ULONGLONG(e.nFileSizeHigh) << 32) | e.nFileSizeLow, e.ftLastWriteTime};
        } while (::FindNextFileW(find, &e));
        ::FindClose(find);
    }
    return out;
}

HANDLE open_for_scan(const std::wstring& path, DWORD share) {
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return f;
    char buffer[4096];
    DWORD got = 0;
    ::ReadFile(f, buffer, sizeof buffer, &got, nullptr);
    return f;
}

void release_due(std::vector<Held>& held, ULONGLONG now) {
    for (auto h = held.begin(); h != held.end();) {
        if (h->until != 0 && now >= h->until) {
            ::CloseHandle(h->file);
            h = held.erase(h);
        } else {
            ++h;
        }
    }
}

void scan(ULONGLONG ms, HANDLE ready, HANDLE quit, const std::vector<std::wstring>& folders) {
    auto known = listing(folders);
    std::vector<Held> held;
    ::SetEvent(ready);
    const ULONGLONG end = ::GetTickCount64() + kLifetime;
    while (::WaitForSingleObject(quit, 1) == WAIT_TIMEOUT && ::GetTickCount64() < end) {
        const ULONGLONG now = ::GetTickCount64();
        release_due(held, now);
        for (const auto& [path, seen] : listing(folders)) {
            const auto k = known.find(path);
            if (k != known.end() && k->second == seen) continue;
            // Refused (the updater still writes it): tried again at the next look.
            HANDLE f = open_for_scan(path, FILE_SHARE_READ);
            if (f == INVALID_HANDLE_VALUE) continue;
            known[path] = seen;
            held.push_back({f, ms ? now + ms : 0});
        }
    }
    for (const auto& h : held) ::CloseHandle(h.file);
}

void hold(ULONGLONG ms, HANDLE ready, HANDLE quit, const std::wstring& file,
          const std::wstring& trigger) {
    const ULONGLONG end = ::GetTickCount64() + kLifetime;
    HANDLE f = INVALID_HANDLE_VALUE;
    if (trigger.empty()) {
        f = open_for_scan(file, 0);
        ::SetEvent(ready);
    } else {
        ::SetEvent(ready);
    }
    while (f == INVALID_HANDLE_VALUE && ::WaitForSingleObject(quit, 0) == WAIT_TIMEOUT &&
           ::GetTickCount64() < end) {
        if (trigger.empty() || ::GetFileAttributesW(trigger.c_str()) != INVALID_FILE_ATTRIBUTES)
            f = open_for_scan(file, 0);
        if (f == INVALID_HANDLE_VALUE) ::Sleep(1);
    }
    if (f == INVALID_HANDLE_VALUE) return;
    const ULONGLONG until = ms ? ::GetTickCount64() + ms : end;
    while (::GetTickCount64() < until && ::WaitForSingleObject(quit, 1) == WAIT_TIMEOUT) {
    }
    ::CloseHandle(f);
}

void release_after(ULONGLONG ms, HANDLE ready, HANDLE quit, const std::wstring& file,
                   const std::wstring& trigger) {
    const ULONGLONG end = ::GetTickCount64() + kLifetime;
    HANDLE f = open_for_scan(file, 0);
    if (f == INVALID_HANDLE_VALUE) return;  // the test sees no ready event and fails
    ::SetEvent(ready);
    while (::GetFileAttributesW(trigger.c_str()) == INVALID_FILE_ATTRIBUTES &&
           ::GetTickCount64() < end && ::WaitForSingleObject(quit, 1) == WAIT_TIMEOUT) {
    }
    const ULONGLONG until = ::GetTickCount64() + ms;
    while (::GetTickCount64() < until && ::WaitForSingleObject(quit, 1) == WAIT_TIMEOUT) {
    }
    ::CloseHandle(f);
}

void hold_all(ULONGLONG ms, HANDLE ready, HANDLE quit, const std::vector<std::wstring>& files) {
    std::vector<HANDLE> held;
    for (const auto& file : files) {
        HANDLE f = open_for_scan(file, 0);
        if (f == INVALID_HANDLE_VALUE) return;  // the test sees no ready event and fails
        held.push_back(f);
    }
    ::SetEvent(ready);
    const ULONGLONG until = ::GetTickCount64() + (ms ? ms : kLifetime);
    while (::GetTickCount64() < until && ::WaitForSingleObject(quit, 1) == WAIT_TIMEOUT) {
    }
    for (HANDLE f : held) ::CloseHandle(f);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 6) return 2;
    const std::wstring mode = argv[1];
    const ULONGLONG ms = std::wcstoull(argv[2], nullptr, 10);
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE quit = ::OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    if (!ready || !quit) return 4;
    if (mode == L"scan")
        scan(ms, ready, quit, std::vector<std::wstring>(argv + 5, argv + argc));
    else if (mode == L"release" && argc > 6)
        release_after(ms, ready, quit, argv[5], argv[6]);
    else if (mode == L"holdall")
        hold_all(ms, ready, quit, std::vector<std::wstring>(argv + 5, argv + argc));
    else if (mode == L"hold")
        hold(ms, ready, quit, argv[5], argc > 6 ? argv[6] : L"");
    else
        return 2;
    ::CloseHandle(ready);
    ::CloseHandle(quit);
    return 0;
}
