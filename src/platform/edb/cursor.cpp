/*
 * Pages through a server cursor and tracks in pos_ where it stands, so that a read which goes on
 * from there needs no MOVE. total_ becomes known when a short page, a read of the last rows or a
 * count reaches the end, and later calls use it to save requests. Moving the server's cursor by
 * other means would make pos_ wrong.
 */
#include "platform/edb/cursor.h"

#include <algorithm>

namespace ledg::edb {

namespace {

// The rows a FETCH gave: the last result set with columns of the request.
odbc::ResultSet fetched(std::vector<odbc::ResultSet>& results) {
    for (auto it = results.rbegin(); it != results.rend(); ++it)
        if (it->has_columns) return std::move(*it);
    return {};
}

// What the server says it moved over: statements queued on the connection may come first, so
// the MOVE's result is counted from the end of the request.
long long moved(const std::vector<odbc::ResultSet>& results, size_t from_end) {
    if (results.size() < from_end) return 0;
    return std::max<long long>(0, results[results.size() - from_end].row_count);
}

}  // namespace

// The cursor must stand on row first - 1 once before has run, and before must end its own
// statement. Asking for 100 rows from 201 and getting 40 means the end was passed: total_ is 240
// and pos_ 241. A full page leaves total_ as it was.
Page Cursor::fetch(const std::wstring& before, long long first, size_t rows) {
    auto results = send_(before + L"FETCH FORWARD " + std::to_wstring(rows) + L" FROM " + name_);
    odbc::ResultSet set = fetched(results);
    const auto got = static_cast<long long>(set.rows.size());
    if (got < static_cast<long long>(rows)) {
        total_ = first - 1 + got;
        pos_ = total_ + 1;
    } else {
        pos_ = first - 1 + got;
    }
    return {std::move(set.columns), std::move(set.rows), first};
}

Page Cursor::open(const std::wstring& declare, size_t rows) {
    pos_ = 0;
    total_ = -1;
    return fetch(declare, 1, rows);
}

Page Cursor::read(long long first, size_t rows) {
    if (total_ >= 0 && first > total_) return {{}, {}, first};
    const std::wstring move = pos_ == first - 1 ? L""
                                                : L"MOVE ABSOLUTE " + std::to_wstring(first - 1) +
                                                      L" FROM " + name_ + L";";
    return fetch(move, first, rows);
}

Page Cursor::read_last(size_t rows) {
    if (total_ >= 0)
        return read(std::max<long long>(1, total_ - static_cast<long long>(rows) + 1), rows);
    auto results = send_(L"MOVE FORWARD ALL FROM " + name_ + L";FETCH BACKWARD " +
                         std::to_wstring(rows) + L" FROM " + name_);
    // With pos_ at 100, a move over 140 rows gives 240. The backward fetch yields the last row
    // first, hence the reversal, and leaves the cursor on the first row of the page, or before row
    // 1 when fewer rows came than asked for.
    total_ = pos_ + moved(results, 2);
    odbc::ResultSet set = fetched(results);
    std::reverse(set.rows.begin(), set.rows.end());
    const auto got = static_cast<long long>(set.rows.size());
    pos_ = got < static_cast<long long>(rows) ? 0 : total_ - got + 1;
    return {std::move(set.columns), std::move(set.rows), total_ - got + 1};
}

long long Cursor::count() {
    if (total_ < 0) {
        auto results = send_(L"MOVE FORWARD ALL FROM " + name_);
        total_ = pos_ + moved(results, 1);
        // The move ran past the last row, so a later read has to move back.
        pos_ = total_ + 1;
    }
    return total_;
}

}  // namespace ledg::edb
