#include "maintenance/check_report.h"

#include <algorithm>
#include <utility>

namespace ledg::maintenance {

namespace {

std::wstring number(std::size_t n) { return std::to_wstring(n); }

}  // namespace

CheckReport::CheckReport(std::wstring check, std::wstring database,
                         std::function<void(const std::wstring&)> log,
                         std::function<void(const std::wstring&)> table_damaged)
    : check_(std::move(check)),
      database_(std::move(database)),
      log_(std::move(log)),
      told_damaged_(std::move(table_damaged)) {}

void CheckReport::indexes_rebuilt(std::size_t rebuilt, std::size_t healed) {
    rebuilt_ += rebuilt;
    healed_ += healed;
}

void CheckReport::table_damaged(const std::wstring& table, const std::wstring& what) {
    if (std::find(damaged_.begin(), damaged_.end(), table) != damaged_.end()) return;
    damaged_.push_back(table);
    log(table, L"a tábla sérült, az indexek újraépítése nem segít: " + what);
    if (told_damaged_) told_damaged_(table);
}

void CheckReport::log(const std::wstring& table, const std::wstring& text) const {
    if (log_) log_(check_ + L", " + database_ + L", " + table + L": " + text);
}

std::wstring CheckReport::totals() const {
    return number(tables_) + L" tábla ellenőrizve, " + number(rebuilt_) +
           L" index újraépítve, ebből " + number(healed_) + L" hibátlan, " +
           number(damaged_.size()) + L" sérült tábla";
}

std::wstring CheckReport::summary_line(const std::wstring& before,
                                       const std::wstring& after) const {
    return check_ + L" kész, " + database_ + L": " + (before.empty() ? L"" : before + L"; ") +
           totals() + (after.empty() ? L"" : L"; " + after);
}

std::wstring CheckReport::end_caption() const {
    std::wstring caption = L"Kész!";
    if (tables_ > 0) caption += L" " + number(tables_) + L" tábla";
    if (rebuilt_ > 0) {
        caption += L", " + number(rebuilt_) + L" index újraépítve";
        if (healed_ != rebuilt_) caption += L" (" + number(healed_) + L" hibátlan)";
    }
    if (!damaged_.empty()) caption += L", " + number(damaged_.size()) + L" sérült";
    return caption;
}

std::optional<std::wstring> CheckReport::end_message() const {
    if (damaged_.empty()) return std::nullopt;
    std::wstring names;
    for (const auto& table : damaged_) names += (names.empty() ? L"" : L", ") + table;
    return number(damaged_.size()) + L" tábla sérült, az indexek újraépítése nem segít rajta ! (" +
           names +
           L")\rA sérült táblát a mentésből kell visszaállítani, vagy az adatbázis saját "
           L"javításával helyreállítani.\r" +
           check_ + L": " + totals() + L".";
}

std::wstring server_words(const std::wstring& message) {
    std::wstring words = message;
    for (const std::wstring_view frame : {std::wstring_view(L";\nError while executing"),
                                          std::wstring_view(L";Error while executing")}) {
        const std::size_t at = words.find(frame);
        if (at != std::wstring::npos) words.erase(at);
    }
    constexpr std::wstring_view kError = L"ERROR:";
    if (words.compare(0, kError.size(), kError) == 0) {
        std::size_t start = kError.size();
        while (start < words.size() && words[start] == L' ') ++start;
        words.erase(0, start);
    }
    // One line: the detail the server adds goes behind the message.
    for (auto& c : words)
        if (c == L'\n' || c == L'\r') c = L' ';
    return words;
}

}  // namespace ledg::maintenance
