#include "update/file_swap.h"

#include <windows.h>

#include <optional>

#include "update/file_staging.h"
#include "update/file_digests.h"
#include "update/file_error.h"
#include "update/installed_record.h"
#include "update/kept_version.h"
#include "update/swap_journal.h"
#include "update/swap_steps.h"
#include "platform/win/files.h"
#include "platform/win/handle.h"
#include "platform/win/own_files.h"

namespace ledg::update {

namespace {

// The names of one file of the replacement.
struct Names {
    Names(const std::wstring& folder, const std::wstring& name)
        : target(folder + name), staged(target + kStagedSuffix), side(target + kSideSuffix) {}
    std::wstring target, staged, side;
};

// A name the swap needs is in use. A folder there is named as such: the system's text for the
// code ("file already exists") would send the operator looking for a file.
void refuse_taken(const std::wstring& path, const win::OwnRoot& folder) {
    const win::Entry entry = win::look_at(path, folder);
    if (entry.kind == win::Entry::Kind::Missing) return;
    if (entry.kind == win::Entry::Kind::Link || entry.kind == win::Entry::Kind::Device)
        throw FileInTheWayError(win::refusal_of(entry, win::Shape::File), path, folder);
    if (entry.kind == win::Entry::Kind::Folder)
        throw win::Win32Error::with_text(
            ERROR_ALREADY_EXISTS,
            L"Cannot create file \"" + path +
                L"\". Egy mappa áll a helyén: a frissítés ezt a nevet használja, "
                L"kérem távolítsa el a mappát.");
    throw_create_error(path, ERROR_ALREADY_EXISTS);
}

// Written under a temporary name, flushed and then renamed: a journal is there whole or not at
// all.
void write_journal(const std::wstring& folder, const Journal& journal, SwapEvents* events) {
    const std::wstring path = folder + kJournalName;
    const std::string text = format_journal(journal);
    Staging staging{path, path + kStagedSuffix, std::as_bytes(std::span(text.data(), text.size()))};
    staging.root = folder;
    put_in_place(staging, events);
}

// opened: the code of the journal's open (a hold that did not end, a link in its place).
std::optional<Journal> read_journal(const std::wstring& folder, SwapEvents* events, DWORD& opened) {
    const std::wstring path = folder + kJournalName;
    win::UniqueFile file;
    win::OwnOpen how;
    how.access = GENERIC_READ;
    how.share = FILE_SHARE_READ;
    const DWORD code =
        win::retry_while_held([&] { return win::open_own(path, how, file, folder); }, path, events);
    opened = code;
    tell_in_the_way(events, code, path, folder);
    if (!file) return std::nullopt;
    std::string text(kRecordLimit, '\0');
    DWORD got = 0;
    if (!::ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr))
        return std::nullopt;
    text.resize(got);
    return parse_journal(text);
}

// Every new file is whole: either still staged with the size and SHA-256 of the journal, or
// already in place. A file the new version does not have needs nothing.
bool new_files_ready(const std::wstring& folder, const Journal& journal) {
    for (const auto& e : journal.entries) {
        const Names n(folder, e.name);
        if (e.dropped) continue;
        if (win::file_exists(n.staged)) {
            const auto facts = file_facts(n.staged);
            if (!facts || facts->size != e.size || facts->sha256 != e.sha256) return false;
        } else if (!win::file_exists(n.target)) {
            return false;
        }
    }
    return true;
}

// A file was moved already: the replacement is finished rather than undone.
bool swap_under_way(const std::wstring& folder, const Journal& journal) {
    for (const auto& e : journal.entries) {
        const Names n(folder, e.name);
        if (win::file_exists(n.side) || (!e.dropped && !win::file_exists(n.staged))) return true;
    }
    return false;
}

bool roll_forward(const std::wstring& folder, const Journal& journal, const SwapSteps& steps) {
    for (const auto& e : journal.entries) {
        const Names n(folder, e.name);
        if (e.dropped) {
            // Nothing takes its place: the old file only goes aside.
            if (win::file_exists(n.target) && !win::path_exists(n.side) &&
                steps.move(n.target, n.side, false, n.target) != ERROR_SUCCESS)
                return false;
            continue;
        }
        if (!win::file_exists(n.staged)) continue;  // already in place
        if (win::file_exists(n.target) && !win::path_exists(n.side) &&
            steps.move(n.target, n.side, false, n.target) != ERROR_SUCCESS)
            return false;
        if (steps.move(n.staged, n.target, true, n.target) != ERROR_SUCCESS) return false;
    }
    return true;
}

// The replacement is complete: the old files are kept as the previous version when the journal
// asks for it (with the journal still there, so that a kill meanwhile is finished by the next
// start), then the journal becomes the record of the version installed, then what is left of the
// old files kept aside goes. A side copy that cannot go now (a program started from it meanwhile)
// is removed by a later start.
Keeping finish(const std::wstring& folder, const Journal& journal, const SwapSteps& steps,
               FileDigests* old_files = nullptr) {
    Keeping keeping;
    if (journal.keep) {
        keeping = keep_side_copies(folder, journal, steps, old_files);
        // Whatever the keeping did, the old files are read no more before any is removed.
        if (old_files) old_files->stop();
        if (steps.events) {
            if (keeping.state == Keeping::State::Kept)
                steps.events->kept(folder);
            else
                steps.events->not_kept(folder, keeping.why);
        }
    }
    record_installed(folder, steps);
    for (const auto& e : journal.entries)
        if (win::file_exists(Names(folder, e.name).side)) steps.remove(Names(folder, e.name).side);
    return keeping;
}

// Puts every old file back from what is on disk. swap_started: files may have been swapped, so a
// new file that had no old one is removed too. False when a file could not be handled now.
bool roll_back(const std::wstring& folder, const Journal& journal, bool swap_started,
               const SwapSteps& steps) {
    bool whole = true;
    for (auto e = journal.entries.rbegin(); e != journal.entries.rend(); ++e) {
        const Names n(folder, e->name);
        if (win::file_exists(n.side))
            whole = steps.move(n.side, n.target, true, n.target) == ERROR_SUCCESS && whole;
        else if (swap_started && !e->had_old && !e->dropped && !win::file_exists(n.staged) &&
                 win::file_exists(n.target))
            whole = steps.remove(n.target, win::HoldNeed::Needed) == ERROR_SUCCESS && whole;
    }
    // A temporary file still held is no part of either version: the old files are all back,
    // and it goes at the end of the run or at the next start.
    for (const auto& e : journal.entries) {
        const Names n(folder, e.name);
        if (win::file_exists(n.staged)) steps.remove(n.staged);
    }
    return whole;
}

// The journal is marked first, so that a start after a kill goes on undoing; it goes once every
// old file is back, and stays for the next start otherwise.
bool undo(const std::wstring& folder, Journal journal, bool swap_started, const SwapSteps& steps) {
    if (swap_started) {
        journal.state = Journal::State::RollBack;
        try {
            write_journal(folder, journal, steps.events);
        } catch (const win::Win32Error&) {
            // The commit journal stays; a later start then finishes the replacement instead.
        }
    }
    if (!roll_back(folder, journal, swap_started, steps)) return false;
    if (swap_started) steps.remove(folder + kJournalName);
    return true;
}

// Without a journal no replacement was under way: staged files are leftovers, and a side copy is
// either superseded by its file or the only copy left.
void clear_leftovers(const std::wstring& folder, std::span<const std::wstring> names,
                     const SwapSteps& steps) {
    clear_half_kept(folder, names, steps);
    for (const auto& name : names) {
        const Names n(folder, name);
        if (win::file_exists(n.staged)) steps.remove(n.staged);
        if (!win::file_exists(n.side)) continue;
        if (win::file_exists(n.target))
            steps.remove(n.side);
        else
            steps.move(n.side, n.target, false, n.target);
    }
}

}  // namespace

Keeping replace_files(const std::wstring& folder, std::span<const NewFile> files,
                      SwapEvents* events, bool keep) {
    std::vector<std::wstring> names;
    for (const auto& f : files) names.push_back(f.name);
    recover_folder(folder, names, events);
    const SwapSteps steps{events, win::OwnRoot(folder)};
    const win::OwnRoot& root = steps.root;

    // Nothing is touched unless every old file can go and every name the swap needs is free.
    Journal journal;
    for (const auto& f : files) {
        const Names n(folder, f.name);
        check_replaceable(n.target, events, root);
        refuse_taken(n.staged, root);
        refuse_taken(n.side, root);
        journal.entries.push_back(
            {f.name, win::file_exists(n.target), f.dropped ? 0 : f.size(), {}, f.dropped});
        // Only what was there before is worth keeping.
        journal.keep = journal.keep || (keep && journal.entries.back().had_old);
    }
    refuse_taken(folder + kJournalName, root);

    // What the kept version's record needs of the old files is taken from the record of the
    // version they are, or read while the new ones are written and checked: the folder is
    // locked, and nothing of the update changes them.
    std::optional<FileDigests> old_files;
    if (journal.keep) {
        std::vector<std::pair<std::wstring, std::wstring>> old;
        for (const auto& e : journal.entries)
            if (e.had_old) old.emplace_back(e.name, folder + e.name);
        old_files.emplace(std::move(old), read_installed_record(folder, names, steps));
    }
    bool swap_started = false, journal_in_place = false;
    try {
        std::vector<Staging> staging;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const NewFile& f = files[i];
            if (f.dropped) continue;
            const Names n(folder, f.name);
            staging.push_back(
                {n.target, n.staged, f.bytes, f.sha256, f.source, f.source_size, root});
            // What the check must find; a file copied from disk always comes with it.
            journal.entries[i].sha256 = f.sha256 ? *f.sha256 : sha256(f.bytes);
        }
        // The journal is written while the new files are flushed and checked: it says what each
        // must be, and a start that finds it before a file has moved undoes the replacement.
        // Should a check fail, it goes before the staged files do, so that no start takes a
        // missing staged file for one already moved in.
        const WhileStaged journal_meanwhile{
            [&] {
                write_journal(folder, journal, events);
                journal_in_place = true;
            },
            [&] {
                if (journal_in_place && steps.remove(folder + kJournalName) != ERROR_SUCCESS)
                    return false;
                journal_in_place = false;
                return true;
            }};
        stage_files(
            staging,
            [events](const std::wstring& staged) {
                if (events) events->staged(staged);
            },
            events, journal_meanwhile);
        swap_started = true;
        if (events) events->swapping(folder);
        for (const auto& e : journal.entries) {
            const Names n(folder, e.name);
            const auto move_or_raise = [&](const std::wstring& from, const std::wstring& to,
                                           bool replace) {
                if (const DWORD code =
                        move_file(from, to, replace, n.target, events, win::HoldNeed::Needed, root);
                    code != ERROR_SUCCESS)
                    throw_failure(n.target, code, win::in_the_way(code) ? from : n.target, folder);
                if (events) events->moved(from, to);
            };
            if (e.had_old) move_or_raise(n.target, n.side, false);
            if (!e.dropped) move_or_raise(n.staged, n.target, true);
        }
    } catch (...) {
        old_files.reset();
        // A journal that could not be withdrawn keeps the staged files with it: the next start
        // (or the end of this run) undoes them together.
        if (swap_started || !journal_in_place) undo(folder, journal, swap_started, steps);
        throw;
    }
    const Keeping keeping = finish(folder, journal, steps, old_files ? &*old_files : nullptr);
    if (events)
        for (const auto& e : journal.entries)
            if (!e.dropped) events->replaced(folder + e.name, e.size, e.sha256);
    return keeping;
}

Recovery recover_folder(const std::wstring& folder, std::span<const std::wstring> names,
                        SwapEvents* events) {
    const SwapSteps steps{events, win::OwnRoot(folder)};
    const std::wstring journal_path = folder + kJournalName;
    // A journal that never got its name.
    if (win::file_exists(journal_path + kStagedSuffix)) steps.remove(journal_path + kStagedSuffix);

    if (!win::file_exists(journal_path)) {
        clear_leftovers(folder, names, steps);
        return Recovery::Nothing;
    }

    DWORD opened = ERROR_SUCCESS;
    auto journal = read_journal(folder, events, opened);
    // A journal that another program does not let go of is read at the next start, rather than
    // taken for one that cannot be read.
    if (win::is_hold(opened, journal_path)) return Recovery::Unfinished;
    // A link or a device at its name is no journal of this folder: nothing it leads to is read
    // or touched, and the folder has none.
    if (win::in_the_way(opened)) {
        clear_leftovers(folder, names, steps);
        return Recovery::Refused;
    }
    if (!journal) {
        // Not a journal this program can read: the safe way back is every side copy restored.
        journal.emplace();
        journal->state = Journal::State::RollBack;
        for (const auto& name : names) journal->entries.push_back({name, true, 0, {}});
    } else if (const auto fault = journal_fault(*journal, names)) {
        // Planted, or left by something else: nothing it names is touched.
        if (events) events->refused(journal_path, *fault);
        steps.remove(journal_path);
        clear_leftovers(folder, names, steps);
        return Recovery::Refused;
    }
    // Before the first file moved, the old files are all still in place: undoing costs nothing
    // and keeps the program the shop had. Once one has moved, the checked new files go in.
    if (journal->state == Journal::State::Commit && swap_under_way(folder, *journal) &&
        new_files_ready(folder, *journal) && roll_forward(folder, *journal, steps)) {
        finish(folder, *journal, steps);
        return Recovery::Completed;
    }
    return undo(folder, *journal, true, steps) ? Recovery::RolledBack : Recovery::Unfinished;
}

}  // namespace ledg::update
