// Statement text helpers of the client layer: the two index statements of the program's
// dialect rewritten for PostgreSQL, and the checks and quoting of names that come from outside.
#pragma once

#include <string>

namespace ledg::edb {

// "CREATE INDEX i on T (a,b) NO BACKUP FILES" becomes CREATE INDEX "t.i" ON "t" ("a","b") and
// "DROP INDEX i FROM T NO BACKUP FILES" becomes DROP INDEX "t.i" (the server's index of that
// table is named "<table>.<index>" in lower case). Keywords are matched without regard to case;
// names must be plain identifiers. Every other statement comes back exactly as written.
std::wstring rewrite_statement(const std::wstring& sql);

// True for statements that may rightly run long on a big table: index builds and drops, and
// the database's table checks and repairs (VerifyTable, VerifyTableStructure, RepairTable).
bool runs_long(const std::wstring& sql);

// The server's name of a table's index: "<table>.<index>" in lower case.
std::wstring server_index_name(const std::wstring& table, const std::wstring& index);

// A plain identifier: an ASCII letter or "_", then ASCII letters, digits or "_"; at most 63.
bool is_identifier(const std::wstring& name);

// A database name that may be put into a connection string and a catalogue qualifier:
// ASCII letters, digits and "_", at most 63 characters, not empty.
bool is_database_name(const std::wstring& name);

// The name as a double-quoted identifier, embedded double quotes doubled.
std::wstring quote_identifier(const std::wstring& name);

// The text as a single-quoted literal, embedded single quotes doubled.
std::wstring quote_literal(const std::wstring& text);

}  // namespace ledg::edb
