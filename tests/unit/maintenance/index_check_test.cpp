// The index check's two decisions that need no server: whether an index has the listed fields,
// and the database name of the year in the folder box.
#include <gtest/gtest.h>

#include "maintenance/index_check.h"

namespace ledg::maintenance {
namespace {

TEST(IndexFields, OnlyTheCaseOfAsciiLettersIsIgnored) {
    struct Case {
        const wchar_t *reported, *listed;
        bool same;
    } cases[] = {
        {L"kod;rkod", L"kod;rkod", true},
        {L"KOD;Rkod", L"kod;rkod", true},
        {L"rkod;kod", L"kod;rkod", false},    // another order
        {L"kod;rkod;x", L"kod;rkod", false},  // an extra field
        {L"kod", L"kod;rkod", false},         // a field short
        {L"kod,rkod", L"kod;rkod", false},    // every other character counts
        {L"kód", L"KÓD", false},              // accented letters are not folded
        {L"", L"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(same_index_fields(c.reported, c.listed), c.same)
            << testing::PrintToString(std::wstring(c.reported));
}

TEST(DatabaseOfYear, TheLastCurrentYearIsReplaced) {
    struct Case {
        const wchar_t *db_name, *expected;
    } cases[] = {
        {L"DATA2026", L"DATA2015"},       {L"2026X2026", L"2026X2015"},
        {L"data2026old", L"data2015old"}, {L"", L"2015"},  // the year alone
        {L"ledgora", L"ledgora"},                          // no year in it: the name stays
        {L"da2026", L"da2015"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(database_of_year(c.db_name, L"2026", L"2015"), c.expected)
            << testing::PrintToString(std::wstring(c.db_name));
}

}  // namespace
}  // namespace ledg::maintenance
