// The update: the program files replaced in the network or the local program folder,
// obsolete files removed, the TB packages written, the temporary folder emptied.
#include <windows.h>

#include <exception>
#include <vector>

#include "app/U_conv.h"
#include "app/file_staging.h"
#include "app/file_swap.h"
#include "app/folder_cleanup.h"
#include "app/folder_lock.h"
#include "app/payload.h"
#include "app/payload_error.h"
#include "app/program_files.h"
#include "app/swap_log.h"
#include "app/update_log.h"
#include "app/update_progress.h"
#include "install/path_utils.h"
#include "install/settings.h"
#include "platform/checked.h"
#include "platform/win/files.h"
#include "platform/win/win32_error.h"
#include "ui/message_dialog.h"
#include "ui/text_utils.h"

namespace ledg::app {

namespace {

constexpr const wchar_t* kEreportFiles[] = {
    L"ejel_out.txt", L"ejel_start.cmd",   L"ejelent.ex",     L"ejelent_jo.exe", L"libcurl-4.dll",
    L"libeay32.dll", L"libejelentes.dll", L"libiconv-2.dll", L"libssl32.dll",   L"zlib1.dll"};

constexpr wchar_t kObsoleteLibrary[] = L"micraecoopenedplu.dll";

constexpr wchar_t kNetworkFailure[] =
    L"A hálózati frissítés nem sikerült !\r(Lehet, hogy a Ledgora+ fut a háttérben.)\r\r"
    L"Kérem próbálja újra a hiba elhárítás után.\r\rHálózati útvonal: ";
constexpr wchar_t kLocalFailure[] =
    L"A saját gépen a frissítés nem sikerült !\r(Lehet, hogy a Ledgora+ fut a háttérben.)\r\r"
    L"Kérem próbálja újra a hiba elhárítás után.\r\rA program útvonala: ";

constexpr wchar_t kBusy[] =
    L"A program mappáját most egy másik frissítés módosítja !\r(Egy másik javit.exe fut erre a "
    L"mappára.)\r\rKérem próbálja újra, ha az befejeződött.\r\rMappa: ";

constexpr wchar_t kHeld[] =
    L"A frissítés nem sikerült, mert egy fájlt egy másik program használja !\r(Például "
    L"víruskereső, mentő- vagy szinkronizáló program, megnyitott súgó.)\r\rKérem próbálja "
    L"újra, ha az a program befejezte.\r\rFájl: ";

// Deletes a file that may or may not be there; true when it was there and is gone.
bool remove_if_there(const std::wstring& path, win::HoldEvents* events) {
    return win::retry_while_held([&] { return win::result_of(win::delete_file(path)); }, path,
                                 events) == ERROR_SUCCESS;
}

constexpr wchar_t kReadOnlyFolder[] = L"A mappába nem lehet írni (csak olvasható vagy nincs jog).";
constexpr wchar_t kReadOnlyFile[] = L"A program fájlja csak olvasható.";

// Why the network folder that indit.ini names is not there to be updated.
std::wstring why_unreached(const std::wstring& network_dir) {
    const std::wstring folder = install::remove_backslash(network_dir);
    const auto last = folder.rfind(L'\\');
    const std::wstring base = last == std::wstring::npos ? std::wstring() : folder.substr(0, last);
    if (base.empty() || !install::make_folder(base, false))
        return L"a mappa nem érhető el: " + install::add_backslash(base);
    return L"az évmappa nem hozható létre";
}

}  // namespace

void TAbl_konv::start() {
    auto& s = install::settings();
    if (s.program_dir.find(s.current_year) == std::wstring::npos) {
        ui::show_info(L"Hibás év van az útvonalban !");
        return;
    }
    Jelol();
    // The copying blocks the window: the first mark must be on screen before it starts.
    repaint();

    UpdateProgress progress = update_progress();
    const bool network = install::make_folder(s.network_dir, false);
    const std::wstring& target = network ? s.network_dir : s.program_dir;
    // indit.ini names a network folder that is not there: the program folder is updated, and
    // the operator and the scripts learn that the workstations keep the old program.
    std::wstring unreached;
    if (!network && !s.network_dir.empty()) {
        unreached = why_unreached(s.network_dir);
        log(L"figyelmeztetés: a hálózati mappa nem frissül (" + unreached + L"): " + s.network_dir +
            L"; a frissítés a helyi programmappába megy: " + s.program_dir);
    }

    // One update of a folder at a time: another run that holds it is left to finish.
    const FolderLock lock(target);
    if (lock.busy()) {
        ui::show_info(kBusy + target);
        Jelol_torol();
        return;
    }
    // A program that cannot be replaced (running, held open, read-only) is found before
    // anything of the folder is touched. Windows lets a running program be renamed, so the test
    // is the open that Windows refuses to a running program, not a rename.
    // A scanner's hold of a moment is waited out first. A folder that takes no file (the lock
    // file could not be made there) refuses every file for that reason, not for another
    // program's hold: nothing there is waited for.
    if (lock.takes_no_file()) progress.wait_for_nothing();
    if (win::file_exists(target + L"ledgprg.exe") &&
        !can_replace(target + L"ledgprg.exe", &progress)) {
        std::wstring failure =
            network ? kNetworkFailure + s.network_dir : kLocalFailure + s.program_dir;
        // A read-only folder or file is said plainly: the running program is only a guess.
        if (!lock.taken())
            failure += std::wstring(L"\r") + kReadOnlyFolder;
        else if (::GetFileAttributesW((target + L"ledgprg.exe").c_str()) & FILE_ATTRIBUTE_READONLY)
            failure += std::wstring(L"\r") + kReadOnlyFile;
        ui::show_info(failure);
        Jelol_torol();
        return;
    }
    // All five files or none: staged and checked first, then swapped, the old ones put back
    // when anything fails.
    std::vector<NewFile> files;
    for (const auto& f : kProgramFiles) {
        const wchar_t* resource = network ? f.network_resource : f.local_resource;
        files.push_back({f.target, resource_data(resource), recorded_sha256(resource)});
    }
    try {
        replace_files(target, files, &progress);
    } catch (const FileHeldError& e) {
        // The folder's own refusal is the create error it always was.
        if (lock.takes_no_file()) throw;
        // Waited out as long as a person waits: what holds the file does not let go. The old
        // program is in place again; this is no fault of the update.
        ui::show_info(kHeld + e.held());
        Jelol_torol();
        return;
    }

    remove_obsolete_library(progress);
    remove_ereport_files(progress);
    Jelol();
    install_packages(progress);
    Jelol();

    if (!silent)
        ui::show_info(unreached.empty()
                          ? std::wstring(L"Verzió frissítés sikeresen megtörtént !")
                          : L"Verzió frissítés sikeresen megtörtént !\r\rFigyelem: csak ezen a "
                            L"gépen! Az indit.ini hálózati mappája nem frissült (" +
                                unreached + L"):\r" + s.network_dir);
    Temptorol(s.program_dir);
    // A side copy or temporary file that a hold kept is tried once more; what is still held
    // goes at the next start.
    if (progress.leftovers()) {
        std::vector<std::wstring> names;
        for (const auto& f : kProgramFiles) names.emplace_back(f.target);
        recover_folder(target, names, &progress);
    }
    network_missed_ = !unreached.empty();
    update_completed_ = true;
    close();
}

UpdateProgress TAbl_konv::update_progress(const std::wstring& prefix) {
    return UpdateProgress(JvInstallLabel1, *this, log_, prefix);
}

// Leftovers of older versions: their removal never stops the update.
void TAbl_konv::remove_obsolete_library(win::HoldEvents& events) {
    const auto& s = install::settings();
    const auto remove = [this, &events](const std::wstring& path) {
        try {
            if (remove_if_there(path, &events)) log(L"törölve: " + path);
        } catch (...) {
        }
    };
    // Without a network folder there is no second copy of the library to look for.
    if (!s.network_dir.empty() && s.network_dir != s.program_dir &&
        win::file_exists(s.network_dir + kObsoleteLibrary))
        remove(s.network_dir + kObsoleteLibrary);
    remove(s.program_dir + kObsoleteLibrary);
}

void TAbl_konv::remove_ereport_files(win::HoldEvents& events) {
    const std::wstring& folder = install::settings().helper_dir;
    for (const wchar_t* name : kEreportFiles) {
        try {
            if (remove_if_there(folder + name, &events)) log(L"törölve: " + folder + name);
        } catch (...) {
            // Obsolete e-reporting files: whatever is left stays.
        }
    }
}

// The TB packages, one by one; a failure is told and the update goes on.
void TAbl_konv::install_packages(win::HoldEvents& events) {
    const auto& s = install::settings();
    std::wstring writing;
    try {
        Jelol();
        const std::wstring log_dir = s.data_dir + L"..\\LOG\\";
        writing = log_dir + ui::upper_case_hungarian(L"gyse" + s.current_year + L".ZIP");
        log(written_event(writing,
                          save_resource(L"gyse" + s.current_year + L"zip", writing, &events)));
        writing = log_dir + ui::upper_case_hungarian(L"tcsop.ZIP");
        log(written_event(writing, save_resource(L"tcsopzip", writing, &events)));
    } catch (const std::exception&) {
        packages_failed_ = true;
        ui::show_info(L"Hiba történt a TB állományok telepítése során.\r" + writing);
    }
}

void TAbl_konv::log(const std::wstring& event) const {
    if (log_) log_->write(event);
}

void TAbl_konv::Jelol() {
    const auto lines = static_cast<std::int32_t>(JvInstallLabel1.line_count());
    if (checklist_step_ >= lines) return;
    const gui::FontStyle bold{true, false, false};
    if (checklist_step_ == 0) {
        JvInstallLabel1.set_line_exclusive(0, 0, bold);
    } else {
        JvInstallLabel1.set_line(static_cast<std::size_t>(checklist_step_), 0, bold);
        JvInstallLabel1.set_line(static_cast<std::size_t>(checklist_step_ - 1), 1,
                                 JvInstallLabel1.font().style);
    }
    ++checklist_step_;
}

void TAbl_konv::Jelol_torol() {
    const auto lines = checked<std::uint8_t>(JvInstallLabel1.line_count());
    for (std::size_t i = 0; i < lines; ++i)
        JvInstallLabel1.set_line(i, -1, JvInstallLabel1.font().style);
    checklist_step_ = 0;
}

void TAbl_konv::Temptorol(const std::wstring& hol) {
    install::make_folder(hol + L"temp", true);
    UpdateProgress progress = update_progress();
    clean_folder(
        hol + L"temp", [this](const std::wstring& path) { log(L"törölve: " + path); }, &progress);
}

}  // namespace ledg::app
