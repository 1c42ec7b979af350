// What an index check tells of a database: its lines for the update log as it goes (a repair, a
// table damaged beyond an index rebuild), and at its end the numbers: tables checked, indexes
// rebuilt and how many of them are sound now, tables damaged.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ledg::maintenance {

class CheckReport {
  public:
    // check: the check's name at the start of its lines ("Index ellenőrzés"); log: one line for
    // the update log; table_damaged: called when a table is told damaged (its name), so that
    // the window can show it at once.
    CheckReport(std::wstring check, std::wstring database,
                std::function<void(const std::wstring&)> log,
                std::function<void(const std::wstring&)> table_damaged = {});

    // A table's indexes were looked at (or found damaged).
    void table_checked() { ++tables_; }
    // Indexes rebuilt; healed: of them sound when checked again.
    void indexes_rebuilt(std::size_t rebuilt, std::size_t healed);
    // The table itself is damaged (what: the server's words): a line of the log, and counted;
    // told once for each table. Nothing more is asked of the table.
    void table_damaged(const std::wstring& table, const std::wstring& what);
    // A line of the log about the table: "<check>, <database>, <table>: <text>".
    void log(const std::wstring& table, const std::wstring& text) const;

    std::size_t tables() const { return tables_; }
    std::size_t rebuilt() const { return rebuilt_; }
    std::size_t healed() const { return healed_; }
    const std::vector<std::wstring>& damaged_tables() const { return damaged_; }

    // "67 tábla ellenőrizve, 3 index újraépítve, ebből 3 hibátlan, 1 sérült tábla"
    std::wstring totals() const;
    // The log's last line of the check: "<check> kész, <database>: " and the totals, with the
    // check's own numbers before and after them ("; " between the parts).
    std::wstring summary_line(const std::wstring& before = {},
                              const std::wstring& after = {}) const;
    // The window's caption at the end: "Kész!" with the numbers that are not zero, short enough
    // for the title bar ("Kész! 67 tábla, 3 index újraépítve, 1 sérült").
    std::wstring end_caption() const;
    // The message to the operator when tables are damaged beyond a rebuild: which ones and what
    // helps, with the totals. Nothing otherwise.
    std::optional<std::wstring> end_message() const;

  private:
    std::wstring check_;
    std::wstring database_;
    std::function<void(const std::wstring&)> log_;
    std::function<void(const std::wstring&)> told_damaged_;
    std::size_t tables_ = 0;
    std::size_t rebuilt_ = 0;
    std::size_t healed_ = 0;
    std::vector<std::wstring> damaged_;
};

// The server's own words of an error's first record, without the driver's frame around them
// ("ERROR:  " before, ";\nError while executing the query" after).
std::wstring server_words(const std::wstring& message);

}  // namespace ledg::maintenance
