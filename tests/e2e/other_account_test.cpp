// The program run by a second account of the machine, as on a shop PC where the administrator's
// account installed the program: a program file or folder that this account may not write is
// told at once, with the file and the words about the right to write; nothing is waited for,
// nothing changes, and nothing is stray after the next start. The account, its Wine prefix and
// the installations owned by another account are made by other_account.sh, which runs these
// cases as that account; elsewhere they skip.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/updater_fixture.h"
#include "platform/win/registry.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"

namespace ledg::test {
namespace {

class OtherAccount : public SilentUpdate {
  protected:
    void SetUp() override {
        installations = env(L"LEDG_OTHER_ACCOUNT_DIR");
        if (installations.empty())
            GTEST_SKIP() << "runs as a second account of the machine (tests/e2e/other_account.sh)";
        SilentUpdate::SetUp();
    }

    // What a folder holds, file by file (folders as "<folder>").
    static std::map<std::wstring, std::string> contents(const std::wstring& folder) {
        std::map<std::wstring, std::string> seen;
        for (const auto& name : folder_entries(folder)) {
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = ::GetFileAttributesW(path.c_str());
            seen[name] = attributes & FILE_ATTRIBUTE_DIRECTORY ? "<folder>" : read_all(path);
        }
        return seen;
    }

    std::wstring installations;  // the set-up's folder of installations
};

TEST_F(OtherAccount, ARefusalOfRightsIsToldAtOnceAndChangesNothing) {
    // The installations other_account.sh made; in each, the cause the failure message must end
    // with ("<prg>" stands for the program folder).
    const struct {
        const char* what;
        const wchar_t* installation;
        std::wstring cause;
    } cases[] = {
        {"the five program files are another account's", L"files",
         L"Nincs jog a fájl írásához: <prg>ledgprg.exe"},
        {"uzem.chm alone is another account's", L"one",
         L"Nincs jog a fájl írásához: <prg>uzem.chm"},
        {"the program folder is another account's", L"folder",
         L"A mappába nem lehet írni (csak olvasható vagy nincs jog)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring base = installations + L"\\" + c.installation + L"\\LEDGPRG\\";
        const std::wstring folder = base + L"2026";
        auto key = win::RegistryKey::create(HKEY_CURRENT_USER, L"Software\\Ledgora+");
        key->write_string(L"Utvonal", base + L";");
        const auto before = contents(folder);
        ASSERT_TRUE(before.contains(L"ledgprg.exe"));

        const RunResult r = run(L"/verysilent");
        const auto lines = log_of(r);
        std::wstring cause = c.cause;
        if (const auto at = cause.find(L"<prg>"); at != std::wstring::npos)
            cause.replace(at, 5, folder + L"\\");
        EXPECT_EQ(r.exit_code, 1u) << all(lines);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_TRUE(has(lines, L"üzenet: A saját gépen a frissítés nem sikerült !")) << all(lines);
        // The log shows the message's line breaks as " | ".
        EXPECT_TRUE(has(lines, L" | " + cause + L" — válasz: OK")) << all(lines);
        // Told at once: no wait for a hold that is none.
        EXPECT_FALSE(has(lines, L"várakozás")) << all(lines);
        EXPECT_EQ(contents(folder), before);

        const RunResult next = run(L"/?");
        EXPECT_EQ(next.exit_code, 0u);
        EXPECT_EQ(contents(folder), before);
    }
}

}  // namespace
}  // namespace ledg::test
