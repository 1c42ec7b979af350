#include "data/U_Data.h"

#include <windows.h>

#include "data/build_secrets.h"
#include "data/credential_codec.h"
#include "install/settings.h"
#include "sql/sql_runner.h"
#include "platform/edb/edb_error.h"
#include "platform/gui/application.h"
#include "platform/win/registry.h"
#include "platform/win/win32_error.h"

namespace ledg::data {

namespace {

constexpr const wchar_t* kCredentialKey = L"SOFTWARE\\LedgrDB";
constexpr const char* kUserKey = "brixot";
constexpr const char* kPasswordKey = "kavu";

}  // namespace

std::string to_ansi(const std::wstring& text) { return win::to_code_page(text, CP_ACP); }

TData_Fo::TData_Fo() : EDBSession1(L"Ledgora") {
    EDBSession1.SetSessionType(edb::SessionType::Remote);
    EDBSession1.SetLoginUser(edb::kAdministratorLogin);
    EDBSession1.SetKeepConnections(false);
    EDBSession1.SetRecordLockProtocol(edb::RecordLockProtocol::Optimistic);
    EDBSession1.SetRemoteAddress(edb::kDefaultRemoteAddress);
    EDBSession1.SetRemoteSignature(build::kRemoteSignature);
    EDBSession1.SetRemoteEncryptionPassword(build::kRemoteEncryptionPassword);
    EDBSession1.OnLogin = [this](edb::Session& s, std::wstring& u, std::wstring& p, bool& c) {
        EDBSession1Login(s, u, p, c);
    };
    EDBSession1.OnRemoteTimeout = [this](edb::Session& s, bool& stay) {
        EDBSession1RemoteTimeout(s, stay);
    };
    EDBSession1.OnWait = [this](edb::Session& s, bool waiting) { EDBSession1Wait(s, waiting); };
}

void TData_Fo::EDBSession1Login(edb::Session&, std::wstring&, std::wstring&, bool& cont) {
    cont = false;
}

void TData_Fo::EDBSession1RemoteTimeout(edb::Session&, bool& stay_connected) {
    stay_connected = true;
}

void TData_Fo::EDBSession1Wait(edb::Session&, bool waiting) {
    if (!waiting) {
        gui::set_screen_cursor(gui::Cursor::Default);
        return;
    }
    gui::set_screen_cursor(gui::Cursor::HourGlass);
    gui::process_messages();
}

std::wstring read_registry_string(const std::wstring& root, const std::wstring& key,
                                  const std::wstring& name, const std::wstring& def) {
    HKEY root_key = root == L"HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    auto opened = win::RegistryKey::open(root_key, key);
    if (!opened) return def;
    std::wstring value = opened->read_string(name);
    return value.empty() ? def : value;
}

std::wstring credential_codec(CodecDirection direction, const std::string& key,
                              const std::string& data) {
    return win::from_code_page(codec_bytes(direction == CodecDirection::Encode, key, data), CP_ACP);
}

void open_session(TData_Fo& data_module) {
    edb::Session& session = data_module.EDBSession1;
    install::InstallationSettings& s = install::settings();
    s.session_name = session.SessionName();

    std::wstring user = read_registry_string(L"HKLM", kCredentialKey, L"Username", L"");
    user = user.empty() ? edb::kAdministratorLogin
                        : credential_codec(CodecDirection::Decode, kUserKey, to_ansi(user));
    const std::wstring password = credential_codec(
        CodecDirection::Decode, kPasswordKey,
        to_ansi(read_registry_string(L"HKLM", kCredentialKey, L"Password",
                                     win::from_code_page(build::kDefaultPasswordEncoded, CP_ACP))));

    if (session.LoginUser() != user) session.SetLoginUser(user);
    if (session.LoginPassword() != password) session.SetLoginPassword(password);
    session.SetRemoteHost(s.server_name);
    session.SetRemotePort(s.server_port);
    session.SetKeepTablesOpen(false);
    session.SetCharacterSet(edb::CharacterSet::Unicode);

    // Without a database name there is nothing to check the link with: the operator learns
    // which file lacks which key, before any login.
    if (s.db_name.empty())
        throw SettingsError(L"Az adatbázis neve nincs megadva: a(z) " + s.program_dir + s.ini_name +
                            L" állomány [" + s.ini_section +
                            L"] szakaszában nincs \"Database\" kulcs.");

    try {
        session.Open();
    } catch (const edb::EEDBError& e) {
        // A server that resets Unicode clients gets one ANSI try. Any other error passes on:
        // connecting again would only wait out the same login time-out.
        if (!edb::is_connection_reset(e.records())) throw;
        session.SetCharacterSet(edb::CharacterSet::Ansi);
        session.Open();
    }

    sql::query_value(s.session_name, s.db_name,
                     L"SELECT COUNT(*) FROM Configuration.Collations WHERE \"Name\" = " +
                         sql::sql_quote(L"HUN"));
}

}  // namespace ledg::data
