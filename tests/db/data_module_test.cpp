// The data module's session opening on the real server: the registry's encoded login, the
// built-in default password, and an unreachable server surfacing through the probe.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "data/U_Data.h"
#include "install/settings.h"
#include "sql/sql_runner.h"
#include "platform/win/handle.h"
#include "platform/win/registry.h"

namespace ledg::testing_db {
namespace {

using data::credential_codec;
using data::to_ansi;

// The steps build on one another, so their order matters: no key, an empty Password, a filled one,
// then a Username of the wrong type. The key is deleted first because the registry login case
// leaves one with a Password, which would be returned instead of the default d.
void read_registry_cases() {
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB");
    EXPECT_EQ(data::read_registry_string(L"HKLM", L"SOFTWARE\\LedgrDB", L"Password", L"d"), L"d");
    auto key = win::RegistryKey::create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB");
    // An empty value counts as missing: the default d comes back, not an empty string.
    key->write_string(L"Password", L"");
    EXPECT_EQ(data::read_registry_string(L"HKLM", L"SOFTWARE\\LedgrDB", L"Password", L"d"), L"d");
    key->write_string(L"Password", L"x");
    EXPECT_EQ(data::read_registry_string(L"HKLM", L"SOFTWARE\\LedgrDB", L"Password", L"d"), L"x");
    // A value of the wrong type is not treated as missing: it raises an error and the default is
    // not used.
    key->write_dword(L"Username", 5);
    EXPECT_THROW(data::read_registry_string(L"HKLM", L"SOFTWARE\\LedgrDB", L"Username", L""),
                 win::RegistryError);
    // Any other root reads HKEY_CURRENT_USER, where the key is not.
    EXPECT_EQ(data::read_registry_string(L"HKXX", L"SOFTWARE\\LedgrDB", L"Password", L"d"), L"d");
}

using DataModuleTest = InstallationDbTest;

// One test for everything that uses the registry key, as test cases run in parallel.
TEST_F(DataModuleTest, LoginFromTheRegistryOrTheDefaults) {
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB");
    // Runs however the test ends, also when an ASSERT returns early, so no login stays in the
    // registry for a later run. The deletion above it clears what may be there already.
    win::ScopeExit remove_key([] { ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB"); });
    {
        SCOPED_TRACE("no registry key: Administrator with the default password");
        // The server knows the default login; its password is the decoded built-in default.
        const std::wstring password =
            credential_codec(data::CodecDirection::Decode, "kavu", "CVikvZ");
        // Roles belong to the whole server and not to one database, so one left from an earlier
        // run would make CREATE ROLE fail.
        session().run(L"postgres", L"DROP ROLE IF EXISTS \"Administrator\"");
        session().run(L"postgres", L"CREATE ROLE \"Administrator\" LOGIN SUPERUSER PASSWORD " +
                                       sql::sql_quote(password));
        data::TData_Fo data;
        // Creating the data module does not connect; open_session does.
        EXPECT_FALSE(data.EDBSession1.Connected());
        data::open_session(data);
        EXPECT_TRUE(data.EDBSession1.Connected());
        EXPECT_EQ(install::settings().session_name, L"Ledgora");
        // Asks the server who is logged in, as Connected() would be true for any role.
        EXPECT_EQ(sql::query_value(L"Ledgora", database(), L"SELECT current_user"),
                  L"Administrator");
    }
    {
        SCOPED_TRACE("registry login, decoded");
        auto key = win::RegistryKey::create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\LedgrDB");
        ASSERT_TRUE(key);
        // Username and Password are encoded with different key strings, and each must match the
        // one used for decoding. The current_user query below shows that the name survived the way
        // there and back.
        key->write_string(L"Username", credential_codec(data::CodecDirection::Encode, "brixot",
                                                        to_ansi(pg_env().user)));
        key->write_string(L"Password", credential_codec(data::CodecDirection::Encode, "kavu",
                                                        to_ansi(pg_env().password)));
        data::TData_Fo data;
        data::open_session(data);
        EXPECT_EQ(sql::query_value(L"Ledgora", database(), L"SELECT current_user"), pg_env().user);
    }
    {
        SCOPED_TRACE("read_registry_string");
        read_registry_cases();
    }
}

// Caught by hand and not with EXPECT_THROW, because the error code matters too: a refused
// connection must be told apart from other database errors. ADD_FAILURE covers the case where
// nothing is thrown.
TEST_F(DataModuleTest, UnreachableServerFailsWithTheConnectionError) {
    install::settings().server_port = 1;
    data::TData_Fo data;
    try {
        data::open_session(data);
        ADD_FAILURE() << "no error";
    } catch (const edb::EEDBError& e) {
        EXPECT_EQ(e.ErrorCode(), edb::kErrorConnection);
    }
    EXPECT_FALSE(data.EDBSession1.Connected());
    // The session name is set even though the connection failed, so it does not show that a
    // session is open.
    EXPECT_EQ(install::settings().session_name, L"Ledgora");
}

}  // namespace
}  // namespace ledg::testing_db
