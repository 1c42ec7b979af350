// Emptying a folder of its files.
#include "update/folder_cleanup.h"

#include <windows.h>

#include "install/path_utils.h"
#include "platform/win/handle.h"
#include "platform/win/own_files.h"
#include "update/swap_steps.h"

namespace ledg::update {

namespace {

// The old volume-label attribute bit; the enumeration may still report it for a drive's label.
constexpr DWORD kVolumeLabel = 0x8;

}  // namespace

bool clean_folder(const std::wstring& folder,
                  const std::function<void(const std::wstring&)>& removed, SwapEvents* events,
                  const win::OwnRoot& root) {
    std::wstring f = install::add_backslash(folder);
    // A drive root keeps its backslash: "C:" alone would mean the drive's current folder.
    const bool drive_root = f.size() == 3 && f[1] == L':' && f[2] == L'\\';
    if (!drive_root) f = install::remove_backslash(f);
    const win::OwnRoot base = root.empty() ? win::OwnRoot(f) : root;
    if (const DWORD code = win::refusal_of(win::look_at(f, drive_root ? win::OwnRoot() : base),
                                           win::Shape::Folder);
        code != ERROR_SUCCESS) {
        tell_in_the_way(events, code, f, base);
        return false;
    }

    const std::wstring prefix = install::folder_prefix(f);
    bool result = true;
    WIN32_FIND_DATAW entry{};
    win::UniqueFind search(::FindFirstFileW((prefix + L"*.*").c_str(), &entry));
    if (!search) return result;
    do {
        const std::wstring name = entry.cFileName;
        if (name.empty() || name[0] == L'.') continue;
        if (entry.dwFileAttributes & kVolumeLabel) continue;
        const std::wstring path = prefix + name;
        // A link (Wine shows one to a file as a plain file) goes as a link; a subfolder stays.
        const win::Entry e = win::look_at(path, base);
        if (e.kind == win::Entry::Kind::Link) {
            const DWORD code = win::remove_link(path, base);
            if (code == ERROR_SUCCESS) {
                if (events) events->link_removed(path, e.leads_to);
            } else {
                tell_in_the_way(events, win::kLinkInTheWay, path, base);
                result = false;
            }
            continue;
        }
        if (e.kind == win::Entry::Kind::Folder ||
            (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // Read-only files would refuse the deletion: their attributes go first.
        const DWORD code =
            win::retry_while_held([&] { return win::delete_own_file(path, base, true); }, path,
                                  events, win::HoldNeed::Leftover);
        const bool deleted = code == ERROR_SUCCESS;
        if (deleted && removed) removed(path);
        if (!deleted) tell_in_the_way(events, code, path, base);
        if (!deleted && events && win::is_hold(code, path)) events->left(path);
        result = deleted && result;
    } while (::FindNextFileW(search.get(), &entry));
    return result;
}

}  // namespace ledg::update
