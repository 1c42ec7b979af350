#include "update/engine.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <vector>

#include "install/path_utils.h"
#include "platform/error_text.h"
#include "platform/text.h"
#include "platform/win/file_holds.h"
#include "platform/win/files.h"
#include "platform/win/own_files.h"
#include "platform/win/win32_error.h"
#include "update/file_error.h"
#include "update/file_staging.h"
#include "update/file_swap.h"
#include "update/folder_cleanup.h"
#include "update/folder_lock.h"
#include "update/folder_names.h"
#include "update/payload.h"
#include "update/program_files.h"
#include "update/staged_packages.h"
#include "update/swap_log.h"
#include "update/swap_steps.h"

namespace ledg::update {

namespace {

constexpr const wchar_t* kEreportFiles[] = {
    L"ejel_out.txt", L"ejel_start.cmd",   L"ejelent.ex",     L"ejelent_jo.exe", L"libcurl-4.dll",
    L"libeay32.dll", L"libejelentes.dll", L"libiconv-2.dll", L"libssl32.dll",   L"zlib1.dll"};

constexpr wchar_t kObsoleteLibrary[] = L"micraecoopenedplu.dll";

constexpr wchar_t kWrongYear[] = L"Hibás év van az útvonalban !";
constexpr wchar_t kNetworkFailure[] =
    L"A hálózati frissítés nem sikerült !\r(Lehet, hogy a Ledgora+ fut a háttérben.)\r\r"
    L"Kérem próbálja újra a hiba elhárítás után.\r\rHálózati útvonal: ";
constexpr wchar_t kLocalFailure[] =
    L"A saját gépen a frissítés nem sikerült !\r(Lehet, hogy a Ledgora+ fut a háttérben.)\r\r"
    L"Kérem próbálja újra a hiba elhárítás után.\r\rA program útvonala: ";
constexpr wchar_t kBusy[] =
    L"A program mappáját most egy másik frissítés módosítja !\r(Egy másik javit.exe fut erre a "
    L"mappára.)\r\rKérem próbálja újra, ha az befejeződött.\r\rMappa: ";
constexpr wchar_t kPackagesFailed[] = L"Hiba történt a TB állományok telepítése során.\r";
constexpr wchar_t kSuccess[] = L"Verzió frissítés sikeresen megtörtént !";
constexpr wchar_t kHeld[] =
    L"A frissítés nem sikerült, mert egy fájlt egy másik program használja !\r(Például "
    L"víruskereső, mentő- vagy szinkronizáló program, megnyitott súgó.)\r\rKérem próbálja "
    L"újra, ha az a program befejezte.\r\rFájl: ";
constexpr wchar_t kReadOnlyFolder[] = L"A mappába nem lehet írni (csak olvasható vagy nincs jog).";
constexpr wchar_t kReadOnlyFile[] = L"A fájl csak olvasható: ";
constexpr wchar_t kRunning[] = L"A Ledgora+ fut (a program fájlja használatban van).";
constexpr wchar_t kHeldBy[] = L"A fájlt egy másik program használja: ";
constexpr wchar_t kNoRight[] = L"Nincs jog a fájl írásához: ";
constexpr wchar_t kInTheWay[] =
    L"A frissítés nem sikerült, mert a program egyik saját fájlja vagy mappája helyén "
    L"hivatkozás vagy eszköz áll !\r\rA frissítés nem követi és nem módosítja, a program fájljai "
    L"nem változtak. Kérem távolítsa el, majd próbálja újra.\r\r";

// The first program file in folder that is read-only: Windows refuses to replace it, and no
// wait changes that. A folder in a file's place is left to the swap's own checks.
std::optional<std::wstring> read_only_program_file(const std::wstring& folder) {
    for (const auto& f : kProgramFiles) {
        const std::wstring path = folder + f.target;
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return path;
    }
    return std::nullopt;
}

// The line of the failure message that says why file cannot be replaced, as far as Windows
// tells it; nothing when it tells nothing.
std::wstring refusal_cause(const std::wstring& file) {
    if (::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY) return kReadOnlyFile + file;
    switch (win::file_use(file)) {
        case win::FileUse::Running:
            return kRunning;
        case win::FileUse::Held:
            return kHeldBy + file;
        case win::FileUse::NoRight:
            return kNoRight + file;
        default:
            return L"";
    }
}

// The failure message of the folder whose program cannot be replaced, with the cause found.
std::wstring blocked(const install::InstallationSettings& s, bool network,
                     const std::wstring& cause) {
    std::wstring failure =
        network ? kNetworkFailure + s.network_dir : kLocalFailure + s.program_dir;
    if (!cause.empty()) failure += L"\r" + cause;
    return failure;
}

// A cause line as a few words of the log's last line: "A fájl csak olvasható: x" becomes "a
// fájl csak olvasható: x".
std::wstring in_words(std::wstring line) {
    if (!line.empty()) line[0] = text::ascii_lower(line[0]);
    if (!line.empty() && line.back() == L'.') line.pop_back();
    return line;
}

// Why the network folder that indit.ini names is not there to be updated.
std::wstring why_unreached(const std::wstring& network_dir) {
    const std::wstring folder = install::remove_backslash(network_dir);
    const auto last = folder.rfind(L'\\');
    const std::wstring base = last == std::wstring::npos ? std::wstring() : folder.substr(0, last);
    if (base.empty() || !install::folder_exists(base))
        return L"a mappa nem érhető el: " + install::add_backslash(base);
    return L"az évmappa nem hozható létre";
}

// The five program files into target, all or nothing; each written file is logged. The files
// they replace are kept as the previous version.
void replace_program_files(const std::wstring& target, SwapLog& events) {
    std::vector<NewFile> files;
    for (const auto& f : kProgramFiles)
        files.push_back({f.target, resource_data(f.resource), recorded_sha256(f.resource)});
    // Whether the replaced files were kept is a line of the log (events); the update is complete
    // either way.
    replace_files(target, files, &events, true);
}

// The five program files in target are already the ones this program carries. Sizes first: the
// files of another version seldom have all five sizes the same, and then nothing is read.
bool already_current(const std::wstring& target) {
    for (const auto& f : kProgramFiles) {
        WIN32_FILE_ATTRIBUTE_DATA d{};
        if (!::GetFileAttributesExW((target + f.target).c_str(), GetFileExInfoStandard, &d) ||
            (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            ((std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow) !=
                resource_data(f.resource).size())
            return false;
    }
    for (const auto& f : kProgramFiles) {
        // Read only as an own file: a link there is no file of this version.
        const auto facts = file_facts(target + f.target, target);
        if (!facts || facts->sha256 != expected_sha256(f.resource)) return false;
    }
    return true;
}

// Leftovers of older versions: their removal never stops the update. One that is there and
// stays is a line of the log with the reason (a hold has its own line from events).
void remove_leftover(const std::wstring& path, Progress& progress, SwapLog& events,
                     const std::wstring& root = {}) {
    std::wstring reason;
    try {
        const DWORD code = remove_file(path, &events, root);
        if (code == ERROR_SUCCESS) {
            progress.log(L"törölve: " + path);
            return;
        }
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
            win::is_hold(code, path))
            return;
        reason = step_text(code, path, root);
    } catch (...) {
        reason = describe_error(std::current_exception());
    }
    progress.log(L"nem törölhető, marad: " + path + L" (" + reason + L")");
}

// A network folder apart from the program folder: a second folder to look after.
bool separate_network_folder(const install::InstallationSettings& s) {
    return !s.network_dir.empty() && s.network_dir != s.program_dir;
}

void remove_obsolete_files(const install::InstallationSettings& s, Progress& progress,
                           SwapLog& events) {
    // Without a network folder there is no second copy of the library to look for.
    if (separate_network_folder(s) && win::path_exists(s.network_dir + kObsoleteLibrary))
        remove_leftover(s.network_dir + kObsoleteLibrary, progress, events, s.network_dir);
    remove_leftover(s.program_dir + kObsoleteLibrary, progress, events, s.program_dir);
    for (const wchar_t* name : kEreportFiles)
        remove_leftover(s.helper_dir + name, progress, events);
}

// The TB packages: resources and the files of the "LOG" folder beside the data folder, in the
// order written.
std::vector<Package> tb_packages(const install::InstallationSettings& s) {
    const std::wstring log_dir = s.data_dir + L"..\\LOG\\";
    return {
        {L"gyse" + s.current_year + L"zip",
         log_dir + text::ascii_upper(L"gyse" + s.current_year + L".ZIP")},
        {L"tcsopzip", log_dir + text::ascii_upper(L"tcsop.ZIP")},
    };
}

// The TB packages, one by one; a failure is told and the update goes on. The target that could
// not be written, after a failure.
std::optional<std::wstring> install_packages(StagedPackages& packages, Progress& progress,
                                             SwapLog& events) {
    std::wstring writing;
    try {
        progress.advance();
        for (std::size_t i = 0; i < packages.size(); ++i) {
            writing = packages.target(i);
            const FileFacts facts = packages.put_in_place(i, &events);
            progress.log(written_event(writing, facts));
        }
        return std::nullopt;
    } catch (const std::exception&) {
        progress.log(L"a TB állomány nem írható: " + writing + L" (" +
                     error_message(std::current_exception()) + L")");
        progress.tell(kPackagesFailed + writing);
        return writing;
    }
}

void recover(const std::wstring& folder, Progress& progress) {
    SwapLog steps(progress, L"helyreállítás: ");
    const auto result = recover_interrupted_update(folder, &steps);
    if (!result)
        progress.log(L"a mappát most egy másik frissítés módosítja, helyreállítás nélkül: " +
                     folder);
    else if (*result == Recovery::Completed)
        progress.log(L"megszakadt frissítés befejezve: " + folder);
    else if (*result == Recovery::RolledBack)
        progress.log(L"megszakadt frissítés visszavonva, a régi programfájlok maradtak: " + folder);
    else if (*result == Recovery::Unfinished)
        progress.log(L"figyelmeztetés: megszakadt frissítés, most nem hozható rendbe: " + folder);
}

}  // namespace

bool writes_network_folder(const install::InstallationSettings& s) {
    return install::folder_exists(s.network_dir);
}

std::wstring update_folder(const install::InstallationSettings& s) {
    return writes_network_folder(s) ? s.network_dir : s.program_dir;
}

std::wstring next_update_folder(const install::Location& location) {
    const auto& s = location.settings;
    const bool network = !s.network_dir.empty() && install::folder_exists(location.network_base);
    return network ? s.network_dir : s.program_dir;
}

Outcome run_update(const install::InstallationSettings& s, bool silent, Progress& progress,
                   std::chrono::milliseconds hold_budget, std::chrono::milliseconds hold_ceiling) {
    if (s.program_dir.find(s.current_year) == std::wstring::npos) {
        progress.tell(kWrongYear);
        progress.ended(L"hibás év van az útvonalban: " + s.program_dir);
        return Outcome::WrongYear;
    }
    progress.advance();

    const bool network = writes_network_folder(s);
    const std::wstring& target = network ? s.network_dir : s.program_dir;
    // indit.ini names a network folder that is not there: the program folder is updated, and
    // the operator and the scripts learn that the workstations keep the old program.
    std::wstring unreached;
    if (!network && !s.network_dir.empty()) {
        unreached = why_unreached(s.network_dir);
        progress.log(L"figyelmeztetés: a hálózati mappa nem frissül (" + unreached + L"): " +
                     s.network_dir + L"; a frissítés a helyi programmappába megy: " +
                     s.program_dir);
    }

    // One update of a folder at a time: another run that holds it is left to finish.
    const FolderLock lock(target);
    SwapLog events(progress, L"", hold_budget, hold_ceiling);
    // A folder that takes no file (the lock file could not be made there) refuses every file for
    // that reason, not for another program's hold: nothing there is waited for.
    if (lock.takes_no_file()) events.wait_for_nothing();
    if (lock.busy()) {
        progress.tell(kBusy + target);
        progress.clear_steps();
        progress.ended(L"egy másik frissítés módosítja a mappát: " + target);
        return Outcome::Busy;
    }
    // A link or a device at one of the folder's own names: nothing is done through it.
    const auto in_the_way = [&](const std::wstring& path, const std::wstring& what) {
        progress.tell(kInTheWay + path + L": " + what);
        progress.clear_steps();
        progress.ended(L"hivatkozás vagy eszköz áll a helyén: " + path);
        return Outcome::Blocked;
    };
    if (lock.in_the_way()) {
        const std::wstring what = win::describe_entry(lock.path(), target);
        events.in_the_way(lock.path(), what);
        return in_the_way(lock.path(), what);
    }
    // Nothing to replace: the version kept before stays the previous one (a second run would
    // otherwise keep this very version as its own previous one).
    const bool current = already_current(target);
    if (current)
        progress.log(
            L"a programfájlok már ennek a változatnak a fájljai, nem cserélődnek (a "
            L"megőrzött előző változat marad): " +
            target);
    // A program file that cannot be replaced is found before anything of the folder is
    // touched, and the cause found is said plainly beside the guess of a running program. Read-
    // only is read-only for every program file. For the program itself, Windows lets a running
    // program be renamed, so the test is the open that Windows refuses to a running program,
    // not a rename; a scanner's hold of a moment is waited out first. Then: a read-only folder,
    // the program running, another program holding it, no right to write it.
    const auto stop = [&](const std::wstring& cause, const std::wstring& file) {
        progress.tell(blocked(s, network, cause));
        progress.clear_steps();
        progress.ended(cause.empty() ? L"a program fájlja nem cserélhető: " + file
                                     : in_words(cause));
        return Outcome::Blocked;
    };
    if (const auto read_only = current ? std::nullopt : read_only_program_file(target))
        return stop(kReadOnlyFile + *read_only, *read_only);
    const std::wstring program = target + L"ledgprg.exe";
    const DWORD refusal =
        !current && win::path_exists(program) ? replace_refusal(program, &events, target) : 0;
    if (win::in_the_way(refusal)) {
        const std::wstring what = win::describe_entry(program, target);
        events.in_the_way(program, what);
        return in_the_way(program, what);
    }
    if (refusal != 0) return stop(lock.taken() ? refusal_cause(program) : kReadOnlyFolder, program);
    // The TB packages are written beside their targets meanwhile; their step renames them.
    StagedPackages packages(tb_packages(s));
    // All five files or none: staged and checked first, then swapped, the old ones put back
    // when anything fails.
    try {
        if (!current) replace_program_files(target, events);
    } catch (const FileInTheWayError& e) {
        // Nothing was done through it, and nothing was changed.
        return in_the_way(e.refused(), e.what_stands());
    } catch (const FileRightsError& e) {
        // Told at once: no wait gives this account the right. Nothing was changed.
        return stop(kNoRight + e.refused(), e.refused());
    } catch (const FileHeldError& e) {
        // The folder's own refusal is the create error it always was.
        if (lock.takes_no_file()) throw;
        // Waited out as long as a person waits: what holds the file does not let go. The old
        // program is in place again; this is no fault of the update.
        progress.tell(kHeld + e.held());
        progress.clear_steps();
        progress.ended(L"egy másik program használja: " + e.held());
        return Outcome::Held;
    }

    remove_obsolete_files(s, progress, events);
    progress.advance();
    const auto package_failed = install_packages(packages, progress, events);
    progress.advance();

    if (!silent)
        progress.tell(unreached.empty()
                          ? std::wstring(kSuccess)
                          : kSuccess +
                                std::wstring(L"\r\rFigyelem: csak ezen a gépen! Az "
                                             L"indit.ini hálózati mappája nem frissült (") +
                                unreached + L"):\r" + s.network_dir);
    empty_temp_folder(s.program_dir, progress, &events);
    // A side copy or temporary file that a hold kept is tried once more; what is still held
    // goes at the next start.
    if (events.leftovers()) recover_folder(target, program_file_names(), &events);
    // The share missed matters more than a package: the workstations keep the old program.
    if (!unreached.empty()) {
        progress.ended(unreached +
                       (package_failed ? L"; a TB állomány sem írható: " + *package_failed : L""));
        return Outcome::LocalOnly;
    }
    if (package_failed) {
        progress.ended(*package_failed);
        return Outcome::NoPackages;
    }
    progress.ended(current ? L"a programfájlok már ennek a változatnak a fájljai voltak" : L"");
    return Outcome::Completed;
}

install::AppendedNames appended_names(const std::wstring& year) {
    const auto longest = [](std::wstring& into, const std::wstring& name) {
        if (name.size() > into.size()) into = name;
    };
    install::AppendedNames names;
    const std::wstring kept = std::wstring(kKeptFolder) + L"\\";
    for (const auto& f : kProgramFiles) {
        for (const wchar_t* suffix : {kStagedSuffix, kSideSuffix})
            longest(names.update, std::wstring(f.target) + suffix);
        longest(names.update, kept + f.target);
    }
    for (const std::wstring& name :
         {std::wstring(kJournalName) + kStagedSuffix, std::wstring(kLockName),
          kept + kKeptRecordName + kStagedSuffix, kept + kInstalledRecordName,
          std::wstring(kObsoleteLibrary)})
        longest(names.update, name);
    for (const wchar_t* name : {L"temp", L"sys.ini", L"ledg.ini"}) longest(names.program, name);
    install::InstallationSettings s;
    s.current_year = year;
    for (const auto& p : tb_packages(s)) longest(names.data, p.target + kStagedSuffix);
    return names;
}

void recover_at_start(const install::InstallationSettings& s, Progress& progress) {
    recover(s.program_dir, progress);
    if (separate_network_folder(s) && writes_network_folder(s)) recover(s.network_dir, progress);
}

void empty_temp_folder(const std::wstring& folder, Progress& progress, SwapEvents* events) {
    const std::wstring temp = folder + L"temp";
    if (const DWORD code = win::make_own_folder(temp, folder); win::in_the_way(code)) {
        tell_in_the_way(events, code, temp, folder);
        return;
    }
    clean_folder(
        temp, [&progress](const std::wstring& path) { progress.log(L"törölve: " + path); }, events,
        folder);
}

}  // namespace ledg::update
