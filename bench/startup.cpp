// Time from starting a program to its main window being on screen, as a whole process under
// the system's loader: the updater against the least Win32 program that shows a window
// (bench_minimal_window.exe, built beside this one), in turns, N runs each; minimum, median,
// maximum and the ratio of the medians.
//   bench_startup.exe <javit.exe> [N]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Found {
    DWORD pid;
    const wchar_t* caption;
    HWND window;
};

BOOL CALLBACK find_window(HWND w, LPARAM lp) {
    auto& f = *reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    wchar_t caption[128] = {};
    ::GetWindowTextW(w, caption, 128);
    if (pid == f.pid && ::IsWindowVisible(w) && std::wstring(caption).rfind(f.caption, 0) == 0) {
        f.window = w;
        return FALSE;
    }
    return TRUE;
}

// Milliseconds from CreateProcess to a visible top-level window whose caption begins with
// caption; negative when the program ended first.
double time_to_window(const std::wstring& exe, const wchar_t* caption) {
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const auto t0 = std::chrono::steady_clock::now();
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi))
        return -1;
    Found f{pi.dwProcessId, caption, nullptr};
    while (!f.window && ::WaitForSingleObject(pi.hProcess, 1) == WAIT_TIMEOUT)
        ::EnumWindows(find_window, reinterpret_cast<LPARAM>(&f));
    const auto t1 = std::chrono::steady_clock::now();
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 5000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return f.window ? std::chrono::duration<double, std::milli>(t1 - t0).count() : -1;
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s: min %.0f ms, median %.0f ms, max %.0f ms\n", what, ms.front(),
                ms[ms.size() / 2], ms.back());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup <javit.exe> [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 10;
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring minimal(self, n);
    minimal = minimal.substr(0, minimal.find_last_of(L'\\') + 1) + L"bench_minimal_window.exe";

    std::vector<double> updater, yardstick;
    for (int i = 0; i < runs; ++i) {
        const double a = time_to_window(argv[1], L"Ledgora+ verzió frissítés");
        const double b = time_to_window(minimal, L"Minimal window");
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a window did not appear (updater %.0f, minimal %.0f)\n", a, b);
            return 1;
        }
        updater.push_back(a);
        yardstick.push_back(b);
        std::printf("run %d: updater %.0f ms, minimal window %.0f ms\n", i + 1, a, b);
    }
    report("updater, start to main window shown", updater);
    report("minimal Win32 program, start to window shown", yardstick);
    std::sort(updater.begin(), updater.end());
    std::sort(yardstick.begin(), yardstick.end());
    std::printf("ratio of the medians: %.2f\n",
                updater[updater.size() / 2] / yardstick[yardstick.size() / 2]);
    return 0;
}
