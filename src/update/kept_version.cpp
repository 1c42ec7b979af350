#include "update/kept_version.h"

#include <windows.h>

#include <algorithm>

#include "install/path_utils.h"
#include "platform/win/files.h"
#include "platform/win/win32_error.h"
#include "update/file_error.h"
#include "update/file_staging.h"
#include "update/folder_names.h"
#include "update/program_files.h"

namespace ledg::update {

namespace {

// No half version: the program files of names and a record not yet in place go, and the folder
// when nothing else is in it.
void clear_kept_files(const std::wstring& kept, std::span<const std::wstring> names,
                      const SwapSteps& steps) {
    for (const auto& name : names)
        if (win::file_exists(kept + name)) steps.remove(kept + name);
    const std::wstring staged = kept + kKeptRecordName + kStagedSuffix;
    if (win::file_exists(staged)) steps.remove(staged);
    ::RemoveDirectoryW(kept.c_str());
}

std::wstring facts_text(std::uint64_t size, const Sha256Digest& digest) {
    return std::to_wstring(size) + L" bájt, SHA-256 " + win::from_utf8(to_hex(digest));
}

}  // namespace

std::wstring kept_folder(const std::wstring& folder) {
    return folder + kKeptFolder + std::wstring(L"\\");
}

void make_kept_folder(const std::wstring& folder) {
    const std::wstring kept = kept_folder(folder);
    if (::CreateDirectoryW(kept.c_str(), nullptr)) return;
    const DWORD code = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(kept.c_str());
    if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    throw_create_error(install::remove_backslash(kept), code);
}

std::optional<std::wstring> keep_side_copies(const std::wstring& folder, const Journal& journal,
                                             const SwapSteps& steps, FileDigests* known) {
    const std::wstring kept = kept_folder(folder);
    const std::wstring record = kept + kKeptRecordName;
    // The record goes first: from here until the new one is in place, elozo holds no version.
    if (win::path_exists(record) && !steps.remove(record, win::HoldNeed::Needed))
        return L"a korábban megőrzött változat leírása nem törölhető, az a változat maradt: " +
               record;
    std::vector<std::wstring> names;
    for (const auto& e : journal.entries) names.push_back(e.name);
    try {
        make_kept_folder(folder);
        for (const auto& e : journal.entries) {
            const std::wstring side = folder + e.name + kSideSuffix, into = kept + e.name;
            if (!e.had_old) {
                // The version did not have it: a namesake kept before is no part of it.
                if (win::file_exists(into) && !steps.remove(into, win::HoldNeed::Needed))
                    throw_create_error(into, ERROR_ACCESS_DENIED);
                continue;
            }
            if (win::file_exists(side)) {
                if (const DWORD code = move_file(side, into, true, into, steps.events);
                    code != ERROR_SUCCESS)
                    throw_failure(into, code, into);
                if (steps.events) steps.events->moved(side, into);
            } else if (!win::file_exists(into)) {
                // Neither aside nor kept (moved by an earlier try that was cut off): lost.
                throw_create_error(into, ERROR_FILE_NOT_FOUND);
            }
        }
        // Recorded as each file is now in elozo, so that a restore brings back exactly this.
        // The moves come first: the old files' reading may still be under way.
        std::vector<JournalEntry> files;
        for (const auto& e : journal.entries) {
            if (!e.had_old) {
                files.push_back({e.name, false, 0, {}});
                continue;
            }
            const std::wstring into = kept + e.name;
            auto facts = known ? known->unchanged(e.name, into) : std::nullopt;
            if (!facts) facts = file_facts(into);
            if (!facts) throw_create_error(into, ERROR_READ_FAULT);
            files.push_back({e.name, true, facts->size, facts->sha256});
        }
        const std::string text = format_kept_record(files);
        put_in_place(
            {record, record + kStagedSuffix, std::as_bytes(std::span(text.data(), text.size()))},
            steps.events);
        return std::nullopt;
    } catch (const win::Win32Error& e) {
        clear_kept_files(kept, names, steps);
        return e.text();
    }
}

void clear_half_kept(const std::wstring& folder, std::span<const std::wstring> names,
                     const SwapSteps& steps) {
    const std::wstring kept = kept_folder(folder);
    if (!win::path_exists(kept)) return;
    if (win::path_exists(kept + kKeptRecordName)) {
        const std::wstring staged = kept + kKeptRecordName + kStagedSuffix;
        if (win::file_exists(staged)) steps.remove(staged);
        return;
    }
    clear_kept_files(kept, names, steps);
}

KeptCheck check_kept(const std::wstring& folder) {
    KeptCheck c;
    const std::wstring kept = kept_folder(folder);
    const std::wstring record = kept + kKeptRecordName;
    if (!win::path_exists(record)) return c;
    c.path = record;
    c.state = KeptCheck::State::Damaged;
    std::string text;
    const DWORD code = read_small_file(record, text);
    if (code != ERROR_SUCCESS && code != ERROR_FILE_TOO_LARGE) {
        c.why = win::system_message(code);
        return c;
    }
    const auto files = code != ERROR_SUCCESS ? std::nullopt : parse_kept_record(text);
    if (!files) {
        c.why = L"nem a program leírása, vagy csonka";
        return c;
    }
    // Outside input like the journal: only the program files of this folder, each once, all.
    const auto names = program_file_names();
    Journal named;
    named.entries = *files;
    if (const auto fault = journal_fault(named, names)) {
        c.why = *fault;
        return c;
    }
    if (files->size() != names.size()) {
        c.why = L"nem nevezi meg mind a(z) " + std::to_wstring(names.size()) + L" programfájlt";
        return c;
    }
    for (const auto& name : names)
        c.files.push_back(*std::find_if(files->begin(), files->end(),
                                        [&](const JournalEntry& e) { return e.name == name; }));
    for (const auto& f : c.files) {
        if (!f.had_old) continue;
        const std::wstring path = kept + f.name;
        const auto facts = win::file_exists(path) ? file_facts(path) : std::nullopt;
        if (!facts || facts->size != f.size || facts->sha256 != f.sha256) {
            c.state = KeptCheck::State::Differs;
            c.path = path;
            if (facts) {
                c.found_size = facts->size;
                c.found = facts->sha256;
            }
            return c;
        }
    }
    c.state = KeptCheck::State::Intact;
    c.path = kept;
    return c;
}

std::wstring describe_kept(const KeptCheck& c, const std::wstring& folder) {
    const std::wstring prefix = L"előző változat: ";
    switch (c.state) {
        case KeptCheck::State::None:
            return prefix + L"nincs megőrizve (" + kept_folder(folder) + L")";
        case KeptCheck::State::Damaged:
            return prefix + L"a leírása hibás, nem állítható vissza (" + c.why + L"): " + c.path;
        case KeptCheck::State::Differs: {
            if (!c.found_size)
                return prefix + L"hiányzik vagy nem olvasható a megőrzött fájl: " + c.path;
            const auto recorded = std::find_if(c.files.begin(), c.files.end(), [&](const auto& f) {
                return c.path.ends_with(L"\\" + f.name);
            });
            std::wstring line = prefix + L"eltér a megőrzött fájl: " + c.path + L" (";
            if (recorded != c.files.end())
                line += L"megőrizve " + facts_text(recorded->size, recorded->sha256) + L"; ";
            return line + L"most " + facts_text(*c.found_size, c.found) + L")";
        }
        case KeptCheck::State::Intact:
            break;
    }
    std::size_t kept_files = 0;
    std::wstring without;
    for (const auto& f : c.files) {
        if (f.had_old)
            ++kept_files;
        else
            without += (without.empty() ? L"; nem volt benne: " : L", ") + f.name;
    }
    return prefix + L"megvan és ép (" + c.path + L", " + std::to_wstring(kept_files) + L" fájl" +
           without + L")";
}

}  // namespace ledg::update
