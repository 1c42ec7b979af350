// Pure parts of the database layer: the credential codec, the cache's string list
// comparison, the report hand-over and the busy wait.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "install/U_Data.h"
#include "install/credential_codec.h"
#include "maintenance/LgQuickStringList.h"
#include "maintenance/sql_runner.h"
#include "platform/crash/report_sender.h"
#include "platform/edb/edb_error.h"
#include "platform/win/win32_error.h"

namespace ledg {
namespace {

TEST(CredentialCodec, RoundTripsEveryByteWithACyclicKey) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    for (const std::string key : {"kavu", "brixot", "k"}) {
        EXPECT_EQ(install::codec_bytes(false, key, install::codec_bytes(true, key, all)), all);
    }
    EXPECT_EQ(install::codec_bytes(true, "kavu", ""), "");
    EXPECT_THROW(install::codec_bytes(true, "", "x"), std::invalid_argument);
    // The key repeats from its first byte: byte 5 uses the key's first byte, as byte 1 does,
    // and the position term moves it by 4.
    const std::string e = install::codec_bytes(true, "abcd", "xxxxx");
    EXPECT_EQ(static_cast<unsigned char>(e[4]), static_cast<unsigned char>(e[0]) + 4);
    // Direction "be" encodes, anything else decodes.
    EXPECT_EQ(
        install::credential_codec("ki", "kavu", install::codec_bytes(true, "kavu", "Jelszo1")),
        L"Jelszo1");
}

TEST(QuickStringList, FoldsOnlyAsciiLetters) {
    maintenance::TLgQuickStringList list;
    list.SetSorted(true);
    for (const wchar_t* s : {L"KOD", L"kod", L"Á", L"á", L"_x", L"nev", L"Z"})
        list.AddObject(s, nullptr);
    // "KOD"/"kod" are one entry; Á and á stay apart; "_" (0x5F) sorts after "Z" once a-z
    // compare as A-Z.
    ASSERT_EQ(list.Count(), 6u);
    const wchar_t* order[] = {L"KOD", L"nev", L"Z", L"_x", L"Á", L"á"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(list.Strings(i), order[i]);
    EXPECT_EQ(list.IndexOf(L"Kod"), 0);
    EXPECT_EQ(list.IndexOf(L"NEV"), 1);
    EXPECT_EQ(list.IndexOf(L"Á"), 4);
    EXPECT_EQ(list.IndexOf(L"À"), -1);

    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(L"Kod"), -1);
    EXPECT_EQ(list.IndexOf(L"KOD"), 0);
}

TEST(ReportSender, WritesTheReportIntoTheOutbox) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    crash::ReportSettings settings;
    settings.auto_send = true;
    settings.outbox_dir = std::wstring(temp) + L"ledg-outbox-" +
                          std::to_wstring(::GetCurrentProcessId()) + L"\\reports";
    crash::ExceptionReport report(
        edb::EEDBError({{L"XX000", 0, L"cache lookup failed"}}, L"database x"), settings);
    const std::wstring text = report.BuildText();
    EXPECT_NE(text.find(L"EEDBError"), std::wstring::npos);
    EXPECT_NE(text.find(L"cache lookup failed"), std::wstring::npos);
    report.SetMailSubject(L"(...) " + report.MailSubject());
    const std::wstring path = report.Send();
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_EQ(body.str().rfind("Subject: (...) Ledgora+ hibajelent", 0), 0u);
    in.close();
    ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(settings.outbox_dir.c_str());
    ::RemoveDirectoryW(
        (std::wstring(temp) + L"ledg-outbox-" + std::to_wstring(::GetCurrentProcessId())).c_str());
    // This build hands nothing over on its own.
    EXPECT_FALSE(crash::report_settings().auto_send);
    maintenance::send_error_report(std::runtime_error("x"));
}

TEST(BusyWait, WaitsHalfSecondsAndRestoresTheCursor) {
    const auto start = std::chrono::steady_clock::now();
    maintenance::busy_wait(1);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GE(ms, 500);
    std::cout << "busy_wait(1): " << ms << " ms\n";
    maintenance::busy_wait(0);
}

}  // namespace
}  // namespace ledg
