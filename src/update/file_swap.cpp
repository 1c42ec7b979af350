#include "update/file_swap.h"

#include <windows.h>

#include <optional>

#include "update/file_staging.h"
#include "update/file_error.h"
#include "update/swap_journal.h"
#include "platform/win/files.h"
#include "platform/win/handle.h"

namespace ledg::update {

namespace {

// A journal is a few hundred bytes; anything much larger is not one.
constexpr DWORD kJournalLimit = 64 * 1024;

bool exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD move(const std::wstring& from, const std::wstring& to, bool replace) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return ::MoveFileExW(from.c_str(), to.c_str(), flags) ? ERROR_SUCCESS : ::GetLastError();
}

// The names of one file of the replacement.
struct Names {
    Names(const std::wstring& folder, const std::wstring& name)
        : target(folder + name), staged(target + kStagedSuffix), side(target + kSideSuffix) {}
    std::wstring target, staged, side;
};

void refuse_taken(const std::wstring& path) {
    if (exists(path)) throw_create_error(path, ERROR_ALREADY_EXISTS);
}

// Written under a temporary name, flushed and then renamed: a journal is there whole or not at
// all.
void write_journal(const std::wstring& folder, const Journal& journal) {
    const std::wstring path = folder + kJournalName;
    const std::string text = format_journal(journal);
    put_in_place({path, path + kStagedSuffix, std::as_bytes(std::span(text.data(), text.size()))});
}

std::optional<Journal> read_journal(const std::wstring& path) {
    win::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    if (!file) return std::nullopt;
    std::string text(kJournalLimit, '\0');
    DWORD got = 0;
    if (!::ReadFile(file.get(), text.data(), kJournalLimit, &got, nullptr)) return std::nullopt;
    text.resize(got);
    return parse_journal(text);
}

// Every new file is whole: either still staged with the size and SHA-256 of the journal, or
// already in place.
bool new_files_ready(const std::wstring& folder, const Journal& journal) {
    for (const auto& e : journal.entries) {
        const Names n(folder, e.name);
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
        if (win::file_exists(n.side) || !win::file_exists(n.staged)) return true;
    }
    return false;
}

bool roll_forward(const std::wstring& folder, const Journal& journal) {
    for (const auto& e : journal.entries) {
        const Names n(folder, e.name);
        if (!win::file_exists(n.staged)) continue;  // already in place
        if (win::file_exists(n.target) && !exists(n.side) &&
            move(n.target, n.side, false) != ERROR_SUCCESS)
            return false;
        if (move(n.staged, n.target, true) != ERROR_SUCCESS) return false;
    }
    return true;
}

// The replacement is complete: the journal goes first, then the old files kept aside. A side
// copy that cannot go now (a program started from it meanwhile) is removed by a later start.
void finish(const std::wstring& folder, const Journal& journal, SwapEvents* events) {
    const auto remove = [events](const std::wstring& path) {
        if (win::delete_file(path) && events) events->removed(path);
    };
    remove(folder + kJournalName);
    for (const auto& e : journal.entries)
        if (win::file_exists(Names(folder, e.name).side)) remove(Names(folder, e.name).side);
}

// Puts every old file back from what is on disk. swap_started: files may have been swapped, so a
// new file that had no old one is removed too. False when a file could not be handled now.
bool roll_back(const std::wstring& folder, const Journal& journal, bool swap_started) {
    bool whole = true;
    for (auto e = journal.entries.rbegin(); e != journal.entries.rend(); ++e) {
        const Names n(folder, e->name);
        if (win::file_exists(n.side))
            whole = move(n.side, n.target, true) == ERROR_SUCCESS && whole;
        else if (swap_started && !e->had_old && !win::file_exists(n.staged) &&
                 win::file_exists(n.target))
            whole = win::delete_file(n.target) && whole;
    }
    for (const auto& e : journal.entries) {
        const Names n(folder, e.name);
        if (win::file_exists(n.staged)) whole = win::delete_file(n.staged) && whole;
    }
    return whole;
}

// The journal is marked first, so that a start after a kill goes on undoing; it goes once every
// old file is back, and stays for the next start otherwise.
bool undo(const std::wstring& folder, Journal journal, bool swap_started) {
    if (swap_started) {
        journal.state = Journal::State::RollBack;
        try {
            write_journal(folder, journal);
        } catch (const win::Win32Error&) {
            // The commit journal stays; a later start then finishes the replacement instead.
        }
    }
    if (!roll_back(folder, journal, swap_started)) return false;
    if (swap_started) win::delete_file(folder + kJournalName);
    return true;
}

}  // namespace

void replace_files(const std::wstring& folder, std::span<const NewFile> files, SwapEvents* events) {
    std::vector<std::wstring> names;
    for (const auto& f : files) names.push_back(f.name);
    recover_folder(folder, names);

    // Nothing is touched unless every old file can go and every name the swap needs is free.
    Journal journal;
    for (const auto& f : files) {
        const Names n(folder, f.name);
        check_replaceable(n.target);
        refuse_taken(n.staged);
        refuse_taken(n.side);
        journal.entries.push_back({f.name, win::file_exists(n.target), f.bytes.size(), {}});
    }
    refuse_taken(folder + kJournalName);

    bool swap_started = false;
    try {
        std::vector<Staging> staging;
        for (const auto& f : files) {
            const Names n(folder, f.name);
            staging.push_back({n.target, n.staged, f.bytes, f.sha256});
        }
        const auto digests = stage_files(staging, [events](const std::wstring& staged) {
            if (events) events->staged(staged);
        });
        for (std::size_t i = 0; i < files.size(); ++i) journal.entries[i].sha256 = digests[i];
        write_journal(folder, journal);
        swap_started = true;
        if (events) events->swapping(folder);
        for (const auto& e : journal.entries) {
            const Names n(folder, e.name);
            const auto move_or_raise = [&](const std::wstring& from, const std::wstring& to,
                                           bool replace) {
                if (const DWORD code = move(from, to, replace); code != ERROR_SUCCESS)
                    throw_create_error(n.target, code);
                if (events) events->moved(from, to);
            };
            if (e.had_old) move_or_raise(n.target, n.side, false);
            move_or_raise(n.staged, n.target, true);
        }
    } catch (...) {
        undo(folder, journal, swap_started);
        throw;
    }
    finish(folder, journal, events);
    if (events)
        for (const auto& e : journal.entries) events->replaced(folder + e.name, e.size, e.sha256);
}

Recovery recover_folder(const std::wstring& folder, std::span<const std::wstring> names) {
    const std::wstring journal_path = folder + kJournalName;
    win::delete_file(journal_path + kStagedSuffix);  // a journal that never got its name

    if (!win::file_exists(journal_path)) {
        // No replacement was under way: staged files are leftovers, and a side copy is either
        // superseded by its file or the only copy left.
        for (const auto& name : names) {
            const Names n(folder, name);
            win::delete_file(n.staged);
            if (!win::file_exists(n.side)) continue;
            if (win::file_exists(n.target))
                win::delete_file(n.side);
            else
                move(n.side, n.target, false);
        }
        return Recovery::Nothing;
    }

    auto journal = read_journal(journal_path);
    if (!journal) {
        // Not a journal this program can read: the safe way back is every side copy restored.
        journal.emplace();
        journal->state = Journal::State::RollBack;
        for (const auto& name : names) journal->entries.push_back({name, true, 0, {}});
    }
    // Before the first file moved, the old files are all still in place: undoing costs nothing
    // and keeps the program the shop had. Once one has moved, the checked new files go in.
    if (journal->state == Journal::State::Commit && swap_under_way(folder, *journal) &&
        new_files_ready(folder, *journal) && roll_forward(folder, *journal)) {
        finish(folder, *journal, nullptr);
        return Recovery::Completed;
    }
    return undo(folder, *journal, true) ? Recovery::RolledBack : Recovery::Unfinished;
}

}  // namespace ledg::update
