// Replacing several files of one folder all or nothing: every new file is staged under a
// temporary name and checked against its bytes, then the old files are moved aside and the new
// ones moved in; a failure puts every old file back. A journal in the folder lets the next start
// finish or undo a replacement that was cut off by a kill or a power loss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "platform/win/file_holds.h"

namespace ledg::update {

struct NewFile {
    std::wstring name;  // file name in the folder
    std::span<const std::byte> bytes;
    std::optional<Sha256Digest> sha256 = std::nullopt;  // of bytes, when known
    // The new file lies on disk instead (a kept previous version brought back): copied from
    // source, of source_size bytes, checked against sha256 (which must then be given).
    std::wstring source = {};
    std::uint64_t source_size = 0;
    // The new version has no such file: the old one goes, and nothing takes its place.
    bool dropped = false;

    std::uint64_t size() const { return source.empty() ? bytes.size() : source_size; }
};

// What a replacement tells its caller on the way (the update's log and window; tests step in
// here), with the waits for files that another program holds.
class SwapEvents : public win::HoldEvents {
  public:
    // A new file is on disk under its temporary name, not yet checked.
    virtual void staged(const std::wstring& /*path*/) {}
    // Every new file is checked and the journal written: the old files are about to move.
    virtual void swapping(const std::wstring& /*folder*/) {}
    // A file renamed while swapping (an old file aside, a new file in), rolling back or
    // recovering (a side copy put back).
    virtual void moved(const std::wstring& /*from*/, const std::wstring& /*to*/) {}
    // A file removed: the journal or a side copy once every new file is in place, a temporary
    // or side file by a roll-back or a recovery.
    virtual void removed(const std::wstring& /*path*/) {}
    // A journal that may not be acted on (it names a file that is not one of the replacement's,
    // or one twice): the folder is treated as having none.
    virtual void refused(const std::wstring& /*journal*/, const std::wstring& /*reason*/) {}
    // The record of the installed version (update/installed_record.h) may not be taken, for
    // reason: it is removed, and the files are read instead.
    virtual void record_refused(const std::wstring& /*record*/, const std::wstring& /*reason*/) {}
    // The old files are kept as the previous version in folder's elozo (update/kept_version.h),
    // or could not be kept, for reason (elozo then holds no part of them).
    virtual void kept(const std::wstring& /*folder*/) {}
    virtual void not_kept(const std::wstring& /*folder*/, const std::wstring& /*reason*/) {}
    // What stands at path is not an own file or folder (a link with where it leads, a device, a
    // folder where a file should be): it was refused, and nothing was done through it.
    virtual void in_the_way(const std::wstring& /*path*/, const std::wstring& /*what*/) {}
    // A link where a file of the folder being emptied stood was removed as a link; what it led
    // to (leads_to, empty when nowhere) is untouched.
    virtual void link_removed(const std::wstring& /*path*/, const std::wstring& /*leads_to*/) {}
    // After the replacement: a new file in place, with its size and the SHA-256 read back.
    virtual void replaced(const std::wstring& /*path*/, std::uint64_t /*size*/,
                          const Sha256Digest& /*sha256*/) {}
};

// What became of the old files that a replacement was asked to keep as the previous version
// (update/kept_version.h): told as it happened, never as it was meant.
struct Keeping {
    enum class State {
        NotAsked,  // nothing to keep (not asked for, or no old file there)
        Kept,      // elozo holds them, with their record
        NotKept,   // they could not be kept (why); elozo holds no part of them
    };
    State state = State::NotAsked;
    std::wstring why;  // NotKept: the reason, as the log says it
};

// Replaces the files in folder (ending in a backslash), in the order given. A replacement that
// an earlier run left cut off is finished or undone first (recover_folder); after that nothing
// is touched unless every old file can be replaced. Every step waits while another program holds
// its file (within the budget of events): a swap that meets a hold waits rather than rolls back.
// A side copy or temporary file that a hold keeps is told to events as left (recover_folder at
// the end of the run or at the next start removes it). Raises the create error of the file (or the
// temporary, side or journal name) that failed, after every old file was put back and every
// temporary and side file removed; a FileHeldError when the failure was a hold that did not end.
// keep: once every new file is in place, the old ones become the previous version kept in elozo
// (update/kept_version.h) instead of being removed; a failure to keep them is told to events and
// leaves the replacement complete. What became of the old files is returned.
Keeping replace_files(const std::wstring& folder, std::span<const NewFile> files,
                      SwapEvents* events = nullptr, bool keep = false);

enum class Recovery {
    Nothing,     // no interrupted replacement (leftover temporary files are removed)
    Refused,     // a journal naming other files was removed unused; leftovers as for Nothing
    Completed,   // the new files were all checked: the replacement was finished
    RolledBack,  // a new file was missing or damaged: every old file was put back
    Unfinished,  // a file could not be moved now; the journal stays for the next start
};

// Finishes or undoes a replacement in folder that was cut off, before anything else uses the
// folder; names are the only files the replacement may have touched: a journal that names
// anything else is refused, and without a journal the leftovers of these names are cleared.
// Every rename and removal is told to events. Never raises for a file that cannot be handled:
// that shows in the result. Holds are waited for (events hear of the waits).
Recovery recover_folder(const std::wstring& folder, std::span<const std::wstring> names,
                        SwapEvents* events = nullptr);

}  // namespace ledg::update
