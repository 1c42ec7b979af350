/*
 * Turns the journal of a swap and the record of a kept version into text and back, and checks the
 * file names in a journal. Both texts use the same entry lines closed by an end line, so one pair
 * of helpers writes and reads them; their first lines tell them apart. Parsing is all or nothing:
 * a line that does not fit gives nullopt, not a partial result. The fault functions work on a
 * parsed journal and return the reason as text, or nothing.
 */
#include "update/swap_journal.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace ledg::update {

namespace {

// These lines are compared exactly when read back, so a changed word makes texts already on disk
// unreadable.
constexpr std::string_view kFirstLine = "javit swap 1";
constexpr std::string_view kKeepLine = "keep elozo";
constexpr std::string_view kRecordFirstLine = "javit elozo 1";
constexpr std::string_view kLastLine = "end";

// Raises on a space, a control character or anything beyond '~'. A line break in a name would
// split its entry in two, and parse_entry accepts the same range only.
std::string ascii(const std::wstring& name) {
    std::string out;
    for (wchar_t c : name) {
        if (c <= L' ' || c > L'~')
            throw std::invalid_argument("journal file names are plain ASCII");
        out += static_cast<char>(c);
    }
    return out;
}

// Splits off the text up to the next separator.
std::string_view take(std::string_view& text, char separator) {
    // With "drop 1 5" and a space, the head is "drop" and "1 5" is left. Without a separator the
    // whole text is the head and nothing is left.
    const auto at = text.find(separator);
    const std::string_view head = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    return head;
}

// Fields are taken from the left, the name last: "file 1 2048 <64 hex digits> ini.txt" gives
// dropped false, had_old true, size 2048 and the name ini.txt.
std::optional<JournalEntry> parse_entry(std::string_view line) {
    const std::string_view kind = take(line, ' ');
    if (kind != "file" && kind != "drop") return std::nullopt;
    JournalEntry e;
    e.dropped = kind == "drop";
    const std::string_view old = take(line, ' ');
    if (old != "0" && old != "1") return std::nullopt;
    e.had_old = old == "1";
    const std::string_view size = take(line, ' ');
    // from_chars stops at the first character that is no digit, so the end is compared too: "12x"
    // would otherwise pass as 12. An empty or too large number comes back as an error.
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), e.size);
    if (error != std::errc() || end != size.data() + size.size()) return std::nullopt;
    const auto digest = from_hex(take(line, ' '));
    if (!digest || line.empty()) return std::nullopt;
    e.sha256 = *digest;
    for (char c : line) {
        if (c <= ' ' || c > '~') return std::nullopt;
        e.name += static_cast<wchar_t>(c);
    }
    return e;
}

std::string format_entries(const std::vector<JournalEntry>& entries) {
    std::string text;
    for (const auto& e : entries)
        text += (e.dropped ? "drop " : "file ") + std::string(e.had_old ? "1 " : "0 ") +
                std::to_string(e.size) + " " + to_hex(e.sha256) + " " + ascii(e.name) + "\n";
    text += kLastLine;
    text += "\n";
    return text;
}

// The entry lines up to the last line, which must end the text.
std::optional<std::vector<JournalEntry>> parse_entries(std::string_view text) {
    std::vector<JournalEntry> entries;
    for (;;) {
        if (text.empty()) return std::nullopt;  // cut short: no last line
        // A text cut inside a name can still yield an entry here, but the next round finds the
        // text empty and rejects the whole.
        const std::string_view line = take(text, '\n');
        if (line == kLastLine) break;
        auto entry = parse_entry(line);
        if (!entry) return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    if (!text.empty()) return std::nullopt;
    return entries;
}

}  // namespace

std::string format_journal(const Journal& journal) {
    std::string text(kFirstLine);
    text += journal.state == Journal::State::Commit ? "\nstate commit\n" : "\nstate rollback\n";
    if (journal.keep) text.append(kKeepLine).append("\n");
    return text + format_entries(journal.entries);
}

std::optional<Journal> parse_journal(std::string_view text) {
    if (take(text, '\n') != kFirstLine) return std::nullopt;
    Journal journal;
    const std::string_view state = take(text, '\n');
    if (state == "state commit")
        journal.state = Journal::State::Commit;
    else if (state == "state rollback")
        journal.state = Journal::State::RollBack;
    else
        return std::nullopt;
    // Journals of the versions before the previous version was kept have no such line.
    if (text.starts_with(std::string(kKeepLine) + "\n")) {
        // The line is optional, so it is consumed only when present; otherwise the text stays at
        // the first entry.
        journal.keep = true;
        take(text, '\n');
    }
    auto entries = parse_entries(text);
    if (!entries) return std::nullopt;
    journal.entries = std::move(*entries);
    return journal;
}

std::string format_kept_record(const std::vector<JournalEntry>& files) {
    return std::string(kRecordFirstLine) + "\n" + format_entries(files);
}

std::optional<std::vector<JournalEntry>> parse_kept_record(std::string_view text) {
    if (take(text, '\n') != kRecordFirstLine) return std::nullopt;
    auto entries = parse_entries(text);
    // A kept version brings files back; it removes none by its own lines.
    if (entries)
        for (const auto& e : *entries)
            if (e.dropped) return std::nullopt;
    return entries;
}

// Names must match exactly, letter case included. Names that the journal leaves out are no fault,
// so a journal without entries passes.
std::optional<std::wstring> journal_fault(const Journal& journal,
                                          std::span<const std::wstring> names) {
    std::vector<bool> named(names.size(), false);
    for (const auto& e : journal.entries) {
        const auto known = std::find(names.begin(), names.end(), e.name);
        if (known == names.end()) return L"nem a program fájlját nevezi meg: " + e.name;
        const auto at = static_cast<std::size_t>(known - names.begin());
        // The flag belongs to the position in names, so the second entry for the same file is
        // caught wherever it stands.
        if (named[at]) return L"kétszer nevezi meg: " + e.name;
        named[at] = true;
    }
    return std::nullopt;
}

std::optional<std::wstring> installed_record_fault(const Journal& record,
                                                   std::span<const std::wstring> names) {
    // Checked before the names: a rolled-back swap is refused even when its entries are in order.
    if (record.state != Journal::State::Commit) return L"egy visszavont csere naplója";
    return journal_fault(record, names);
}

}  // namespace ledg::update
