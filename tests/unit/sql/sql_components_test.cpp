// Parts of the statement runner's layer without a server: the cache's string list comparison, the
// report hand-over and the busy wait.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "sql/LgQuickStringList.h"
#include "sql/sql_runner.h"
#include "platform/edb/edb_error.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/temp_folder.h"

namespace ledg {
namespace {

TEST(QuickStringList, FoldsOnlyAsciiLetters) {
    sql::TLgQuickStringList list;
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

// A caught error handed to the reporter: with automatic sending off nothing is written; with it
// on, one report lands in the outbox under the marked subject, with the error's class and text.
TEST(ReportSender, ACaughtErrorGoesToTheOutboxOnlyWhenAutomaticSendingIsOn) {
    test::TempFolder temp;
    crash::ReportSettings settings;
    settings.outbox_dir = temp / L"reports";
    const edb::EEDBError error({{L"XX000", 0, L"cache lookup failed"}}, L"database x");

    settings.auto_send = false;
    sql::send_error_report(error, settings);
    EXPECT_FALSE(test::file_exists(settings.outbox_dir));

    settings.auto_send = true;
    sql::send_error_report(error, settings);
    const auto sent = test::folder_entries(settings.outbox_dir);
    ASSERT_EQ(sent.size(), 1u);
    const std::string body = test::read_all(settings.outbox_dir + L"\\" + sent[0]);
    EXPECT_EQ(body.rfind("Subject: (...) Ledgora+ hibajelent", 0), 0u) << body;
    EXPECT_NE(body.find("EEDBError"), std::string::npos) << body;
    EXPECT_NE(body.find("cache lookup failed"), std::string::npos) << body;

    // Other errors by their C++ names, as the report window shows them.
    EXPECT_NE(
        sql::error_report(std::out_of_range("x"), settings).BuildText().find(L"std::out_of_range"),
        std::wstring::npos);
}

TEST(BusyWait, WaitsHalfSecondsAndEndsTheSessionsWait) {
    // The session's wait event is how the data module shows the hourglass and keeps the
    // windows live: raised when the wait begins and while it lasts, and ended.
    edb::Session session(L"BusyWaitTest");
    std::vector<bool> events;
    session.OnWait = [&events](edb::Session&, bool waiting) { events.push_back(waiting); };
    const auto start = std::chrono::steady_clock::now();
    sql::busy_wait(L"busywaittest", 1);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GE(ms, 500);
    std::cout << "busy_wait(1): " << ms << " ms\n";
    ASSERT_GE(events.size(), 3u);
    EXPECT_TRUE(events.front());
    EXPECT_FALSE(events.back());
    EXPECT_EQ(std::count(events.begin(), events.end(), false), 1);
    events.clear();
    sql::busy_wait(L"BusyWaitTest", 0);
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    // Without a session of that name the wait only waits: as long, and no session hears of it.
    events.clear();
    const auto alone = std::chrono::steady_clock::now();
    sql::busy_wait(L"nincs ilyen", 1);
    EXPECT_GE(std::chrono::steady_clock::now() - alone, std::chrono::milliseconds(500));
    EXPECT_EQ(events, std::vector<bool>{});
}

}  // namespace
}  // namespace ledg
