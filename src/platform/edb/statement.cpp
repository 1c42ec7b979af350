/*
 * Recognises index statements by walking the text once from left to right with a small reader, and
 * builds names and literals for the server. A rewrite happens only when a whole statement matches
 * one of two fixed shapes; the first mismatch abandons that attempt, and the original text is
 * returned if neither fits. Names taken from a matched statement are lower-cased before they are
 * quoted, because PostgreSQL keeps the case of quoted names.
 */
#include "platform/edb/statement.h"

#include <cwctype>
#include <vector>

#include "platform/edb/edb_error.h"
#include "platform/text.h"

namespace ledg::edb {

namespace {

bool ascii_alpha(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool ascii_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// A small reader over a statement: blanks, keywords and identifiers.
class Reader {
  public:
    // Keeps a reference, so the text must outlive the reader.
    explicit Reader(const std::wstring& text) : text_(text) {}

    void skip_blanks() {
        while (pos_ < text_.size() && blank(text_[pos_])) ++pos_;
    }
    // The keyword (ASCII, any case) followed by a blank, "(" or the end.
    bool keyword(const wchar_t* word) {
        // Blanks stay consumed even on a mismatch, but the word itself does not, so a caller can
        // try another keyword at the same place.
        skip_blanks();
        size_t p = pos_;
        for (; *word; ++word, ++p) {
            if (p >= text_.size() || text::ascii_lower(text_[p]) != text::ascii_lower(*word))
                return false;
        }
        // The word must end here: without this test INDEX would match the start of INDEXES.
        if (p < text_.size() &&
            (ascii_alpha(text_[p]) || ascii_digit(text_[p]) || text_[p] == L'_'))
            return false;
        pos_ = p;
        return true;
    }
    bool identifier(std::wstring& out) {
        skip_blanks();
        size_t p = pos_;
        while (p < text_.size() &&
               (ascii_alpha(text_[p]) || ascii_digit(text_[p]) || text_[p] == L'_'))
            ++p;
        // The output is overwritten even when the check below fails; the position moves only on
        // success.
        out = text_.substr(pos_, p - pos_);
        if (!is_identifier(out)) return false;
        pos_ = p;
        return true;
    }
    bool symbol(wchar_t c) {
        skip_blanks();
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // Only blanks and at most one closing ";" are left.
    bool at_end() {
        symbol(L';');
        skip_blanks();
        return pos_ == text_.size();
    }

  private:
    const std::wstring& text_;
    size_t pos_ = 0;
};

bool no_backup_files_end(Reader& r) {
    return r.keyword(L"NO") && r.keyword(L"BACKUP") && r.keyword(L"FILES") && r.at_end();
}

}  // namespace

bool is_identifier(const std::wstring& name) {
    // Only ASCII passes the checks below, so the count of characters equals the count of bytes.
    if (name.empty() || name.size() > kIdentifierBytes) return false;
    if (!ascii_alpha(name[0]) && name[0] != L'_') return false;
    for (wchar_t c : name)
        if (!ascii_alpha(c) && !ascii_digit(c) && c != L'_') return false;
    return true;
}

// Unlike is_identifier, a leading digit is accepted: 2024_main passes here and fails there.
bool is_database_name(const std::wstring& name) {
    if (name.empty() || name.size() > kIdentifierBytes) return false;
    for (wchar_t c : name)
        if (!ascii_alpha(c) && !ascii_digit(c) && c != L'_') return false;
    return true;
}

namespace {

// The text between two quote marks, each quote mark inside it doubled.
std::wstring quoted(const std::wstring& text, wchar_t quote) {
    std::wstring out(1, quote);
    for (wchar_t c : text) {
        // With a double quote as the mark, a"b becomes "a""b".
        if (c == quote) out += quote;
        out += c;
    }
    return out + quote;
}

}  // namespace

std::wstring quote_identifier(const std::wstring& name) { return quoted(name, L'"'); }

std::wstring quote_literal(const std::wstring& text) { return quoted(text, L'\''); }

std::wstring server_index_name(const std::wstring& table, const std::wstring& index) {
    return text::ascii_lower(table) + L"." + text::ascii_lower(index);
}

bool runs_long(const std::wstring& sql) {
    const std::wstring lower = text::ascii_lower(sql);
    if (lower.find(L"verifytable") != std::wstring::npos ||
        lower.find(L"repairtable") != std::wstring::npos || Reader(lower).keyword(L"reindex"))
        return true;
    Reader create(lower);
    if (create.keyword(L"create")) {
        // The result is ignored because UNIQUE is optional; when it is absent the reader still
        // stands before INDEX.
        create.keyword(L"unique");
        return create.keyword(L"index");
    }
    Reader drop(lower);
    return drop.keyword(L"drop") && drop.keyword(L"index");
}

std::wstring rewrite_statement(const std::wstring& sql) {
    {
        Reader r(sql);
        std::wstring index, table, field;
        std::vector<std::wstring> fields;
        // CREATE UNIQUE INDEX stops at the second keyword and so comes back unchanged.
        if (r.keyword(L"CREATE") && r.keyword(L"INDEX") && r.identifier(index) &&
            r.keyword(L"ON") && r.identifier(table) && r.symbol(L'(')) {
            bool ok = r.identifier(field);
            if (ok) fields.push_back(field);
            // Each comma demands another field, so "(a,)" clears ok and the statement is not
            // rewritten.
            while (ok && r.symbol(L',')) {
                ok = r.identifier(field);
                if (ok) fields.push_back(field);
            }
            if (ok && r.symbol(L')') && no_backup_files_end(r)) {
                std::wstring out = L"CREATE INDEX " +
                                   quote_identifier(server_index_name(table, index)) + L" ON " +
                                   quote_identifier(text::ascii_lower(table)) + L" (";
                for (size_t i = 0; i < fields.size(); ++i)
                    out += (i ? L"," : L"") + quote_identifier(text::ascii_lower(fields[i]));
                return out + L")";
            }
        }
    }
    {
        // A fresh reader starts again at the beginning, since the CREATE attempt may have moved
        // its own.
        Reader r(sql);
        std::wstring index, table;
        if (r.keyword(L"DROP") && r.keyword(L"INDEX") && r.identifier(index) &&
            r.keyword(L"FROM") && r.identifier(table) && no_backup_files_end(r))
            return L"DROP INDEX " + quote_identifier(server_index_name(table, index));
    }
    return sql;
}

}  // namespace ledg::edb
