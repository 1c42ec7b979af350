// The update's file work, whole, as the real update does it: the five program files replaced all
// or nothing (staged, read back, swapped, the replaced ones kept as the previous version in
// elozo, over the version that the turn before kept) and the two TB packages written (staged
// while the program files are, put in place after them), against what a careful script would do
// with the system's copy from files on disk: CopyFileW to a temporary name, FlushFileBuffers,
// MoveFileExW over the old file. Both write into folders holding last year's files; the
// update's were put in place by an update of this program, as in the field, so their record is
// there. The turns alternate. Then, in the same turns, the same update over files that an older
// program put in place (no record: they are read for the kept version's record), and the same
// update removing the replaced files instead of keeping them. Also the process's memory around
// one update.
//   bench_update_files.exe [turns] [folder]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/file_staging.h"
#include "update/file_swap.h"
#include "update/installed_record.h"
#include "update/folder_names.h"
#include "update/kept_version.h"
#include "update/payload.h"
#include "update/program_files.h"
#include "update/staged_packages.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"
#include "bench_support.h"

namespace {

using ledg::bench::memory;
using ledg::bench::mib;

using Clock = std::chrono::steady_clock;

struct Payload {
    const wchar_t* file;
    const wchar_t* resource;
};
constexpr Payload kPackages[] = {{L"GYSE2026.ZIP", L"GYSE2026ZIP"}, {L"TCSOP.ZIP", L"TCSOPZIP"}};

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<std::wstring> all_names() {
    std::vector<std::wstring> names;
    for (const auto& f : ledg::update::kProgramFiles) names.emplace_back(f.target);
    for (const auto& p : kPackages) names.emplace_back(p.file);
    return names;
}

void make_folder(const std::wstring& path) {
    if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        ledg::win::throw_last_error(L"CreateDirectory " + path);
}

// Last year's files in place, as a real update finds them: as large as the new ones, other
// bytes, already on disk.
void seed_old(const std::wstring& folder, const std::wstring& sources) {
    for (const auto& name : all_names()) {
        WIN32_FILE_ATTRIBUTE_DATA d{};
        ::GetFileAttributesExW((sources + name).c_str(), GetFileExInfoStandard, &d);
        // In pieces, so that the seeding leaves no peak in the process's memory.
        const std::string piece(64 * 1024, 'o');
        ledg::win::UniqueFile f(::CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, 0, nullptr));
        for (DWORD left = d.nFileSizeLow, written = 0; left > 0; left -= written)
            if (!::WriteFile(f.get(), piece.data(),
                             std::min(left, static_cast<DWORD>(piece.size())), &written, nullptr))
                ledg::win::throw_last_error(L"WriteFile " + folder + name);
        ::FlushFileBuffers(f.get());
    }
}

// Last year's files put in place by an update of this program from the files in from (the
// seeded ones), as the update before this year's leaves the folder: the record of the version
// installed in elozo, the version before it kept.
void install_old(const std::wstring& folder, const std::wstring& from,
                 const std::vector<ledg::update::FileFacts>& facts) {
    std::vector<ledg::update::NewFile> files;
    for (std::size_t i = 0; i < std::size(ledg::update::kProgramFiles); ++i) {
        ledg::update::NewFile file{ledg::update::kProgramFiles[i].target, {}, facts[i].sha256};
        file.source = from + file.name;
        file.source_size = facts[i].size;
        files.push_back(std::move(file));
    }
    ledg::update::replace_files(folder, files, nullptr, true);
    for (const auto& p : kPackages)
        ::CopyFileW((from + p.file).c_str(), (folder + p.file).c_str(), FALSE);
}

// Where an update's time goes: milliseconds from its start to the end of each phase.
struct Phases : ledg::update::SwapEvents {
    Clock::time_point start = Clock::now();
    double written = 0, checked = 0, swapped = 0, replaced = 0, packages = 0;
    bool swapping_done = false;
    void staged(const std::wstring&) override { written = ms_since(start); }
    void swapping(const std::wstring&) override { checked = ms_since(start); }
    // The last rename of the swap; the moves of the keeping come after it.
    void moved(const std::wstring&, const std::wstring& to) override {
        if (!swapping_done) swapped = ms_since(start);
        swapping_done = swapping_done || to.ends_with(L"uzem.chm");
    }
};

// As run_update goes: the packages are staged while the program files are replaced, and put in
// place after them.
Phases program_update(const std::wstring& folder, bool keep = false) {
    Phases phases;
    std::vector<ledg::update::Package> packages;
    for (const auto& p : kPackages) packages.push_back({p.resource, folder + p.file});
    ledg::update::StagedPackages staged(std::move(packages));
    std::vector<ledg::update::NewFile> files;
    for (const auto& f : ledg::update::kProgramFiles)
        files.push_back({f.target, ledg::update::resource_data(f.resource),
                         ledg::update::recorded_sha256(f.resource)});
    ledg::update::replace_files(folder, files, &phases, keep);
    phases.replaced = ms_since(phases.start);
    for (std::size_t i = 0; i < staged.size(); ++i) staged.put_in_place(i, &phases);
    phases.packages = ms_since(phases.start);
    return phases;
}

void durable_copies(const std::wstring& from, const std::wstring& to) {
    for (const auto& name : all_names()) {
        const std::wstring temp = to + name + L".tmp";
        if (!::CopyFileW((from + name).c_str(), temp.c_str(), FALSE))
            ledg::win::throw_last_error(L"CopyFileW");
        ledg::win::UniqueFile f(
            ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!f || !::FlushFileBuffers(f.get())) ledg::win::throw_last_error(L"FlushFileBuffers");
        f.reset();
        if (!::MoveFileExW(temp.c_str(), (to + name).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            ledg::win::throw_last_error(L"MoveFileExW");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::wstring base = ledg::bench::folder_argument(argc, argv, 2);
    const std::wstring src = base + L"bench_src\\", prg = base + L"bench_prg\\",
                       cpy = base + L"bench_cpy\\", kept = base + L"bench_keep\\",
                       older = base + L"bench_older\\", old = base + L"bench_old\\";
    try {
        for (const auto& f : {src, prg, cpy, kept, older, old}) make_folder(f);
        std::uint64_t bytes = 0;
        for (const auto& f : ledg::update::kProgramFiles)
            bytes += ledg::update::save_resource(f.resource, src + f.target).size;
        for (const auto& p : kPackages)
            bytes += ledg::update::save_resource(p.resource, src + p.file).size;

        // Last year's files, to be put in place as an update of this program does.
        seed_old(old, src);
        std::vector<ledg::update::FileFacts> old_facts;
        for (const auto& f : ledg::update::kProgramFiles)
            old_facts.push_back(*ledg::update::file_facts(old + f.target));

        // Memory around one update as the real one runs, keeping what it replaces (no copy of
        // the files in memory: the resources are mapped).
        install_old(kept, old, old_facts);
        const auto before = memory();
        program_update(kept, true);
        const auto after = memory();

        std::vector<double> keeping, unrecorded, copies, removing;
        std::vector<Phases> kept_phases, unrecorded_phases, removed_phases;
        for (int i = 0; i < turns; ++i) {
            seed_old(prg, src);
            seed_old(cpy, src);
            install_old(kept, old, old_facts);
            // As an older program leaves the folder: the files written without a record.
            seed_old(older, src);
            ::DeleteFileW(ledg::update::installed_record_path(older).c_str());
            ::Sleep(300);  // the disk settles after the seeding, as before a real update
            const auto keeps = [&] {
                kept_phases.push_back(program_update(kept, true));
                keeping.push_back(kept_phases.back().packages);
            };
            const auto keeps_unrecorded = [&] {
                unrecorded_phases.push_back(program_update(older, true));
                unrecorded.push_back(unrecorded_phases.back().packages);
            };
            const auto other = [&] {
                const auto t = Clock::now();
                durable_copies(src, cpy);
                copies.push_back(ms_since(t));
            };
            const auto removes = [&] {
                removed_phases.push_back(program_update(prg));
                removing.push_back(removed_phases.back().packages);
            };
            if (i % 2 == 0) {
                keeps();
                other();
                removes();
                keeps_unrecorded();
            } else {
                keeps_unrecorded();
                removes();
                other();
                keeps();
            }
        }
        for (const auto& folder :
             {src, old, ledg::update::kept_folder(prg), prg, cpy, ledg::update::kept_folder(kept),
              kept, ledg::update::kept_folder(older), older}) {
            for (const auto& name : all_names()) ::DeleteFileW((folder + name).c_str());
            ::DeleteFileW((folder + ledg::update::kKeptRecordName).c_str());
            ::DeleteFileW((folder + ledg::update::kInstalledRecordName).c_str());
            ::RemoveDirectoryW(folder.c_str());
        }

        const auto low = [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        };
        const auto high = [](const std::vector<double>& v) {
            return *std::max_element(v.begin(), v.end());
        };
        const auto phase = [&](double Phases::*end, const std::vector<Phases>& of) {
            std::vector<double> v;
            for (const auto& p : of) v.push_back(p.*end);
            return median(v);
        };
        std::printf("update of the seven files (%.1f MiB), %d turns each, alternating\n",
                    mib(static_cast<SIZE_T>(bytes)), turns);
        std::printf(
            "  updater (keeping the replaced files as the previous version, as the real "
            "update does): min %.1f  median %.1f  max %.1f ms\n",
            low(keeping), median(keeping), high(keeping));
        std::printf("  CopyFileW+flush+MoveFileExW: min %.1f  median %.1f  max %.1f ms\n",
                    low(copies), median(copies), high(copies));
        std::printf("  ratio updater / copies: %.2f (median), %.2f (min)\n",
                    median(keeping) / median(copies), low(keeping) / low(copies));
        std::printf(
            "  updater's phases (median ms from its start): files written %.1f, flushed and "
            "checked with the journal written %.1f, swapped %.1f, kept %.1f, TB packages %.1f\n",
            phase(&Phases::written, kept_phases), phase(&Phases::checked, kept_phases),
            phase(&Phases::swapped, kept_phases), phase(&Phases::replaced, kept_phases),
            phase(&Phases::packages, kept_phases));
        std::printf(
            "  over files an older program put in place (no record: read for the kept "
            "version's): min %.1f  median %.1f  max %.1f ms, ratio %.2f (median) to the copies; "
            "phases: files written %.1f, flushed and checked %.1f, swapped %.1f, kept %.1f\n",
            low(unrecorded), median(unrecorded), high(unrecorded),
            median(unrecorded) / median(copies), phase(&Phases::written, unrecorded_phases),
            phase(&Phases::checked, unrecorded_phases), phase(&Phases::swapped, unrecorded_phases),
            phase(&Phases::replaced, unrecorded_phases));
        // From the last rename of the swap to the end of the program files: the side copies
        // moved into elozo (over the version kept before) and recorded, or removed.
        std::vector<double> moving, deleting;
        for (const auto& p : kept_phases) moving.push_back(p.replaced - p.swapped);
        for (const auto& p : removed_phases) deleting.push_back(p.replaced - p.swapped);
        std::printf(
            "  removing the replaced files instead: min %.1f  median %.1f  max %.1f ms, ratio "
            "%.2f (median) to the copies; side copies kept in %.1f ms, removed in %.1f ms "
            "(median from the last rename of the swap)\n",
            low(removing), median(removing), high(removing), median(removing) / median(copies),
            median(moving), median(deleting));
        std::printf(
            "  removing update's phases: files written %.1f, flushed and checked with the "
            "journal written %.1f, swapped %.1f, side copies removed %.1f, TB packages %.1f\n",
            phase(&Phases::written, removed_phases), phase(&Phases::checked, removed_phases),
            phase(&Phases::swapped, removed_phases), phase(&Phases::replaced, removed_phases),
            phase(&Phases::packages, removed_phases));
        std::printf(
            "  memory around one update: private bytes %+.1f MiB, peak commit %+.1f MiB, peak "
            "working set %+.1f MiB\n",
            mib(after.PrivateUsage) - mib(before.PrivateUsage),
            mib(after.PeakPagefileUsage) - mib(before.PeakPagefileUsage),
            mib(after.PeakWorkingSetSize) - mib(before.WorkingSetSize));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
