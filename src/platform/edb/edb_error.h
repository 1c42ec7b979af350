// The database errors of the client layer: the component error EDatabaseError and the server
// error EEDBError with SQLSTATE, native code, every diagnostic record and the program's code.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ledg::edb {

// The codes the program tells apart (see error_code_for_sqlstate).
inline constexpr int kErrorMetadata = 100;     // error in a table's metadata, repair required
inline constexpr int kErrorLock = 300;         // an object cannot be locked for the access
inline constexpr int kErrorNotFound = 401;     // the named object does not exist
inline constexpr int kErrorCorrupt = 601;      // a file of the table is corrupt
inline constexpr int kErrorSyntax = 700;       // the statement cannot be parsed or names badly
inline constexpr int kErrorConnection = 1100;  // the server cannot be reached, or the link broke
inline constexpr int kErrorLogin = 1101;       // the login was refused
inline constexpr int kErrorTimeout = 1200;     // a request ran into the remote time-out
inline constexpr int kErrorOther = 1;          // anything else the server reports

// A component error: a field or setting that the program asked for wrongly.
class EDatabaseError : public std::runtime_error {
  public:
    explicit EDatabaseError(const std::wstring& message);
    const std::wstring& text() const { return text_; }
    virtual const wchar_t* class_name() const { return L"EDatabaseError"; }

  private:
    std::wstring text_;
};

struct DiagRecord {
    std::wstring state;  // five-character SQLSTATE
    long native = 0;
    std::wstring message;
};

// An error the server or the driver reported.
class EEDBError : public EDatabaseError {
  public:
    // records: all diagnostic records, the first one deciding the code; context says what was
    // being done ("connecting to data2026"). Each of the secrets (the login name and password
    // of the link) is taken out of the records and the context first (see without_secrets),
    // so that no text of the error ever holds it.
    EEDBError(std::vector<DiagRecord> records, const std::wstring& context,
              const std::vector<std::wstring>& secrets = {});
    int ErrorCode() const { return code_; }
    const std::wstring& state() const { return records_.front().state; }
    long native() const { return records_.front().native; }
    const std::vector<DiagRecord>& records() const { return records_; }
    const std::wstring& context() const { return context_; }
    const wchar_t* class_name() const override { return L"EEDBError"; }

    // The same error with the secrets taken out of every text.
    EEDBError without(const std::vector<std::wstring>& secrets) const;

  private:
    struct Ready {};  // records not empty, secrets taken out
    EEDBError(std::vector<DiagRecord> records, std::wstring context, Ready);

    std::vector<DiagRecord> records_;
    std::wstring context_;
    int code_;
};

// The server keeps the first 63 bytes of a name (identifiers, database names).
inline constexpr std::size_t kIdentifierBytes = 63;

// What stands in a text where a secret was.
inline constexpr const wchar_t* kSecretMark = L"***";

// The text with every occurrence of each secret replaced by kSecretMark, letters compared
// without regard to case, also in the forms in which the server repeats a name in its own
// words: cut to the 63 bytes of its identifiers, and with quote marks doubled. Empty secrets
// are left out.
std::wstring without_secrets(std::wstring text, const std::vector<std::wstring>& secrets);

// The program's error code for a SQLSTATE (kErrorOther when none is listed).
int error_code_for_sqlstate(std::wstring_view state);

// True when nothing came back from the server: the link broke, or the request went unanswered
// past its time (or was cancelled). Any other error is the server's own answer.
bool link_lost(const EEDBError& e);

// True when the server says that a file of a table or an index is damaged or gone: SQLSTATE
// class XX (data or index corrupted, a page that cannot be read or makes no sense) or class 58
// (a file missing or unreadable).
bool is_data_damage(const EEDBError& e);

// True when the error says the server dropped the connection (a reset link).
bool is_connection_reset(const std::vector<DiagRecord>& records);

}  // namespace ledg::edb
