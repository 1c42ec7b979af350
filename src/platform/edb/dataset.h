// The dataset base of the table and query components: session and database by name, open and
// close, the cursor (First, Last, Next, Prior, Eof, Bof) over rows that come from the server a
// page at a time, the fields with their values as text and Boolean, and Locate. Only the page
// that holds the current row is kept: memory does not grow with the rows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/edb/cursor.h"
#include "platform/edb/session.h"

namespace ledg::edb {

class DataSet;

// One column of a dataset; it belongs to the dataset and lives until the dataset replaces its
// fields (see FieldsGeneration) or is destroyed.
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
    // Rows that travel from the server in one request.
    static constexpr size_t kPageRows = 500;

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

    // Rows of the open dataset (0 when closed), counted by the server: no row is read for it.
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
    // Changes whenever the dataset replaces its Field objects (a new open, or rows read again
    // with other columns): pointers to fields kept from before are then no longer valid.
    unsigned long long FieldsGeneration() const { return fields_generation_; }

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
    // The rows are read again from the server (a new cursor) when next needed, from the first.
    void InternalRefresh();
    // The platform's field lookup behind FindField.
    virtual Field* DoFindField(const std::wstring& name);
    // Declares the cursor of the rows (closing the one before, if any) and reads its first page.
    virtual std::unique_ptr<Cursor> open_cursor(std::unique_ptr<Cursor> before, Page& first) = 0;
    // The cursor is done with (the dataset closes).
    virtual void release_cursor(std::unique_ptr<Cursor> cursor) = 0;
    // True: opening only marks the rows as to be read, and the cursor is declared when a row, a
    // field or the position is first asked for (a table opened to look at its indexes never
    // reads a row).
    virtual bool reads_rows_when_needed() const { return false; }
    // Declares the cursor when the rows are marked as to be read.
    void ensure_rows() const;
    Cursor& cursor();

    Session& session() const;
    void check_inactive(const wchar_t* what) const;

  private:
    void take_page(Page page);
    void read_first_rows();
    void forget_rows();
    void at_first_row();
    bool in_page(long long row) const {
        return row >= page_first_ && row < page_first_ + static_cast<long long>(page_.size());
    }

    std::wstring session_name_;
    std::wstring database_name_;
    bool active_ = false;
    bool eof_ = true;
    bool bof_ = true;
    long long current_ = 0;      // number of the current row, 0 for none
    bool rows_pending_ = false;  // the cursor is to be declared when rows are needed
    std::unique_ptr<Cursor> cursor_;
    std::vector<std::unique_ptr<Field>> fields_;
    unsigned long long fields_generation_ = 0;
    std::vector<odbc::Row> page_;  // the rows around the current one
    long long page_first_ = 1;     // the number of page_[0]
};

}  // namespace ledg::edb
