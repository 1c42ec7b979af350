// Which catalogue tables a database has and the indexes of each, as the index check finds them
// when it starts: one request for every table, instead of asking table by table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/edb/database.h"
#include "platform/edb/table.h"

namespace ledg::maintenance {

class RequestLanes;

class DatabaseIndexes {
  public:
    // Nothing is asked yet: the request goes at the first find (so that an error of a
    // database that cannot be reached comes where the check's first table would meet it).
    // It goes on the database's own connection, or with lanes on the first lane free, this
    // thread waiting for it with the windows live (the full check, whose lanes log in as it
    // starts: no login of its own). The database and the lanes must outlive the object.
    DatabaseIndexes(edb::Database& database, std::vector<std::wstring> tables,
                    RequestLanes* lanes = nullptr);

    struct Found {
        // The table is there (among the database's tables or this connection's temporary
        // ones, as table_exists and temp_table_exists tell).
        bool exists = false;
        // Its indexes as Table::IndexDefs lists them; nothing when the table's name does not
        // reach it as the program's statements do (the table must be opened to learn more).
        std::optional<std::vector<edb::IndexDef>> indexes;
        // The pages of the table and of its indexes together, as the server's statistics last
        // counted them (no lock is taken for them): what reading the indexes whole will read.
        std::int64_t table_pages = 0;
        std::int64_t index_pages = 0;
    };
    // One of the tables given; the first call reads them all.
    const Found& find(const std::wstring& table);
    // The tables given, in order.
    const std::vector<std::wstring>& tables() const { return tables_; }

  private:
    void read();

    edb::Database& database_;
    RequestLanes* lanes_;
    std::vector<std::wstring> tables_;
    bool read_ = false;
    std::map<std::wstring, Found> found_;  // by upper-case name
};

}  // namespace ledg::maintenance
