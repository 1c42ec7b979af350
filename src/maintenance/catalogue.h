// The built-in catalogue of the tables the index check looks at and the indexes each must
// have, and the reading of its index notation.
//
// Notation: ".name-field+field.name-field." — one entry per index, each closed by a dot: the
// index name, a hyphen, and the key fields in key order joined by "+". Case does not matter
// (the text is lower-cased). An entry holds at most 254 characters: the positions of its "-"
// and its closing "." are kept in 8 bits.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledg::maintenance {

struct CatalogueRow {
    std::wstring_view table;       // as sent to the server, upper case
    std::wstring_view index_spec;  // in the notation above
};

// The catalogue's number of tables: a row added or removed in catalogue.cpp changes it here.
inline constexpr std::size_t kCatalogueTables = 67;

// Walked in this order by the index check. Also read by tools/make_demo_db.py: keep each row
// in the form {L"TABLE", L".notation."}.
extern const std::array<CatalogueRow, kCatalogueTables> index_catalogue;

struct IndexEntry {
    std::wstring name;            // lower case
    std::wstring create_fields;   // "kod,rkod": for CREATE INDEX
    std::wstring compare_fields;  // "kod;rkod": as the server lists an existing index's fields
};

// Reads a notation text one entry at a time, as the check works through a table: an entry that
// is too long raises ledg::RangeError only when it is reached. Text that does not follow the
// notation raises std::invalid_argument when reached.
class IndexNotationReader {
  public:
    explicit IndexNotationReader(std::wstring_view notation);
    // The next entry; empty when the text is used up.
    std::optional<IndexEntry> next();

  private:
    std::wstring notation_;  // lower-cased
    std::size_t pos_ = 0;    // of the dot that opens the next entry
};

// Every entry of a notation text, in order.
std::vector<IndexEntry> parse_index_notation(std::wstring_view notation);

}  // namespace ledg::maintenance
