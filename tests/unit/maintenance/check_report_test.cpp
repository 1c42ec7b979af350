// What an index check tells at its end: the caption, the summary line and the message of tables
// damaged beyond a rebuild, each from the numbers the check counted; and the server's words of
// an error, without the driver's frame.
#include <gtest/gtest.h>

#include <vector>

#include "maintenance/check_report.h"

namespace ledg::maintenance {
namespace {

// Feeds a report the way a check would and compares the caption, the summary, the lines and the
// end message with the numbers fed in.
TEST(CheckReport, TheEndTellsTheNumbersAndTheDamagedTables) {
    struct Case {
        std::size_t tables, rebuilt, healed;
        std::vector<std::wstring> damaged;
        // The count in brackets appears only when it differs from the rebuilt indexes: 3 and 3
        // give none, 3 and 1 give (1 hibátlan). Parts that are zero are left out.
        const wchar_t* caption;
    } cases[] = {
        {67, 0, 0, {}, L"Kész! 67 tábla"},
        {67, 3, 3, {}, L"Kész! 67 tábla, 3 index újraépítve"},
        {67, 3, 1, {}, L"Kész! 67 tábla, 3 index újraépítve (1 hibátlan)"},
        {67, 0, 0, {L"GYOSSZ", L"TETEL"}, L"Kész! 67 tábla, 2 sérült"},
        {0, 0, 0, {}, L"Kész!"},  // a database without the catalogue's tables
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> lines;
        // Collects the tables handed to the second callback, which must come once each and in the
        // order of the damage.
        std::vector<std::wstring> shown;
        CheckReport report(
            L"Index ellenőrzés", L"data2015",
            [&lines](const std::wstring& l) { lines.push_back(l); },
            [&shown](const std::wstring& table) { shown.push_back(table); });
        for (std::size_t i = 0; i < c.tables; ++i) report.table_checked();
        report.indexes_rebuilt(c.rebuilt, c.healed);
        for (const auto& table : c.damaged) {
            report.table_damaged(table, L"could not open file \"base/1/2\"");
            // A second report of the same table must change nothing: no further line, no further
            // call and no higher count, so its text appears in none of the expected results.
            report.table_damaged(table, L"told once");
        }
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.caption)));
        EXPECT_EQ(report.end_caption(), c.caption);
        EXPECT_EQ(shown, c.damaged);
        EXPECT_EQ(report.summary_line(),
                  L"Index ellenőrzés kész, data2015: " + std::to_wstring(c.tables) +
                      L" tábla ellenőrizve, " + std::to_wstring(c.rebuilt) +
                      L" index újraépítve, ebből " + std::to_wstring(c.healed) + L" hibátlan, " +
                      std::to_wstring(c.damaged.size()) + L" sérült tábla");
        // ASSERT, because lines[0] is read below and must exist.
        ASSERT_EQ(lines.size(), c.damaged.size());
        if (c.damaged.empty()) {
            EXPECT_FALSE(report.end_message());
            continue;
        }
        // The table name is written out here and both names in the end message, so another case
        // with damage must list the same two tables in this order or these checks need to change.
        EXPECT_EQ(lines[0],
                  L"Index ellenőrzés, data2015, GYOSSZ: a tábla sérült, az indexek újraépítése nem "
                  L"segít: could not open file \"base/1/2\"");
        EXPECT_EQ(report.end_message().value_or(L""),
                  L"2 tábla sérült, az indexek újraépítése nem segít rajta ! (GYOSSZ, TETEL)\rA "
                  L"sérült táblát a mentésből kell visszaállítani, vagy az adatbázis saját "
                  L"javításával helyreállítani.\rIndex ellenőrzés: " +
                      report.totals() + L".");
    }
}

TEST(CheckReport, TheFullCheckPutsItsOwnNumbersAroundTheTotals) {
    // The callback for lines may stay empty because this test reports no damaged table.
    CheckReport report(L"Teljes index ellenőrzés", L"data2015", {});
    report.table_checked();
    // The first text goes before the totals and the second after them, each set off by a
    // semicolon.
    EXPECT_EQ(report.summary_line(L"3 index ellenőrizve, 0 hibás", L"0 zárolt tábla"),
              L"Teljes index ellenőrzés kész, data2015: 3 index ellenőrizve, 0 hibás; 1 tábla "
              L"ellenőrizve, 0 index újraépítve, ebből 0 hibátlan, 0 sérült tábla; 0 zárolt tábla");
}

// The frame is the leading ERROR: with the spaces after it, and the closing semicolon with the
// driver's sentence on the next line. A line break inside the message becomes one space, while the
// two spaces after DETAIL: stay. A message without the frame, or an empty one, comes back
// unchanged.
TEST(ServerWords, TheDriversFrameIsLeftOut) {
    struct Case {
        const wchar_t *message, *words;
    } cases[] = {
        {L"ERROR: index \"gyossz.kod\" contains unexpected zero page at block 1;\nError while "
         L"executing the query",
         L"index \"gyossz.kod\" contains unexpected zero page at block 1"},
        {L"ERROR:  could not access status of transaction 3164577792\nDETAIL:  Could not open "
         L"file \"pg_xact/0BC9\".;\nError while executing the query",
         L"could not access status of transaction 3164577792 DETAIL:  Could not open file "
         L"\"pg_xact/0BC9\"."},
        {L"block 0, offset 3: line pointer redirection",
         L"block 0, offset 3: line pointer redirection"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(server_words(c.message), c.words);
}

}  // namespace
}  // namespace ledg::maintenance
