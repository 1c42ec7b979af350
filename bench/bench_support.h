// What the benchmark programs share: the process's memory counters and the folder to work in.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <string>

#include "platform/win/win32_error.h"

namespace ledg::bench {

inline PROCESS_MEMORY_COUNTERS_EX memory() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return counters;
}

inline double mib(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The folder given as argument index (the temporary folder without one), with a backslash.
inline std::wstring folder_argument(int argc, char** argv, int index) {
    std::wstring folder;
    if (argc > index) {
        folder = win::from_utf8(argv[index]);
    } else {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        folder = temp;
    }
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

}  // namespace ledg::bench
