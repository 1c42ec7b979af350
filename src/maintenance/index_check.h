// The index check of one table: signs of a damaged index, the database's verification and
// repair, and the catalogue's indexes created where missing or rebuilt where their fields differ.
#pragma once

#include <string>
#include <string_view>

namespace ledg::maintenance {

// True when the field list the server reports for an index ("kod;rkod") names the listed
// fields ("kod;rkod") in the same order; only the case of ASCII letters is ignored.
bool same_index_fields(std::wstring_view reported, std::wstring_view listed);

// The database of another year: the last occurrence of current_year in db_name replaced by
// year. An empty name gives the year alone; a name without the current year stays as it is.
std::wstring database_of_year(const std::wstring& db_name, const std::wstring& current_year,
                              const std::wstring& year);

// Checks one catalogue table (index_spec in the catalogue's notation); a table the database
// lacks is skipped. Lock errors that outlast ten tries, errors of a repair or of DROP INDEX and
// errors that are not database errors pass on; a failing CREATE INDEX is ignored.
void check_table_indexes(const std::wstring& session_name, const std::wstring& database_name,
                         const std::wstring& table_name, const std::wstring& index_spec);

// True when the database says the table needs a repair (VerifyTableStructure when
// structure_only, else VerifyTable). A corrupt file or broken metadata counts as true; other
// database errors go to send_error_report and count as false.
bool verify_table(const std::wstring& session_name, const std::wstring& database_name,
                  const std::wstring& table_name, bool structure_only);

// Runs RepairTable on the table; its value (false without a row). Errors pass on.
bool repair_table(const std::wstring& session_name, const std::wstring& database_name,
                  const std::wstring& table_name);

}  // namespace ledg::maintenance
