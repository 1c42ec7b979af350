#include "update/kept_version.h"

#include <windows.h>

#include <algorithm>

#include "install/path_utils.h"
#include "platform/win/files.h"
#include "platform/win/own_files.h"
#include "platform/win/win32_error.h"
#include "update/file_error.h"
#include "update/file_staging.h"
#include "update/folder_names.h"
#include "update/program_files.h"

namespace ledg::update {

namespace {

// Whether folder's elozo is a plain folder of its own that may be worked in: nothing there (no
// kept version), or a link, a device or a file in its place, which is told and left as it is.
bool kept_folder_is_ours(const std::wstring& folder, const SwapSteps& steps) {
    const std::wstring kept = kept_folder(folder);
    const DWORD code = win::refusal_of(win::look_at(kept, steps.root), win::Shape::Folder);
    if (code == win::kLinkInTheWay || code == win::kDeviceInTheWay)
        tell_in_the_way(steps.events, code, install::remove_backslash(kept), steps.root);
    return code == ERROR_SUCCESS;
}

// No half version: the program files of names and a record not yet in place go, and the folder
// when nothing else is in it.
void clear_kept_files(const std::wstring& folder, std::span<const std::wstring> names,
                      const SwapSteps& steps) {
    if (!kept_folder_is_ours(folder, steps)) return;
    const std::wstring kept = kept_folder(folder);
    for (const auto& name : names)
        if (win::path_exists(kept + name)) steps.remove(kept + name);
    const std::wstring staged = kept + kKeptRecordName + kStagedSuffix;
    if (win::path_exists(staged)) steps.remove(staged);
    win::remove_own_folder(kept, steps.root);
}

std::wstring facts_text(std::uint64_t size, const Sha256Digest& digest) {
    return std::to_wstring(size) + L" bájt, SHA-256 " + win::from_utf8(to_hex(digest));
}

Keeping not_kept(std::wstring why) { return {Keeping::State::NotKept, std::move(why)}; }

}  // namespace

std::wstring kept_folder(const std::wstring& folder) {
    return folder + kKeptFolder + std::wstring(L"\\");
}

void make_kept_folder(const std::wstring& folder) {
    const std::wstring kept = kept_folder(folder);
    const DWORD code = win::make_own_folder(kept, folder);
    if (code == ERROR_SUCCESS) return;
    // A file in its way is named as it always was: the system's "already exists".
    throw_create_error(install::remove_backslash(kept),
                       code == win::kFileInTheWay ? DWORD(ERROR_ALREADY_EXISTS) : code, folder);
}

Keeping keep_side_copies(const std::wstring& folder, const Journal& journal, const SwapSteps& steps,
                         FileDigests* known) {
    const std::wstring kept = kept_folder(folder);
    const std::wstring record = kept + kKeptRecordName;
    // Nothing is looked for in an elozo that is not a folder of its own.
    const win::Entry at_kept = win::look_at(kept, steps.root);
    if (at_kept.kind != win::Entry::Kind::Missing && at_kept.kind != win::Entry::Kind::Folder) {
        const DWORD code = win::refusal_of(at_kept, win::Shape::Folder);
        tell_in_the_way(steps.events, code, install::remove_backslash(kept), steps.root);
        return not_kept(
            create_error(install::remove_backslash(kept),
                         code == win::kFileInTheWay ? DWORD(ERROR_ALREADY_EXISTS) : code,
                         steps.root)
                .text());
    }
    // The record goes first: from here until the new one is in place, elozo holds no version.
    if (at_kept.kind == win::Entry::Kind::Folder && win::path_exists(record)) {
        if (const DWORD code = steps.remove(record, win::HoldNeed::Needed); code != ERROR_SUCCESS)
            return not_kept(L"a korábban megőrzött változat leírása nem törölhető (" +
                            step_text(code, record, steps.root) + L"), az a változat maradt: " +
                            record);
    }
    std::vector<std::wstring> names;
    for (const auto& e : journal.entries) names.push_back(e.name);
    try {
        make_kept_folder(folder);
        for (const auto& e : journal.entries) {
            const std::wstring side = folder + e.name + kSideSuffix, into = kept + e.name;
            if (!e.had_old) {
                // The version did not have it: a namesake kept before is no part of it.
                if (win::path_exists(into))
                    if (const DWORD code = steps.remove(into, win::HoldNeed::Needed);
                        code != ERROR_SUCCESS)
                        throw_failure(into, code, into, steps.root);
                continue;
            }
            if (win::path_exists(side)) {
                if (const DWORD code = steps.move(side, into, true, into); code != ERROR_SUCCESS)
                    throw_failure(into, code, into, steps.root);
            } else if (!win::path_exists(into)) {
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
            if (!facts) {
                FileFacts read;
                if (const DWORD code = read_facts(into, read, steps.events, steps.root);
                    code != ERROR_SUCCESS)
                    throw_failure(into, code, into, steps.root);
                facts = read;
            }
            files.push_back({e.name, true, facts->size, facts->sha256});
        }
        const std::string text = format_kept_record(files);
        Staging staging{record, record + kStagedSuffix,
                        std::as_bytes(std::span(text.data(), text.size()))};
        staging.root = steps.root;
        put_in_place(staging, steps.events);
        return {Keeping::State::Kept, {}};
    } catch (const win::Win32Error& e) {
        // The old files are let go of first: what is held stays until its last handle closes.
        if (known) known->stop();
        clear_kept_files(folder, names, steps);
        return not_kept(e.text());
    }
}

void clear_half_kept(const std::wstring& folder, std::span<const std::wstring> names,
                     const SwapSteps& steps) {
    const std::wstring kept = kept_folder(folder);
    if (!kept_folder_is_ours(folder, steps)) return;
    if (win::path_exists(kept + kKeptRecordName)) {
        const std::wstring staged = kept + kKeptRecordName + kStagedSuffix;
        if (win::path_exists(staged)) steps.remove(staged);
        return;
    }
    clear_kept_files(folder, names, steps);
}

KeptCheck check_kept(const std::wstring& folder, win::HoldEvents* events) {
    KeptCheck c;
    const win::OwnRoot root(folder);
    const std::wstring kept = kept_folder(folder);
    const std::wstring record = kept + kKeptRecordName;
    // What stands at elozo or at the record is looked at, never followed.
    for (const std::wstring& path : {install::remove_backslash(kept), record}) {
        const win::Entry e = win::look_at(path, root);
        if (e.kind == win::Entry::Kind::Missing) return c;
        if (e.kind == win::Entry::Kind::Link || e.kind == win::Entry::Kind::Device) {
            c.state = KeptCheck::State::NotOwn;
            c.path = path;
            c.why = win::describe_entry(path, root);
            return c;
        }
    }
    c.path = record;
    c.state = KeptCheck::State::Damaged;
    std::string text;
    const DWORD code = events ? read_small_file(record, text, events, root)
                              : read_small_file(record, text, win::kHoldBudget, nullptr, root);
    if (code != ERROR_SUCCESS && win::is_hold(code, record)) {
        c.state = KeptCheck::State::Held;
        return c;
    }
    if (code != ERROR_SUCCESS && code != ERROR_FILE_TOO_LARGE) {
        c.why = step_text(code, record, root);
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
        FileFacts facts;
        const DWORD read = events ? read_facts(path, facts, events, root)
                                  : read_facts(path, facts, win::kHoldBudget);
        c.path = path;
        if (read == win::kLinkInTheWay || read == win::kDeviceInTheWay) {
            c.state = KeptCheck::State::NotOwn;
            c.why = win::describe_entry(path, root);
            return c;
        }
        // Held for longer than the wait: the file is not said to have changed.
        if (read != ERROR_SUCCESS && win::is_hold(read, path)) {
            c.state = KeptCheck::State::Held;
            return c;
        }
        if (read != ERROR_SUCCESS || facts.size != f.size || facts.sha256 != f.sha256) {
            c.state = KeptCheck::State::Differs;
            if (read == ERROR_SUCCESS) {
                c.found_size = facts.size;
                c.found = facts.sha256;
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
        case KeptCheck::State::Held:
            return prefix + L"egy megőrzött fájlját egy másik program használja: " + c.path;
        case KeptCheck::State::NotOwn:
            return prefix + L"nem használható, mert a helyén " + c.why + L": " + c.path;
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
