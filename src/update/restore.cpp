/*
 * Brings the kept previous version of the program files back into the folder the update writes,
 * and tells the operator how it ended. restore_previous takes the folder lock, has the kept files
 * checked, asks whether ledgprg.exe can be replaced, and only then passes the checked set to
 * restore_folder, which turns it into a list for replace_files. An obstacle met on the way ends
 * the run with a message and an outcome of its own. One SwapLog, made right after the lock, hears
 * the events of the steps that follow.
 */
#include "update/restore.h"

#include <windows.h>

#include <vector>

#include "install/path_utils.h"
#include "platform/error_text.h"
#include "platform/win/files.h"
#include "platform/win/own_files.h"
#include "platform/win/win32_error.h"
#include "update/file_error.h"
#include "update/file_staging.h"
#include "update/folder_lock.h"
#include "update/program_files.h"
#include "update/swap_log.h"

namespace ledg::update {

namespace {

// The success message is put together from four constants: kRestored, then kReplacedKept or else
// kReplacedNotKept with the reason, then kFolder with the folder.
constexpr wchar_t kRestored[] = L"Az előző programváltozat visszaállítva.\r\r";
constexpr wchar_t kReplacedKept[] =
    L"A most lecserélt változat megmaradt, egy újabb visszaállítás (javit.exe /restore) azt "
    L"hozza vissza.";
constexpr wchar_t kReplacedNotKept[] =
    L"Figyelem: a most lecserélt változat nem maradt meg, egy újabb visszaállítás nem hozhatja "
    L"vissza. Ok: ";
constexpr wchar_t kFolder[] = L"\r\rMappa: ";
// Completed with the path, a colon and what stands there; the lock, a kept file, ledgprg.exe and
// the swap itself can each lead to it.
constexpr wchar_t kNotOwn[] =
    L"Az előző programváltozat nem állítható vissza, mert a helyén hivatkozás vagy eszköz áll "
    L"!\r\rA program nem követi és nem módosítja, a program fájljai nem változtak.\r\r";
constexpr wchar_t kKeptHeld[] =
    L"Az előző programváltozat nem állítható vissza, mert egy megőrzött fájlját egy másik "
    L"program használja !\r\rKérem próbálja újra, ha az a program befejezte. A program fájljai "
    L"nem változtak.\r\rFájl: ";
constexpr wchar_t kNothingKept[] =
    L"Nincs megőrzött előző programváltozat, nincs mit visszaállítani.\r\rMappa: ";
constexpr wchar_t kDamaged[] =
    L"Az előző programváltozat nem állítható vissza, mert a leírása hibás !\r\rA program fájljai "
    L"nem változtak.\r\rFájl: ";
constexpr wchar_t kKeptDiffers[] =
    L"Az előző programváltozat nem állítható vissza, mert egy megőrzött fájlja hiányzik vagy "
    L"megváltozott, amióta megőrződött !\r\rA program fájljai nem változtak.\r\rFájl: ";
constexpr wchar_t kBusy[] =
    L"A program mappáját most egy másik frissítés módosítja !\r\rKérem próbálja újra, ha az "
    L"befejeződött. A program fájljai nem változtak.\r\rMappa: ";
constexpr wchar_t kBlocked[] =
    L"A visszaállítás nem sikerült !\r(Lehet, hogy a Ledgora+ fut a háttérben.)\r\rKérem "
    L"próbálja újra a hiba elhárítás után. A program fájljai nem változtak.\r\rA program "
    L"útvonala: ";
constexpr wchar_t kHeld[] =
    L"A visszaállítás nem sikerült, mert egy fájlt egy másik program használja !\r\rKérem "
    L"próbálja újra, ha az a program befejezte. A program fájljai nem változtak.\r\rFájl: ";
// Unlike the messages above that end in a label for a path, this one is completed with the
// operator's text of the error.
constexpr wchar_t kFailed[] = L"A visszaállítás nem sikerült, a program fájljai nem változtak.\r\r";

}  // namespace

// Relies on kept being Intact: names, sizes and SHA-256 values are taken over from it without
// another look at the files.
Keeping restore_folder(const std::wstring& folder, const KeptCheck& kept, SwapEvents* events) {
    const std::wstring from = kept_folder(folder);
    std::vector<NewFile> files;
    for (const auto& f : kept.files) {
        // The second member stays empty because the content is named by source, a file on disk,
        // instead of being handed over in memory.
        NewFile file{f.name, {}, f.sha256};
        // Copied, not moved: the kept files stay as they are until every file is in place, and
        // a failure or a kill leaves them whole.
        file.source = from + f.name;
        file.source_size = f.size;
        // A file that the previous version did not have must go for the folder to match that
        // version: had_old false gives dropped true.
        file.dropped = !f.had_old;
        files.push_back(std::move(file));
    }
    // The final true asks for the files replaced now to be kept in their turn, which is what lets
    // a second restore return to them.
    return replace_files(folder, files, events, true);
}

// Each return follows exactly one progress.tell, so the operator gets one closing message per run.
// Exceptions other than the three kinds caught around the swap go on to the caller.
RestoreOutcome restore_previous(const install::InstallationSettings& s, Progress& progress,
                                std::chrono::milliseconds hold_budget) {
    const std::wstring folder = update_folder(s);
    // Held until the function returns, so the check of the kept files, the swap and the last
    // clean-up all run under the same lock.
    const FolderLock lock(folder);
    SwapLog events(progress, L"", hold_budget);
    // Has to come before check_kept, the first call that is given events, so that the choice holds
    // for the whole run. The same condition picks the message for a held file further down.
    if (lock.takes_no_file()) events.wait_for_nothing();
    if (lock.busy()) {
        progress.tell(kBusy + folder);
        return RestoreOutcome::Busy;
    }
    if (lock.in_the_way()) {
        const std::wstring what = win::describe_entry(lock.path(), folder);
        events.in_the_way(lock.path(), what);
        progress.tell(kNotOwn + lock.path() + L": " + what);
        return RestoreOutcome::Refused;
    }
    const KeptCheck kept = check_kept(folder, &events);
    progress.log(describe_kept(kept, folder));
    // Only Intact goes on to the swap. A damaged record has its own message but shares the outcome
    // NothingKept, so a caller that looks only at the outcome can't tell it from an empty store.
    switch (kept.state) {
        case KeptCheck::State::None:
            progress.tell(kNothingKept + kept_folder(folder));
            return RestoreOutcome::NothingKept;
        case KeptCheck::State::Damaged:
            progress.tell(kDamaged + kept.path);
            return RestoreOutcome::NothingKept;
        case KeptCheck::State::Differs:
            progress.tell(kKeptDiffers + kept.path);
            return RestoreOutcome::KeptDiffers;
        case KeptCheck::State::Held:
            progress.tell(kKeptHeld + kept.path);
            return RestoreOutcome::Held;
        case KeptCheck::State::NotOwn:
            events.in_the_way(kept.path, kept.why);
            progress.tell(kNotOwn + kept.path + L": " + kept.why);
            return RestoreOutcome::Refused;
        case KeptCheck::State::Intact:
            break;
    }
    // As for the update: a running program is found before anything is touched.
    const std::wstring program = folder + L"ledgprg.exe";
    // A missing ledgprg.exe counts as 0, no refusal, so a folder that has lost the program can
    // still be restored.
    const DWORD refusal = win::path_exists(program) ? replace_refusal(program, &events, folder) : 0;
    if (win::in_the_way(refusal)) {
        const std::wstring what = win::describe_entry(program, folder);
        events.in_the_way(program, what);
        progress.tell(kNotOwn + program + L": " + what);
        return RestoreOutcome::Refused;
    }
    // Any other refusal ends here, after the in-the-way codes were sorted out above; the order
    // decides between Refused and Blocked.
    if (refusal != 0) {
        progress.tell(kBlocked + folder);
        return RestoreOutcome::Blocked;
    }
    // The files that the version brought back did not have, and that go now.
    std::vector<std::wstring> going;
    // Collected before the swap, because afterwards the removed files no longer exist and
    // path_exists could not tell which of them had been there.
    for (const auto& f : kept.files)
        if (!f.had_old && win::path_exists(folder + f.name)) going.push_back(folder + f.name);
    Keeping keeping;
    try {
        keeping = restore_folder(folder, kept, &events);
    } catch (const FileInTheWayError& e) {
        progress.tell(kNotOwn + e.refused() + L": " + e.what_stands());
        return RestoreOutcome::Refused;
    } catch (const FileHeldError& e) {
        // When the lock takes no file, the waits were switched off above, so the error is told as
        // a plain failure and not as a hold that outlasted the wait.
        if (lock.takes_no_file()) {
            progress.tell(kFailed + operator_text(std::current_exception()));
            return RestoreOutcome::Failed;
        }
        progress.tell(kHeld + e.held());
        return RestoreOutcome::Held;
    } catch (const win::Win32Error&) {
        // What failed in the operator's words, with the system's own beside them.
        progress.tell(kFailed + operator_text(std::current_exception()));
        return RestoreOutcome::Failed;
    }
    // Logged only once the swap has succeeded, so a failed run reports no removals.
    for (const auto& path : going)
        progress.log(L"az előző változatban nem volt, eltávolítva: " + path);
    progress.log(L"az előző változat visszaállítva: " + folder);
    // A side copy or temporary file that a hold kept is tried once more.
    if (events.leftovers()) recover_folder(folder, program_file_names(), &events);
    // What the keeping did, as it did it: the message never claims a version it did not keep.
    progress.tell(kRestored +
                  (keeping.state == Keeping::State::Kept ? std::wstring(kReplacedKept)
                                                         : kReplacedNotKept + keeping.why) +
                  kFolder + folder);
    // Restored also covers a replaced version that could not be kept; only the message above tells
    // the two apart.
    return RestoreOutcome::Restored;
}

}  // namespace ledg::update
