// The data module: the program's one database session with its stored settings and events,
// the step that opens it, and the registry reader and credential codec that step uses.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/edb/session.h"
#include "platform/win/win32_error.h"

namespace ledg::data {

// A setting that the installation must give is missing; the text names the file and the key.
class SettingsError : public std::runtime_error {
  public:
    explicit SettingsError(const std::wstring& text) : std::runtime_error(win::to_utf8(text)) {}
};

class TData_Fo {
  public:
    // Makes EDBSession1 ("Ledgora") with its stored settings, not connected.
    TData_Fo();
    TData_Fo(const TData_Fo&) = delete;
    TData_Fo& operator=(const TData_Fo&) = delete;

    edb::Session EDBSession1;

    // Declines at once: the program shows no login dialog.
    void EDBSession1Login(edb::Session& sender, std::wstring& user_name, std::wstring& password,
                          bool& cont);
    // Keeps the session and waits on for the server's answer.
    void EDBSession1RemoteTimeout(edb::Session& sender, bool& stay_connected);
    // While a statement waits for another user's lock: the hourglass on the whole screen and
    // the windows kept live; the default cursor when the wait ends.
    void EDBSession1Wait(edb::Session& sender, bool waiting);
};

// Connects the data module's session to the installation's server (install::settings():
// server_name, server_port, db_name) and sets session_name; the probe statement's error passes
// on. Without a database name, raises SettingsError naming the INI file and the key.
void open_session(TData_Fo& data_module);

// root "HKLM" or "HKCU" (anything else: HKCU); the string value, or def when the key does not
// open or the value is missing or empty. A value of another type raises RegistryError.
std::wstring read_registry_string(const std::wstring& root, const std::wstring& key,
                                  const std::wstring& name, const std::wstring& def);

// Which way credential_codec converts: Encode for storing (the installer's "be"), Decode for
// reading (its "ki").
enum class CodecDirection { Encode, Decode };

// Key, data and result are texts of the system's ANSI code page (the result widened).
std::wstring credential_codec(CodecDirection direction, const std::string& key,
                              const std::string& data);

// A text in the system's ANSI code page.
std::string to_ansi(const std::wstring& text);

}  // namespace ledg::data
