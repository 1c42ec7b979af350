#include "platform/edb/dataset.h"

#include <windows.h>

#include "platform/edb/statement.h"

namespace ledg::edb {

namespace {

std::vector<std::wstring> split_fields(const std::wstring& list) {
    std::vector<std::wstring> out;
    size_t start = 0;
    for (;;) {
        size_t end = list.find(L';', start);
        out.push_back(list.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return out;
}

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
    const std::wstring text = ascii_lower(AsString());
    if (text == L"1" || text == L"t" || text == L"true" || text == L"y" || text == L"yes")
        return true;
    if (text == L"0" || text == L"f" || text == L"false" || text == L"n" || text == L"no" ||
        text.empty())
        return false;
    throw EDatabaseError(L"'" + AsString() + L"' is not a valid Boolean value for field '" +
                         name_ + L"'");
}

void DataSet::check_inactive(const wchar_t* what) const {
    if (active_)
        throw EDatabaseError(std::wstring(L"Cannot change ") + what +
                             L" on an open dataset");
}

void DataSet::SetSessionName(const std::wstring& value) {
    check_inactive(L"SessionName");
    session_name_ = value;
}

void DataSet::SetDatabaseName(const std::wstring& value) {
    check_inactive(L"DatabaseName");
    database_name_ = value;
}

Session& DataSet::session() const {
    Session* s = find_session(session_name_);
    if (!s) throw EDatabaseError(L"Session '" + session_name_ + L"' not found");
    return *s;
}

void DataSet::Open() {
    if (active_) return;
    InternalOpen();
}

void DataSet::Close() {
    if (!active_) return;
    InternalClose();
}

void DataSet::InternalOpen() {
    if (reads_rows_when_needed()) {
        fields_.clear();
        rows_.clear();
        current_ = -1;
        active_ = true;
        rows_pending_ = first_pending_ = true;
        return;
    }
    auto rows = read_rows();
    fields_.clear();
    load(std::move(rows));
    active_ = true;
    DataSet::InternalFirst();  // the rows were just read: no refresh of a derived class
}

void DataSet::InternalClose() {
    active_ = false;
    rows_pending_ = first_pending_ = false;
    rows_.clear();
    current_ = -1;
    eof_ = bof_ = true;
}

void DataSet::InternalRefresh() {
    if (reads_rows_when_needed()) {
        rows_pending_ = true;
        return;
    }
    load(read_rows());
}

void DataSet::ensure_rows() const {
    if (!rows_pending_) return;
    // The dataset's state changes, not what it stands for: reading is part of looking.
    auto& self = const_cast<DataSet&>(*this);
    self.rows_pending_ = false;
    self.load(self.read_rows());
    if (self.first_pending_) {
        self.first_pending_ = false;
        self.DataSet::InternalFirst();
    }
}

void DataSet::load(odbc::ResultSet rows) {
    bool same = fields_.size() == rows.columns.size();
    for (size_t i = 0; same && i < fields_.size(); ++i)
        same = fields_[i]->FieldName() == rows.columns[i];
    if (!same) {
        fields_.clear();
        for (size_t i = 0; i < rows.columns.size(); ++i)
            fields_.push_back(std::make_unique<Field>(*this, rows.columns[i], i));
    }
    rows_ = std::move(rows.rows);
    if (current_ >= static_cast<long long>(rows_.size()))
        current_ = static_cast<long long>(rows_.size()) - 1;
}

void DataSet::first_when_read() {
    if (rows_pending_)
        first_pending_ = true;
    else
        DataSet::InternalFirst();
}

void DataSet::InternalFirst() {
    first_pending_ = false;
    ensure_rows();
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
}

void DataSet::InternalLast() {
    first_pending_ = false;
    ensure_rows();
    current_ = static_cast<long long>(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
}

void DataSet::First() { InternalFirst(); }
void DataSet::Last() { InternalLast(); }

void DataSet::Next() {
    ensure_rows();
    if (current_ + 1 < static_cast<long long>(rows_.size())) {
        ++current_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void DataSet::Prior() {
    ensure_rows();
    if (current_ > 0) {
        --current_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

long long DataSet::RecordCount() {
    ensure_rows();
    return active_ ? static_cast<long long>(rows_.size()) : 0;
}

long long DataSet::GetRecNo() {
    ensure_rows();
    return current_ + 1;
}

const std::optional<std::wstring>* DataSet::value(size_t field_index) const {
    ensure_rows();
    if (current_ < 0 || current_ >= static_cast<long long>(rows_.size())) return nullptr;
    const auto& row = rows_[static_cast<size_t>(current_)];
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
    const std::wstring wanted = ascii_lower(name);
    for (auto& f : fields_)
        if (ascii_lower(f->FieldName()) == wanted) return f.get();
    return nullptr;
}

Field* DataSet::FindField(const std::wstring& name) { return DoFindField(name); }

Field& DataSet::FieldByName(const std::wstring& name) {
    if (Field* f = FindField(name)) return *f;
    throw EDatabaseError(L"Field '" + name + L"' not found");
}

bool DataSet::Locate(const std::wstring& key_fields, const std::vector<std::wstring>& key_values,
                     LocateOptions options) {
    ensure_rows();
    std::vector<Field*> keys;
    for (const auto& name : split_fields(key_fields)) keys.push_back(&FieldByName(name));
    if (keys.size() != key_values.size())
        throw EDatabaseError(L"Locate: " + std::to_wstring(keys.size()) + L" fields but " +
                             std::to_wstring(key_values.size()) + L" values");
    for (size_t r = 0; r < rows_.size(); ++r) {
        bool match = true;
        for (size_t k = 0; match && k < keys.size(); ++k) {
            const auto& v = rows_[r][keys[k]->Index()];
            match = text_matches(v ? *v : std::wstring(), key_values[k], options);
        }
        if (match) {
            current_ = static_cast<long long>(r);
            eof_ = bof_ = false;
            return true;
        }
    }
    return false;
}

}  // namespace ledg::edb
