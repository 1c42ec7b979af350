/*
 * Words each file event of a swap or its repair as one log line, which write prefixes and passes
 * to the update log.
 */
#include "app/swap_log.h"

#include "platform/win/win32_error.h"

namespace ledg::app {

std::wstring written_event(const std::wstring& path, const FileFacts& facts) {
    return L"írva: " + path + L" (" + std::to_wstring(facts.size) + L" bájt, SHA-256 " +
           win::from_utf8(to_hex(facts.sha256)) + L")";
}

void SwapLog::write(const std::wstring& event) const {
    // With a null log the event is dropped, so the overrides need no test of their own.
    if (log_) log_->write(prefix_ + event);
}

void SwapLog::moved(const std::wstring& from, const std::wstring& to) {
    write(L"átnevezve: " + from + L" -> " + to);
}

void SwapLog::removed(const std::wstring& path) { write(L"törölve: " + path); }

void SwapLog::refused(const std::wstring& journal, const std::wstring& reason) {
    write(L"a napló elutasítva, az általa megnevezett fájlok érintetlenek (" + reason + L"): " +
          journal);
}

void SwapLog::replaced(const std::wstring& path, std::uint64_t size, const Sha256Digest& sha256) {
    // Shares written_event, so this line has the same form as one built from FileFacts elsewhere.
    write(written_event(path, {size, sha256}));
}

}  // namespace ledg::app
