// Registry keys on the prefix's real registry: opening leaves a missing key missing, creating
// makes it, and a key opened for reading refuses a write.
#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/win32_error.h"

namespace ledg::win {
namespace {

class RegistryKeyTest : public ::testing::Test {
  protected:
    // A key of this process alone: test programs run side by side in one prefix.
    const std::wstring path =
        L"\\Software\\LedgTest\\registry-" + std::to_wstring(::GetCurrentProcessId());
    void SetUp() override { ::RegDeleteKeyW(HKEY_CURRENT_USER, relative_key_path(path).c_str()); }
    void TearDown() override { SetUp(); }
};

TEST_F(RegistryKeyTest, OpenLeavesAMissingKeyMissingAndCreateMakesIt) {
    EXPECT_FALSE(RegistryKey::open(HKEY_CURRENT_USER, path));
    EXPECT_FALSE(RegistryKey::open(HKEY_CURRENT_USER, path, KeyAccess::ReadWrite));
    EXPECT_FALSE(RegistryKey::open(HKEY_CURRENT_USER, path));

    auto created = RegistryKey::create(HKEY_CURRENT_USER, path);
    ASSERT_TRUE(created);
    created->write_string(L"Utvonal", L"C:\\LEDGPRG\\2026\\");
    // Created once, the same key opens; "\Software\..." and "Software\..." name it alike.
    const auto opened = RegistryKey::open(HKEY_CURRENT_USER, relative_key_path(path));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->read_string(L"Utvonal"), L"C:\\LEDGPRG\\2026\\");
    EXPECT_EQ(RegistryKey::create(HKEY_CURRENT_USER, path)->read_string(L"Utvonal"),
              L"C:\\LEDGPRG\\2026\\");
}

TEST_F(RegistryKeyTest, AKeyOpenedForReadingRefusesAWrite) {
    RegistryKey::create(HKEY_CURRENT_USER, path)->write_string(L"Utvonal", L"C:\\X\\");
    const auto reading = RegistryKey::open(HKEY_CURRENT_USER, path);
    ASSERT_TRUE(reading);
    EXPECT_THROW(reading->write_string(L"Utvonal", L"C:\\Y\\"), Win32Error);
    const auto writing = RegistryKey::open(HKEY_CURRENT_USER, path, KeyAccess::ReadWrite);
    ASSERT_TRUE(writing);
    writing->write_string(L"Utvonal", L"C:\\Y\\");
    EXPECT_EQ(reading->read_string(L"Utvonal"), L"C:\\Y\\");
}

}  // namespace
}  // namespace ledg::win
