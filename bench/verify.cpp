// /verify's cost: the check of the five program files (update::verify_folder: open, read in
// pieces, SHA-256, compare) against the program's own SHA-256 of the same files read with plain
// ReadFile in the same turns; then the whole `javit.exe /verify` process against the whole
// `javit.exe /?` process up to its first message on screen (without an installation, so no
// database session; the message then waits for a person). Medians of N turns.
//   bench_verify.exe <javit.exe> [turns] [folder]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "install/path_utils.h"
#include "platform/sha256.h"
#include "platform/win/handle.h"
#include "platform/win/registry.h"
#include "update/payload.h"
#include "update/program_files.h"
#include "update/verify.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The program's SHA-256 of each file, read with plain ReadFile in pieces of the same size.
std::uint64_t plain_hashes(const std::wstring& folder) {
    std::uint64_t bytes = 0;
    std::vector<std::byte> piece(256 * 1024);
    for (const auto& f : ledg::update::kProgramFiles) {
        ledg::win::UniqueFile file(::CreateFileW((folder + f.target).c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        ledg::Sha256 hash;
        DWORD got = 0;
        while (
            ::ReadFile(file.get(), piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr) &&
            got > 0) {
            hash.update(std::span(piece.data(), got));
            bytes += got;
        }
        hash.finish();
    }
    return bytes;
}

// A visible window of the process other than its main window: a message waiting for a person.
BOOL CALLBACK find_message(HWND w, LPARAM lp) {
    auto& [pid, found] = *reinterpret_cast<std::pair<DWORD, bool>*>(lp);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(w, &owner);
    wchar_t caption[64] = {};
    ::GetWindowTextW(w, caption, 64);
    if (owner == pid && ::IsWindowVisible(w) &&
        std::wstring(caption).rfind(L"Ledgora+ verzió frissítés", 0) != 0)
        found = true;
    return found ? FALSE : TRUE;
}

// Milliseconds from CreateProcess to the end of the process, or to its first message on screen
// (the process is then ended: the rest is a person's time).
double process_ms(const std::wstring& exe, const std::wstring& args, DWORD& code) {
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const auto t0 = Clock::now();
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi))
        return -1;
    ledg::win::UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
    std::pair<DWORD, bool> message{pi.dwProcessId, false};
    while (!message.second && ::WaitForSingleObject(pi.hProcess, 2) == WAIT_TIMEOUT)
        ::EnumWindows(find_message, reinterpret_cast<LPARAM>(&message));
    const double ms = ms_since(t0);
    if (message.second) {
        ::TerminateProcess(pi.hProcess, 99);
        ::WaitForSingleObject(pi.hProcess, INFINITE);
    }
    ::GetExitCodeProcess(pi.hProcess, &code);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ledg;
    if (argc < 2) {
        std::fprintf(stderr, "bench_verify.exe <javit.exe> [turns] [folder]\n");
        return 2;
    }
    const std::wstring exe = win::from_utf8(argv[1]);
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const std::wstring base = bench::folder_argument(argc, argv, 3) + L"ledg_bench_verify\\";
    const std::wstring prg = base + L"LEDGPRG\\2026\\";
    install::make_folder(prg, true);
    for (const auto& f : update::kProgramFiles) update::save_resource(f.resource, prg + f.target);
    {
        win::UniqueFile ini(::CreateFileW((prg + L"sys.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, 0, nullptr));
        const char text[] = "[SYS]\r\nDatabase=x\r\n";
        DWORD n = 0;
        ::WriteFile(ini.get(), text, sizeof text - 1, &n, nullptr);
    }
    auto key = win::RegistryKey::create(HKEY_CURRENT_USER, L"Software\\Ledgora+");
    const std::wstring was = key->read_string(L"Utvonal");
    key->write_string(L"Utvonal", prg);

    std::vector<double> verify, plain, verify_process, help_process;
    std::uint64_t bytes = 0;
    DWORD verify_code = 0, help_code = 0;
    const auto check = [&] {
        const auto t0 = Clock::now();
        const bool intact = update::verify_folder(prg).intact();
        verify.push_back(ms_since(t0));
        if (!intact) std::fprintf(stderr, "the seeded folder does not verify\n");
    };
    const auto yardstick = [&] {
        const auto t0 = Clock::now();
        bytes = plain_hashes(prg);
        plain.push_back(ms_since(t0));
    };
    for (int i = 0; i < turns; ++i) {
        // Each goes first in every other turn: the first after the processes below meets the
        // caches they left.
        if (i % 2 == 0) {
            check();
            yardstick();
        } else {
            yardstick();
            check();
        }
        verify_process.push_back(process_ms(exe, L"/verify", verify_code));
        // /? without an installation: a found one would open its database session.
        key->delete_value(L"Utvonal");
        help_process.push_back(process_ms(exe, L"/?", help_code));
        key->write_string(L"Utvonal", prg);
    }
    if (was.empty())
        key->delete_value(L"Utvonal");
    else
        key->write_string(L"Utvonal", was);

    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::printf("five program files, %.1f MiB, %d turns (medians)\n", mib, turns);
    std::printf("verify_folder:                 %8.1f ms (%.0f MiB/s)\n", median(verify),
                mib / median(verify) * 1000.0);
    std::printf("plain ReadFile + SHA-256:      %8.1f ms (%.0f MiB/s)\n", median(plain),
                mib / median(plain) * 1000.0);
    std::printf("ratio verify / plain:          %8.2f\n", median(verify) / median(plain));
    std::printf("javit.exe /verify (process):   %8.1f ms, exit %lu\n", median(verify_process),
                verify_code);
    std::printf("javit.exe /? to its message:   %8.1f ms\n", median(help_process));
    return 0;
}
