// The text module: ASCII case folding, splitting, trimming, counting and finding occurrences.
#include "platform/text.h"

#include <gtest/gtest.h>

namespace ledg::text {
namespace {

// Accented letters come through unchanged in both directions, so texts that differ only in the
// case of an accented letter count as different.
TEST(AsciiCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(ascii_lower(L"ÁRVÍZ Tűrő"), L"ÁrvÍz tűrő");
    EXPECT_EQ(ascii_upper(L"árvíz tűrő_1"), L"áRVíZ TűRő_1");
    EXPECT_TRUE(ascii_equal_nocase(L"Raktar.KOD", L"raktar.kod"));
    EXPECT_FALSE(ascii_equal_nocase(L"á", L"Á"));
    // A matching beginning is not enough; the lengths must agree too.
    EXPECT_FALSE(ascii_equal_nocase(L"kod", L"kod;"));
    // "@" and "`" stand next to the letters and are not folded into them.
    EXPECT_FALSE(ascii_equal_nocase(L"@", L"`"));
}

// The number of parts is the number of separators plus one: L";;" gives three empty parts, and an
// empty text still gives one.
TEST(Split, GivesEveryPartEmptyOnesIncluded) {
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> parts;
    } cases[] = {{L"kod;rkod", {L"kod", L"rkod"}},
                 {L"kod", {L"kod"}},
                 {L"", {L""}},
                 {L"a;", {L"a", L""}},
                 {L";;", {L"", L"", L""}}};
    for (const auto& c : cases) EXPECT_EQ(split(c.text, L';'), c.parts) << c.text;
}

TEST(TrimBlanks, TakesBlanksAndControlCharactersOffBothEnds) {
    EXPECT_EQ(trim_blanks(L" \t\r\n 42 \x01"), L"42");
    EXPECT_EQ(trim_blanks(L"a b"), L"a b");
    EXPECT_EQ(trim_blanks(L" \t "), L"");
    EXPECT_EQ(trim_blanks(L"\u00a0x"), L"\u00a0x");  // a no-break space is no blank
}

// After a match the search resumes behind it: in L"aaa" the match takes the first two characters
// and the one left over cannot form another. An empty substring counts as 0.
TEST(CountSubstring, CountsWithoutOverlap) {
    EXPECT_EQ(count_substring(L"aa", L"aaaa"), 2);
    EXPECT_EQ(count_substring(L"aa", L"aaa"), 1);
    EXPECT_EQ(count_substring(L"\r", L"nincs sortörés"), 0);
    EXPECT_EQ(count_substring(L"\r", L"a\rb\r\r"), 3);
    EXPECT_EQ(count_substring(L"", L"abc"), 0);
    EXPECT_EQ(count_substring(L"abc", L""), 0);
}

// Shared by both search tests. Positions count from 1, which leaves 0 free to mean that there is
// no such occurrence.
struct FindCase {
    std::int32_t n;
    const wchar_t* text;
    const wchar_t* separator;
    std::int32_t expected;
};

// The result is the position of the occurrence's last character: in L"x2026y" the match covers 2
// to 5, so 5 is expected. An n below 1 or an empty separator gives 0.
TEST(FindNth, CountsOccurrencesFromTheStartWithoutOverlap) {
    const FindCase cases[] = {
        {1, L"a\\b\\c", L"\\", 2}, {2, L"a\\b\\c", L"\\", 4},  {3, L"a\\b\\c", L"\\", 0},
        {1, L"aaa", L"aa", 2},     {2, L"aaa", L"aa", 0},      {2, L"aaaa", L"aa", 4},
        {0, L"a\\b", L"\\", 0},    {-1, L"a\\b", L"\\", 0},    {1, L"a\\b", L"", 0},
        {1, L"", L"\\", 0},        {1, L"x2026y", L"2026", 5}, {1, L"ab", L"abc", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_nth(c.n, c.text, c.separator), c.expected)
            << "n=" << c.n << " text=" << testing::PrintToString(std::wstring(c.text));
    }
}

// Here the result is the position of the occurrence's first character: in L"ABC20262026" the last
// match starts at 8 and the one before it at 4. An n of 0 gives the length plus one, so the
// 15-character path yields 16 and an empty text 1.
TEST(FindNthFromEnd, CountsOccurrencesFromTheEndWithoutOverlap) {
    const FindCase cases[] = {
        {1, L"c:\\ledgprg\\2026", L"\\", 11},
        {2, L"c:\\ledgprg\\2026", L"\\", 3},
        {3, L"c:\\ledgprg\\2026", L"\\", 0},
        {0, L"c:\\ledgprg\\2026", L"\\", 16},
        {0, L"", L"\\", 1},
        {-1, L"c:\\ledgprg\\2026", L"\\", 0},
        {1, L"c:\\ledgprg\\2026", L"", 0},
        {1, L"ABC2026", L"2026", 4},
        {1, L"ABC20262026", L"2026", 8},
        {2, L"ABC20262026", L"2026", 4},
        {1, L"aaa", L"aa", 2},
        {2, L"aaa", L"aa", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_nth_from_end(c.n, c.text, c.separator), c.expected)
            << "n=" << c.n << " text=" << testing::PrintToString(std::wstring(c.text));
    }
}

}  // namespace
}  // namespace ledg::text
