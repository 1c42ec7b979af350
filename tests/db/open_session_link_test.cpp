// Opening the data module's session over a relay that behaves like a difficult server: the
// connection reset of a Unicode client and the ANSI retry, a server that never answers, a
// refused login without any window and shown nowhere, and bad texts from the INI file and the
// registry.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

#include "db_fixture.h"
#include "data/U_Data.h"
#include "install/settings.h"
#include "sql/sql_runner.h"
#include "pg_relay.h"
#include "platform/crash/error_report.h"
#include "platform/crash/report_sender.h"
#include "platform/gui/application.h"
#include "platform/text.h"
#include "platform/win/handle.h"
#include "platform/win/registry.h"
#include "platform/win/win32_error.h"
#include "support/dialog_closer.h"
#include "support/report_answer.h"
#include "support/temp_folder.h"

namespace ledg::testing_db {
namespace {

using data::credential_codec;
using data::to_ansi;

constexpr const wchar_t* kCredentialKey = L"SOFTWARE\\LedgrDB";

// The registry login of the test server, removed again when the test ends.
class RegistryLogin {
  public:
    RegistryLogin(const std::wstring& user, const std::wstring& password) {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCredentialKey);
        auto key = win::RegistryKey::create(HKEY_LOCAL_MACHINE, kCredentialKey);
        key->write_string(L"Username", user);
        key->write_string(L"Password", password);
    }
    ~RegistryLogin() { ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCredentialKey); }
    RegistryLogin(const RegistryLogin&) = delete;
    RegistryLogin& operator=(const RegistryLogin&) = delete;

    // The test server's own login, encoded as the installation stores it.
    static RegistryLogin server() {
        return {credential_codec(data::CodecDirection::Encode, "brixot", to_ansi(pg_env().user)),
                credential_codec(data::CodecDirection::Encode, "kavu", to_ansi(pg_env().password))};
    }
};

// Visible top-level windows of this process (a login prompt would be one).
int visible_windows() {
    int count = 0;
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(hwnd))
                ++*reinterpret_cast<int*>(param);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

class OpenSessionLinkTest : public InstallationDbTest {
  protected:
    static std::string host() { return win::to_utf8(pg_env().host); }
};

TEST_F(OpenSessionLinkTest, ResetOfTheUnicodeClientIsRetriedWithAnsi) {
    PgRelay relay(host(), pg_env().port);
    auto login = RegistryLogin::server();
    install::settings().server_port = relay.port();

    {
        SCOPED_TRACE("a reset connect fails as a reset link");
        auto unicode = make_session(L"ResetOnce");
        unicode->SetRemotePort(relay.port());
        relay.reset_next();
        try {
            unicode->Open();
            ADD_FAILURE() << "the relay let the connection through";
        } catch (const edb::EEDBError& e) {
            EXPECT_TRUE(edb::is_connection_reset(e.records())) << win::to_utf8(e.text());
            EXPECT_EQ(e.ErrorCode(), edb::kErrorConnection);
        }
        ASSERT_EQ(relay.resets(), 1);
        EXPECT_FALSE(unicode->Connected());
    }

    // The first connection of open_session (Unicode) is reset as well.
    relay.reset_next();
    const size_t statements_before = relay.statements().size();
    data::TData_Fo data;
    data::open_session(data);
    EXPECT_EQ(relay.resets(), 2);
    EXPECT_TRUE(data.EDBSession1.Connected());
    EXPECT_EQ(data.EDBSession1.GetCharacterSet(), edb::CharacterSet::Ansi);
    // After the reset: the server link and the probe's link to the installation's database.
    const auto startups = relay.startups();
    ASSERT_EQ(startups.size(), 4u);
    EXPECT_EQ(startups[2].at("database"), "postgres");
    EXPECT_EQ(startups[3].at("database"), win::to_utf8(database()));
    // Both links asked for the ANSI code page, and the probe ran.
    int ansi_links = 0;
    bool probe = false;
    const auto statements = relay.statements();
    for (size_t i = statements_before; i < statements.size(); ++i) {
        ansi_links += statements[i].find("client_encoding TO 'WIN1250'") != std::string::npos;
        probe = probe || statements[i].find("Configuration.Collations") != std::string::npos;
    }
    EXPECT_EQ(ansi_links, 2);
    EXPECT_TRUE(probe);
    EXPECT_EQ(
        sql::query_value(L"Ledgora", database(), L"SELECT current_setting('client_encoding')"),
        L"WIN1250");
    // Values are read on the ANSI link too, accented letters included.
    sql(L"CREATE TABLE ekezet (nev text)");
    sql(L"INSERT INTO ekezet VALUES ('Árvíztűrő tükörfúrógép')");
    EXPECT_EQ(sql::query_value(L"Ledgora", database(), L"SELECT nev FROM ekezet"),
              L"Árvíztűrő tükörfúrógép");
}

TEST_F(OpenSessionLinkTest, ServerThatNeverAnswersEndsInAnError) {
    PgRelay relay(host(), pg_env().port);
    relay.go_silent();
    auto login = RegistryLogin::server();
    install::settings().server_port = relay.port();
    data::TData_Fo data;
    // Each connection attempt gives up after the session's login time-out (a few seconds
    // here, to keep the test short).
    data.EDBSession1.SetLoginTimeout(2);
    auto opened = std::async(std::launch::async, [&] { data::open_session(data); });
    // Generous: a hang is what this catches, not a slow answer.
    const bool ended = opened.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    relay.end_silence();  // lets a hanging attempt end, so that the test itself ends
    EXPECT_TRUE(ended) << "open_session still waits for a server that never answers";
    EXPECT_THROW(opened.get(), edb::EEDBError);
    EXPECT_FALSE(data.EDBSession1.Connected());
    // One login time-out: the probe does not connect again.
    EXPECT_EQ(relay.accepted(), 1);
}

TEST_F(OpenSessionLinkTest, RefusedLoginFailsWithoutAPromptOrThePassword) {
    const std::string wrong = "Hibas-Jelszo-77";
    RegistryLogin login(
        credential_codec(data::CodecDirection::Encode, "brixot", to_ansi(pg_env().user)),
        credential_codec(data::CodecDirection::Encode, "kavu", wrong));
    data::TData_Fo data;
    try {
        data::open_session(data);
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(e.ErrorCode(), edb::kErrorLogin) << win::to_utf8(e.text());
        EXPECT_EQ(e.text().find(L"Hibas-Jelszo-77"), std::wstring::npos);
        for (const auto& r : e.records())
            EXPECT_EQ(r.message.find(L"Hibas-Jelszo-77"), std::wstring::npos);
    }
    EXPECT_FALSE(data.EDBSession1.Connected());
    EXPECT_EQ(visible_windows(), 0);
}

// The server refuses a login and names it in its own words ("password authentication failed
// for user "ShopAdm7""): neither the login nor the password reaches the error's texts, the
// error report's window, the line the update log gets, or the report in the outbox.
TEST_F(OpenSessionLinkTest, RefusedLoginIsShownNowhere) {
    const std::wstring user = L"ShopAdm7", password = L"Hibas-Jelszo-77";
    sql(L"DROP ROLE IF EXISTS \"ShopAdm7\"");
    sql(L"CREATE ROLE \"ShopAdm7\" LOGIN PASSWORD 'a-jo-jelszo-ez'");
    win::ScopeExit drop([] { sql(L"DROP ROLE IF EXISTS \"ShopAdm7\""); });
    RegistryLogin login(credential_codec(data::CodecDirection::Encode, "brixot", to_ansi(user)),
                        credential_codec(data::CodecDirection::Encode, "kavu", to_ansi(password)));
    data::TData_Fo data;
    std::exception_ptr error;
    try {
        data::open_session(data);
    } catch (const edb::EEDBError&) {
        error = std::current_exception();
    }
    ASSERT_TRUE(error) << "the wrong password was accepted";
    std::vector<std::wstring> texts;
    try {
        std::rethrow_exception(error);
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(e.ErrorCode(), edb::kErrorLogin);
        // The server's words stay, the login gives way to the mark.
        EXPECT_NE(e.text().find(L"authentication failed for user \"***\""), std::wstring::npos)
            << win::to_utf8(e.text());
        texts = {e.text(), win::from_utf8(e.what()), e.context()};
        for (const auto& r : e.records()) texts.push_back(r.message);
    }

    gui::Application app;
    app.set_title(L"Ledgora frissítés");
    std::wstring logged;
    app.on_message = [&logged](const std::wstring& text, const std::wstring& answer) {
        logged += text + L" — " + answer;
    };
    {
        test::ReportAnswer reader(L"&Folytatás");
        crash::report_error(app, error);
        texts.push_back(reader.shown());
    }
    EXPECT_NE(texts.back().find(L"authentication failed"), std::wstring::npos);
    texts.push_back(logged);

    test::TempFolder outbox;
    crash::ReportSettings settings;
    settings.auto_send = true;
    settings.outbox_dir = outbox.path();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        crash::ExceptionReport report = sql::error_report(e, settings);
        report.BuildText();
        std::ifstream in{std::filesystem::path(report.Send()), std::ios::binary};
        texts.push_back(win::from_utf8(std::string(std::istreambuf_iterator<char>(in), {})));
    }
    EXPECT_NE(texts.back().find(L"authentication failed"), std::wstring::npos);

    for (const auto& t : texts) {
        const std::wstring lower = text::ascii_lower(t);
        EXPECT_EQ(lower.find(L"shopadm7"), std::wstring::npos) << win::to_utf8(t);
        EXPECT_EQ(lower.find(L"hibas-jelszo-77"), std::wstring::npos) << win::to_utf8(t);
    }
}

// Registry values that are not what the codec wrote: odd characters, characters outside the
// ANSI code page, and a password that decodes to connection-string syntax.
TEST_F(OpenSessionLinkTest, GarbageInTheRegistryLoginFailsCleanly) {
    struct Case {
        const char* what;
        std::wstring user, password;
    };
    const std::wstring user =
        credential_codec(data::CodecDirection::Encode, "brixot", to_ansi(pg_env().user));
    const Case cases[] = {
        {"odd bytes as password", user, L"\x01\x02\x7f\x80\xff\u0151\u20ac zz\x1b\x1f"},
        {"odd bytes as user", L"\x01\x7f\xff\u0171\u2603 \t", L""},
        {"password outside the code page", user, L"\U0001F600\u4e2d\u0416abcdefgh"},
        {"password that decodes to more options", user,
         credential_codec(data::CodecDirection::Encode, "kavu",
                          "x;DATABASE=postgres;UID=postgres")},
        {"password with braces", user,
         credential_codec(data::CodecDirection::Encode, "kavu", "{pw}};PORT=1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryLogin login(c.user, c.password);
        const std::wstring password =
            c.password.empty()
                ? L""
                : credential_codec(data::CodecDirection::Decode, "kavu", to_ansi(c.password));
        data::TData_Fo data;
        try {
            data::open_session(data);
            ADD_FAILURE() << "logged in with garbage";
        } catch (const edb::EEDBError& e) {
            EXPECT_EQ(e.ErrorCode(), edb::kErrorLogin) << win::to_utf8(e.text());
            if (password.size() >= 4) {
                EXPECT_EQ(e.text().find(password), std::wstring::npos) << win::to_utf8(e.text());
            }
        }
        EXPECT_FALSE(data.EDBSession1.Connected());
        EXPECT_EQ(visible_windows(), 0);
    }
}

// Database names from the INI file or the settings: never part of a statement or the
// connection string, always a clear error.
TEST_F(OpenSessionLinkTest, BadDatabaseNamesAreRefusedAndChangeNothing) {
    sql(L"CREATE TABLE canary (a int)");
    sql(L"INSERT INTO canary VALUES (1)");
    auto login = RegistryLogin::server();
    const std::wstring names[] = {
        database() + L"\"; DROP TABLE canary; --",
        database() + L"'; DROP TABLE canary; --",
        database() + L";DATABASE=postgres",
        L"data 2026",
        database() + L" ",
        L"{" + database() + L"}",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(win::to_utf8(name));
        install::settings().db_name = name;
        data::TData_Fo data;
        try {
            data::open_session(data);
            ADD_FAILURE() << "a bad database name was used";
        } catch (const edb::EEDBError& e) {
            EXPECT_EQ(e.ErrorCode(), edb::kErrorNotFound) << win::to_utf8(e.text());
            EXPECT_NE(e.text().find(L"is not valid"), std::wstring::npos) << win::to_utf8(e.text());
        }
        // The same name given to the runner's statements.
        EXPECT_THROW(sql::exec_sql(kSession, name, L"DELETE FROM canary"), edb::EEDBError);
        EXPECT_THROW(sql::database_exists(kSession, name, database()), edb::EEDBError);
        EXPECT_FALSE(sql::database_exists(kSession, database(), name));
        EXPECT_FALSE(sql::table_exists(kSession, database(), name, L"canary"));
        EXPECT_EQ(value(L"SELECT count(*) FROM canary"), L"1");
    }
}

}  // namespace
}  // namespace ledg::testing_db
