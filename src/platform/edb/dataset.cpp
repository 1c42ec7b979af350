/*
 * Gives a row-by-row view of a server cursor through one page of rows held in memory. Opening and
 * refreshing mark the rows as pending; access to rows or fields goes through ensure_rows, which
 * then opens the cursor and reads the first page. Moving changes current_, a row number counted
 * from 1 with 0 for no row, and fetches another page when the wanted row lies outside page_.
 * Fields hold no data of their own but look up their column in the current row when asked.
 */
#include "platform/edb/dataset.h"

#include <windows.h>

#include <algorithm>

#include "platform/edb/statement.h"
#include "platform/text.h"

namespace ledg::edb {

namespace {

// With partial_key, the key "Kov" matches "Kovacs". A key longer than the field goes on to the
// full comparison, which unequal lengths cannot pass.
bool text_matches(const std::wstring& field, const std::wstring& key, LocateOptions options) {
    if (options.partial_key && key.size() <= field.size()) {
        return ::CompareStringOrdinal(field.c_str(), static_cast<int>(key.size()), key.c_str(),
                                      static_cast<int>(key.size()),
                                      options.case_insensitive) == CSTR_EQUAL;
    }
    return ::CompareStringOrdinal(field.c_str(), static_cast<int>(field.size()), key.c_str(),
                                  static_cast<int>(key.size()),
                                  options.case_insensitive) == CSTR_EQUAL;
}

}  // namespace

// True for a NULL value and also when there is no current row.
bool Field::IsNull() const {
    const auto* v = owner_.value(index_);
    return !v || !v->has_value();
}

std::wstring Field::AsString() const {
    const auto* v = owner_.value(index_);
    return v && v->has_value() ? **v : std::wstring();
}

bool Field::AsBoolean() const {
    if (IsNull()) return false;
    const std::wstring value = text::ascii_lower(AsString());
    if (value == L"1" || value == L"t" || value == L"true" || value == L"y" || value == L"yes")
        return true;
    if (value == L"0" || value == L"f" || value == L"false" || value == L"n" || value == L"no" ||
        value.empty())
        return false;
    throw EDatabaseError(L"'" + AsString() + L"' is not a valid Boolean value for field '" + name_ +
                         L"'");
}

void DataSet::check_inactive(const wchar_t* what) const {
    if (active_)
        throw EDatabaseError(std::wstring(L"Cannot change ") + what + L" on an open dataset");
}

void DataSet::SetSessionName(const std::wstring& value) {
    check_inactive(L"SessionName");
    session_name_ = value;
}

void DataSet::SetDatabaseName(const std::wstring& value) {
    check_inactive(L"DatabaseName");
    database_name_ = value;
}

Session& DataSet::session() const { return session_named(session_name_); }

void DataSet::Open() {
    if (active_) return;
    InternalOpen();
}

void DataSet::Close() {
    if (!active_) return;
    InternalClose();
}

// The dataset is active before anything is read, so one that reads when needed can fetch at its
// first access. One that reads now and fails is closed again before the error goes on.
void DataSet::InternalOpen() {
    fields_.clear();
    ++fields_generation_;
    forget_rows();
    active_ = true;
    rows_pending_ = true;
    if (reads_rows_when_needed()) return;
    try {
        read_first_rows();
    } catch (...) {
        InternalClose();
        throw;
    }
}

void DataSet::InternalClose() {
    active_ = false;
    rows_pending_ = false;
    forget_rows();
    if (cursor_) release_cursor(std::move(cursor_));
}

void DataSet::forget_rows() {
    page_.clear();
    page_first_ = 1;
    current_ = 0;
    eof_ = bof_ = true;
}

// On the first row of the page that starts the dataset (no row: at both ends).
void DataSet::at_first_row() {
    current_ = page_.empty() ? 0 : 1;
    bof_ = true;
    eof_ = page_.empty();
}

// Sends nothing: the old page stays until the next access, which reads anew and goes back to the
// first row.
void DataSet::InternalRefresh() {
    if (active_) rows_pending_ = true;
}

void DataSet::ensure_rows() const {
    if (!rows_pending_ || !active_) return;
    // The dataset's state changes, not what it stands for: reading is part of looking.
    const_cast<DataSet&>(*this).read_first_rows();
}

void DataSet::read_first_rows() {
    Page page;
    cursor_ = open_cursor(std::move(cursor_), page);
    // Cleared once the cursor has opened: if that throws, a dataset still active tries again at
    // its next access.
    rows_pending_ = false;
    take_page(std::move(page));
    at_first_row();
}

Cursor& DataSet::cursor() {
    ensure_rows();
    if (!cursor_) throw EDatabaseError(L"The dataset is not open");
    return *cursor_;
}

// Field objects are kept while the column names and their order stay the same, so pointers to them
// survive a change of page. Otherwise they are rebuilt, old pointers dangle and fields_generation_
// changes.
void DataSet::take_page(Page page) {
    bool same = fields_.size() == page.columns.size();
    for (size_t i = 0; same && i < fields_.size(); ++i)
        same = fields_[i]->FieldName() == page.columns[i];
    if (!same) {
        fields_.clear();
        ++fields_generation_;
        for (size_t i = 0; i < page.columns.size(); ++i)
            fields_.push_back(std::make_unique<Field>(*this, page.columns[i], i));
    }
    page_ = std::move(page.rows);
    page_first_ = page.first;
}

void DataSet::InternalFirst() {
    ensure_rows();
    if (!active_) return;
    // A page that starts at row 1 is already the right one and needs no request.
    if (page_first_ != 1) take_page(cursor().read(1, kPageRows));
    at_first_row();
}

void DataSet::InternalLast() {
    ensure_rows();
    if (!active_) return;
    take_page(cursor().read_last(kPageRows));
    current_ = page_.empty() ? 0 : page_first_ + static_cast<long long>(page_.size()) - 1;
    eof_ = true;
    bof_ = page_.empty();
}

void DataSet::First() { InternalFirst(); }
void DataSet::Last() { InternalLast(); }

void DataSet::Next() {
    ensure_rows();
    if (current_ == 0) {
        eof_ = true;
        return;
    }
    if (!in_page(current_ + 1)) {
        Page page = cursor().read(current_ + 1, kPageRows);
        // An empty page must not reach take_page: past a known total it comes without columns,
        // which would discard the fields. The dataset stays on its last row with eof_ set.
        if (page.rows.empty()) {
            eof_ = true;
            return;
        }
        take_page(std::move(page));
    }
    ++current_;
    bof_ = false;
}

void DataSet::Prior() {
    ensure_rows();
    if (current_ <= 1) {
        bof_ = true;
        return;
    }
    if (!in_page(current_ - 1)) {
        // The new page ends just before the current row. If pages had 100 rows, row 141 would read
        // 41 to 140, and row 31 would read 1 to 30, a page shorter than kPageRows although it is
        // not the last.
        const long long first =
            std::max<long long>(1, current_ - static_cast<long long>(kPageRows));
        take_page(cursor().read(first, static_cast<size_t>(current_ - first)));
    }
    --current_;
    eof_ = false;
}

long long DataSet::RecordCount() {
    ensure_rows();
    return active_ ? cursor().count() : 0;
}

long long DataSet::GetRecNo() {
    ensure_rows();
    return current_;
}

const std::optional<std::wstring>* DataSet::value(size_t field_index) const {
    ensure_rows();
    if (!in_page(current_)) return nullptr;
    // Row 145 in a page that starts at 141 is element 4. The pointer returned lasts until page_ is
    // replaced.
    const auto& row = page_[static_cast<size_t>(current_ - page_first_)];
    return field_index < row.size() ? &row[field_index] : nullptr;
}

Field& DataSet::Fields(size_t index) {
    ensure_rows();
    if (index >= fields_.size())
        throw EDatabaseError(L"Field index " + std::to_wstring(index) + L" out of range");
    return *fields_[index];
}

Field* DataSet::DoFindField(const std::wstring& name) {
    ensure_rows();
    const std::wstring wanted = text::ascii_lower(name);
    for (auto& f : fields_)
        if (text::ascii_lower(f->FieldName()) == wanted) return f.get();
    return nullptr;
}

Field* DataSet::FindField(const std::wstring& name) { return DoFindField(name); }

Field& DataSet::FieldByName(const std::wstring& name) {
    if (Field* f = FindField(name)) return *f;
    throw EDatabaseError(L"Field '" + name + L"' not found");
}

// A search without a match leaves page_, current_ and the end flags alone, since it reads into a
// local page. A match replaces page_ without take_page, so the pointers in keys stay valid
// throughout.
bool DataSet::Locate(const std::wstring& key_fields, const std::vector<std::wstring>& key_values,
                     LocateOptions options) {
    ensure_rows();
    std::vector<Field*> keys;
    for (const auto& name : text::split(key_fields, L';')) keys.push_back(&FieldByName(name));
    if (keys.size() != key_values.size())
        throw EDatabaseError(L"Locate: " + std::to_wstring(keys.size()) + L" fields but " +
                             std::to_wstring(key_values.size()) + L" values");
    if (!active_) return false;
    // Page by page from the first row; the page of the current row stays until a match.
    for (long long first = 1;; first += static_cast<long long>(kPageRows)) {
        // A short page ends the search below, so the held page is used only if it is full or
        // reaches the known end. With pages of 100 and 240 rows, 201 to 240 will do, as 201 - 1 +
        // 40 is 240; a page of 1 to 30 left by Prior has to be read again in full.
        const bool whole =
            page_.size() == kPageRows ||
            cursor().total() == page_first_ - 1 + static_cast<long long>(page_.size());
        Page page = first == page_first_ && whole ? Page{{}, page_, page_first_}
                                                  : cursor().read(first, kPageRows);
        for (size_t r = 0; r < page.rows.size(); ++r) {
            bool match = true;
            for (size_t k = 0; match && k < keys.size(); ++k) {
                // NULL is compared as an empty text.
                const auto& v = page.rows[r][keys[k]->Index()];
                match = text_matches(v ? *v : std::wstring(), key_values[k], options);
            }
            if (match) {
                page_ = std::move(page.rows);
                page_first_ = first;
                current_ = first + static_cast<long long>(r);
                eof_ = bof_ = false;
                return true;
            }
        }
        // When the row count is an exact multiple of the page size, one more read gives no rows
        // and ends the loop here.
        if (page.rows.size() < kPageRows) return false;
    }
}

}  // namespace ledg::edb
