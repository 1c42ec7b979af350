// A server cursor that a dataset reads its rows through, a page at a time: forward, from any
// row, or the last rows; and its row count, which the server counts without sending rows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/edb/odbc.h"

namespace ledg::edb {

// Rows first, first + 1, ... of a cursor (first counts from 1).
struct Page {
    std::vector<std::wstring> columns;
    std::vector<odbc::Row> rows;
    long long first = 1;
};

class Cursor {
  public:
    // Sends statements as one request on the cursor's connection; every result set.
    using Send = std::function<std::vector<odbc::ResultSet>(const std::wstring& sql)>;

    Cursor(Send send, std::wstring name) : send_(std::move(send)), name_(std::move(name)) {}

    const std::wstring& name() const { return name_; }
    // Sends the statements that declare the cursor (and what must go before them) together
    // with the reading of its first rows.
    Page open(const std::wstring& declare, size_t rows);
    // Up to rows rows from row first on.
    Page read(long long first, size_t rows);
    // The last rows (up to rows of them).
    Page read_last(size_t rows);
    // The number of rows; the server moves over them without sending them.
    long long count();
    // The number of rows when known without asking (-1 otherwise).
    long long total() const { return total_; }

  private:
    Page fetch(const std::wstring& before, long long first, size_t rows);

    Send send_;
    std::wstring name_;
    long long pos_ = 0;     // the row the server's cursor stands on: 0 before the first
    long long total_ = -1;  // -1 while not known
};

}  // namespace ledg::edb
