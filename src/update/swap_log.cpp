/*
 * Turns the events of a swap into log lines and keeps the account of the waits for held files. Log
 * lines go through write(), which puts the prefix before them, while the passing message about a
 * wait goes through note(). A wait is announced by holding() and closed by hold_ended(), which
 * adds its time to the file's total and to the overall one; budget_for() takes those totals from
 * the limits to say how long a further wait may last.
 */
#include "update/swap_log.h"

#include <algorithm>

#include "platform/win/win32_error.h"
#include "update/kept_version.h"

namespace ledg::update {

namespace {

// Shorter waits are the everyday cost of a scanner and not worth a line of the log.
constexpr std::chrono::milliseconds kWorthLogging{500};

std::wstring file_name(const std::wstring& path) {
    const auto slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::wstring written_event(const std::wstring& path, const FileFacts& facts) {
    return L"írva: " + path + L" (" + std::to_wstring(facts.size) + L" bájt, SHA-256 " +
           win::from_utf8(to_hex(facts.sha256)) + L")";
}

void SwapLog::write(const std::wstring& event) const { progress_.log(prefix_ + event); }

void SwapLog::note(const std::wstring& text) {
    // noted_ holds the last text passed on, so the same text twice in a row reaches progress_
    // once.
    if (text == noted_) return;
    noted_ = text;
    progress_.waiting(text);
}

void SwapLog::moved(const std::wstring& from, const std::wstring& to) {
    write(L"átnevezve: " + from + L" -> " + to);
}

void SwapLog::removed(const std::wstring& path) { write(L"törölve: " + path); }

void SwapLog::refused(const std::wstring& journal, const std::wstring& reason) {
    write(L"a napló elutasítva, az általa megnevezett fájlok érintetlenek (" + reason + L"): " +
          journal);
}

void SwapLog::record_refused(const std::wstring& record, const std::wstring& reason) {
    write(L"a telepített változat leírása elutasítva és törölve, a fájlok beolvasva (" + reason +
          L"): " + record);
}

void SwapLog::replaced(const std::wstring& path, std::uint64_t size, const Sha256Digest& sha256) {
    write(written_event(path, {size, sha256}));
}

void SwapLog::kept(const std::wstring& folder) {
    write(L"az előző változat megőrizve: " + kept_folder(folder));
}

void SwapLog::not_kept(const std::wstring& folder, const std::wstring& reason) {
    write(L"figyelmeztetés: az előző változat nem maradt meg (" + reason + L"): " +
          kept_folder(folder));
}

void SwapLog::in_the_way(const std::wstring& path, const std::wstring& what) {
    // The path alone is the key: a second report of it is dropped even when what has changed.
    if (!in_the_way_.insert(path).second) return;
    write(L"elutasítva, nem követve és nem módosítva: " + path + L" (" + what + L")");
}

void SwapLog::link_removed(const std::wstring& path, const std::wstring& leads_to) {
    write(L"hivatkozás törölve (amire mutatott, érintetlen" +
          (leads_to.empty() ? std::wstring() : L": " + leads_to) + L"): " + path);
}

// With a budget of 10 s, a ceiling of 30 s, 4 s spent on this file and 28 s on all files, a needed
// file gets 6 s and a leftover min(6, 2) = 2 s.
std::chrono::milliseconds SwapLog::budget_for(const std::wstring& path, win::HoldNeed need) const {
    const auto spent = waited_.find(path);
    auto left = budget_ - (spent == waited_.end() ? std::chrono::milliseconds(0) : spent->second);
    if (need == win::HoldNeed::Leftover) left = std::min(left, ceiling_ - waited_in_all_);
    // Either difference can fall below zero, after a wait that overran or once wait_for_nothing()
    // has set the budget to zero; the caller then gets zero.
    return std::max(left, std::chrono::milliseconds(0));
}

void SwapLog::holding(const std::wstring& path) {
    note(L"Várakozás: " + file_name(path) + L" (egy másik program használja)");
}

void SwapLog::hold_ended(const std::wstring& path, std::chrono::milliseconds waited,
                         bool released) {
    waited_[path] += waited;
    waited_in_all_ += waited;
    note(L"");
    if (waited >= kWorthLogging)
        write(L"várakozás: " + path + L" (egy másik program használta), " +
              std::to_wstring(waited.count()) + L" ms, " +
              (released ? L"felszabadult" : L"nem szabadult fel"));
}

void SwapLog::left(const std::wstring& path) {
    leftovers_ = true;
    if (!left_.insert(path).second) return;
    write(L"most nem törölhető, mert egy másik program használja (később törlődik): " + path);
}

}  // namespace ledg::update
