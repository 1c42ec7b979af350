// The dataset base of the table and query components: session and database by name, open and
// close, the rows read from the server, the cursor (First, Last, Next, Prior, Eof, Bof), the
// fields with their values as text and Boolean, and Locate.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/edb/odbc.h"
#include "platform/edb/session.h"

namespace ledg::edb {

class DataSet;

// One column of a dataset; it belongs to the dataset and lives until the dataset is opened
// again or destroyed.
class Field {
public:
    Field(DataSet& owner, std::wstring name, size_t index)
        : owner_(owner), name_(std::move(name)), index_(index) {}
    const std::wstring& FieldName() const { return name_; }
    size_t Index() const { return index_; }
    bool IsNull() const;
    // The value of the current row as text; empty for NULL or when there is no current row.
    std::wstring AsString() const;
    // "1", "t", "true", "y", "yes" are true and "0", "f", "false", "n", "no" and NULL false
    // (without regard to case); anything else raises EDatabaseError.
    bool AsBoolean() const;

private:
    DataSet& owner_;
    std::wstring name_;
    size_t index_;
};

struct LocateOptions {
    bool case_insensitive = false;
    bool partial_key = false;  // a key value matches the start of the field's text
};

class DataSet {
public:
    DataSet() = default;
    virtual ~DataSet() = default;
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    const std::wstring& SessionName() const { return session_name_; }
    void SetSessionName(const std::wstring& value);
    const std::wstring& DatabaseName() const { return database_name_; }
    void SetDatabaseName(const std::wstring& value);

    void Open();
    void Close();
    bool Active() const { return active_; }

    // Rows of the open dataset (0 when closed).
    virtual long long RecordCount();
    // 1-based number of the current row; 0 when there is none.
    long long RecNo() { return GetRecNo(); }
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const {
        ensure_rows();
        return eof_;
    }
    bool Bof() const {
        ensure_rows();
        return bof_;
    }

    size_t FieldCount() const {
        ensure_rows();
        return fields_.size();
    }
    Field& Fields(size_t index);
    // The dataset's own field lookup, by name without regard to the case of ASCII letters.
    Field* FindField(const std::wstring& name);
    // FindField, raising EDatabaseError "Field '<name>' not found" for an absent name.
    Field& FieldByName(const std::wstring& name);

    // Moves to the first row (from the first row on, in the current order) whose fields named
    // in key_fields (separated by ";") equal key_values; false leaves the cursor where it was.
    virtual bool Locate(const std::wstring& key_fields, const std::vector<std::wstring>& key_values,
                        LocateOptions options);

    // The value of a field in the current row (std::nullopt for NULL or no row).
    const std::optional<std::wstring>* value(size_t field_index) const;

protected:
    virtual void InternalOpen();
    virtual void InternalClose();
    virtual void InternalFirst();
    virtual void InternalLast();
    virtual long long GetRecNo();
    // Reads the rows again, keeping the fields when the columns are the same.
    void InternalRefresh();
    // The platform's field lookup behind FindField.
    virtual Field* DoFindField(const std::wstring& name);
    // The rows that opening or refreshing reads.
    virtual odbc::ResultSet read_rows() = 0;
    // True: opening and refreshing only mark the rows as out of date, and they are read when a
    // row, a field or the position is first asked for (a table opened to look at its indexes
    // or refreshed twice in a row reads its rows once, or never).
    virtual bool reads_rows_when_needed() const { return false; }
    // Reads rows marked out of date.
    void ensure_rows() const;
    // The cursor to the first row: now, or when rows marked out of date are read.
    void first_when_read();

    Session& session() const;
    void check_inactive(const wchar_t* what) const;

private:
    void load(odbc::ResultSet rows);

    std::wstring session_name_;
    std::wstring database_name_;
    bool active_ = false;
    bool eof_ = true;
    bool bof_ = true;
    long long current_ = -1;  // index of the current row, -1 for none
    bool rows_pending_ = false;   // the rows are out of date and read when needed
    bool first_pending_ = false;  // ... and the cursor then goes to the first row
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::vector<std::optional<std::wstring>>> rows_;
};

}  // namespace ledg::edb
