// A list of texts with an attached field each, kept sorted when asked, whose comparison is
// locale-free: ordinal UTF-16, or ordinal with only the ASCII letters folded.
#pragma once

#include <string>
#include <vector>

#include "platform/edb/dataset.h"

namespace ledg::sql {

class TLgQuickStringList {
  public:
    using Object = edb::Field*;

    virtual ~TLgQuickStringList() = default;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    bool CaseSensitive() const { return case_sensitive_; }
    void SetCaseSensitive(bool value);

    size_t Count() const { return items_.size(); }
    const std::wstring& Strings(size_t index) const { return items_.at(index).text; }
    Object Objects(size_t index) const { return items_.at(index).object; }

    // Adds the text with its object; in a sorted list at its place, and a text already there
    // (by the list's comparison) is not added again. Returns the index of the entry.
    size_t AddObject(const std::wstring& text, Object object);
    // Binary search of a sorted list: true with the entry's index, or false with the index
    // where the text would go.
    bool Find(const std::wstring& text, size_t& index) const;
    // The entry's index, or -1.
    long long IndexOf(const std::wstring& text) const;
    void Clear() { items_.clear(); }

  protected:
    // <0, 0, >0. Case-sensitive: ordinal by UTF-16 code unit. Otherwise a-z compare as A-Z and
    // every other character (accented letters too) by its code unit.
    virtual int CompareStrings(const std::wstring& s1, const std::wstring& s2) const;

  private:
    void sort();

    struct Item {
        std::wstring text;
        Object object;
    };
    std::vector<Item> items_;
    bool sorted_ = false;
    bool case_sensitive_ = false;
};

}  // namespace ledg::sql
