// Time from starting the updater to its main window being on screen, as a whole process
// under the system's loader: N runs, minimum, median and maximum.
//   bench_startup.exe <javit.exe> [N]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Found {
    DWORD pid;
    HWND window;
};

BOOL CALLBACK find_main_window(HWND w, LPARAM lp) {
    auto& f = *reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    wchar_t caption[128] = {};
    ::GetWindowTextW(w, caption, 128);
    if (pid == f.pid && ::IsWindowVisible(w) &&
        std::wstring(caption).rfind(L"Ledgora+ verzió frissítés", 0) == 0) {
        f.window = w;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup <javit.exe> [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 10;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        std::wstring cmd = L"\"" + std::wstring(argv[1]) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        const auto t0 = std::chrono::steady_clock::now();
        if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &pi)) {
            std::fprintf(stderr, "cannot start the updater (%lu)\n", ::GetLastError());
            return 1;
        }
        Found f{pi.dwProcessId, nullptr};
        while (!f.window && ::WaitForSingleObject(pi.hProcess, 1) == WAIT_TIMEOUT)
            ::EnumWindows(find_main_window, reinterpret_cast<LPARAM>(&f));
        const auto t1 = std::chrono::steady_clock::now();
        ::TerminateProcess(pi.hProcess, 0);
        ::WaitForSingleObject(pi.hProcess, 5000);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        if (!f.window) {
            std::fprintf(stderr, "the main window did not appear\n");
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        std::printf("run %d: %.0f ms\n", i + 1, ms.back());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start to main window shown: min %.0f ms, median %.0f ms, max %.0f ms (%d runs)\n",
                ms.front(), ms[ms.size() / 2], ms.back(), runs);
    return 0;
}
