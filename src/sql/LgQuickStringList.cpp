/*
 * Keeps texts with their field pointers in one vector and, once sorted, finds them by binary
 * search. Sorting, searching and inserting all rest on CompareStrings, so the order of the items
 * has to match the current case setting.
 */
#include "sql/LgQuickStringList.h"

#include <algorithm>

#include "platform/text.h"

namespace ledg::sql {

void TLgQuickStringList::SetSorted(bool value) {
    if (value && !sorted_) {
        sorted_ = true;
        sort();
    }
    sorted_ = value;
}

void TLgQuickStringList::SetCaseSensitive(bool value) {
    if (value == case_sensitive_) return;
    case_sensitive_ = value;
    // The order depends on the comparison: "a" follows "B" by code unit but precedes it with
    // letters folded, and Find would miss entries in a stale order.
    if (sorted_) sort();
}

void TLgQuickStringList::sort() {
    std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
        return CompareStrings(a.text, b.text) < 0;
    });
}

int TLgQuickStringList::CompareStrings(const std::wstring& s1, const std::wstring& s2) const {
    const size_t n = std::min(s1.size(), s2.size());
    for (size_t i = 0; i < n; ++i) {
        wchar_t a = s1[i], b = s2[i];
        if (!case_sensitive_) {
            a = text::ascii_upper(a);
            b = text::ascii_upper(b);
        }
        if (a != b) return a < b ? -1 : 1;
    }
    // With an equal common part the shorter text comes first, "AB" before "ABC".
    return s1.size() == s2.size() ? 0 : (s1.size() < s2.size() ? -1 : 1);
}

bool TLgQuickStringList::Find(const std::wstring& text, size_t& index) const {
    size_t low = 0, high = items_.size();
    // Items before low are smaller than the text and items from high on are greater. Among A, C, E
    // a search for D tries C, then E, and ends with index 2, the place to insert it.
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const int c = CompareStrings(items_[mid].text, text);
        if (c < 0) {
            low = mid + 1;
        } else if (c > 0) {
            high = mid;
        } else {
            index = mid;
            return true;
        }
    }
    index = low;
    return false;
}

long long TLgQuickStringList::IndexOf(const std::wstring& text) const {
    if (sorted_) {
        size_t index = 0;
        return Find(text, index) ? static_cast<long long>(index) : -1;
    }
    for (size_t i = 0; i < items_.size(); ++i)
        if (CompareStrings(items_[i].text, text) == 0) return static_cast<long long>(i);
    return -1;
}

size_t TLgQuickStringList::AddObject(const std::wstring& text, Object object) {
    if (!sorted_) {
        items_.push_back({text, object});
        return items_.size() - 1;
    }
    size_t index = 0;
    // The entry already there keeps its object; the one passed in is dropped.
    if (Find(text, index)) return index;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), Item{text, object});
    return index;
}

}  // namespace ledg::sql
