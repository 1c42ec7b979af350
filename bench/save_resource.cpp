// Writing the 25 MB program resource N times: time per write, and the process's memory, which
// shows that the bytes go from the mapped module to the file with no buffer in between.
//   bench_save_resource.exe [N] [folder]
#include "update/payload.h"
#include "platform/win/win32_error.h"
#include "bench_support.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using ledg::bench::memory;
using ledg::bench::mib;

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, and max raises that to 1, so at least one write is
    // timed and front() and the median have a value to read.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::wstring folder = ledg::bench::folder_argument(argc, argv, 2);
    const std::wstring target = folder + L"bench_ledgprg.exe";

    try {
        // Read before the resource is first used, so the pages of the module that the writes bring
        // in count as growth.
        const auto start = memory();
        const size_t size = ledg::update::resource_data(L"LEDGPRG").size();
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            // Each turn writes to the same path, so turns after the first find the previous file
            // there.
            ledg::update::save_resource(L"LEDGPRG", target);
            const auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        // Must come before the heap copy below: Windows' peak counters never fall during a
        // process's life, so a later reading would charge the copy's memory to save_resource.
        const auto end = memory();

        // For comparison: the same write through a copy on the heap, as a buffered copy would
        // make it.
        {
            auto data = ledg::update::resource_data(L"LEDGPRG");
            // The copy takes as much private memory as the resource has bytes and touches each
            // page of it, which is the cost being compared.
            std::vector<std::byte> copy(data.begin(), data.end());
            HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            ::WriteFile(file, copy.data(), static_cast<DWORD>(copy.size()), &written, nullptr);
            ::CloseHandle(file);
        }
        // The copy is already freed here, so only the peak fields of this reading are used; they
        // still hold its high point.
        const auto buffered = memory();
        ::DeleteFileW(target.c_str());

        // A sorted copy, because ms has to stay in run order: ms.front() is reported as the first
        // write. With 10 runs the median is index 5, the sixth smallest.
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        std::printf("save_resource LEDGPRG: %zu bytes (%.1f MiB), %d writes\n", size, mib(size),
                    runs);
        // Throughput comes from MiB per millisecond times 1000: 25 MiB in a median of 50 ms would
        // print 500 MiB/s.
        std::printf(
            "  first %.1f ms, min %.1f ms, median %.1f ms, max %.1f ms; %.0f MiB/s "
            "(median)\n",
            ms.front(), sorted.front(), median, sorted.back(), mib(size) / median * 1000);
        // The growth is the peak less the working set at the start, so it also holds pages of the
        // mapped module and not only private memory.
        std::printf("  working set: %.1f MiB at start, peak %.1f MiB (+%.1f)\n",
                    mib(start.WorkingSetSize), mib(end.PeakWorkingSetSize),
                    mib(end.PeakWorkingSetSize - start.WorkingSetSize));
        std::printf(
            "  private bytes: %.1f MiB at start, %.1f MiB at end (+%.1f); peak "
            "commit %.1f MiB\n",
            mib(start.PrivateUsage), mib(end.PrivateUsage),
            mib(end.PrivateUsage - start.PrivateUsage), mib(end.PeakPagefileUsage));
        std::printf(
            "  for comparison, one write through a heap copy: peak working set %.1f MiB "
            "(+%.1f), peak commit %.1f MiB\n",
            mib(buffered.PeakWorkingSetSize),
            mib(buffered.PeakWorkingSetSize - start.WorkingSetSize),
            mib(buffered.PeakPagefileUsage));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
