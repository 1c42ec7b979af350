// Fields and trimming of folder-path texts.
#include "install/path_utils.h"

#include <gtest/gtest.h>

#include <limits>

namespace ledg::install {
namespace {

TEST(ExtractField, TakesTheNthFieldFromEitherEnd) {
    struct Case {
        const wchar_t* text;
        // V counts fields from the end and E from the start, in either case; with another letter
        // the text comes back unchanged.
        wchar_t mode;
        wchar_t separator;
        // Counts from 1. Zero returns the whole text, and a number past the last field gives an
        // empty one. The smallest 32-bit value is among the cases because it has no positive
        // counterpart to negate to.
        std::int32_t n;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\LEDGPRG\\2026", L'V', L'\\', 1, L"2026"},
        {L"C:\\LEDGPRG\\2026\\", L'V', L'\\', 1, L"2026"},
        {L"C:\\LEDGPRG\\2026", L'V', L'\\', 2, L"LEDGPRG"},
        {L"C:\\LEDGPRG\\2026", L'V', L'\\', 3, L"C:"},
        {L"C:\\LEDGPRG\\2026", L'V', L'\\', 4, L""},
        {L"C:\\LEDGPRG\\2026", L'v', L'\\', 1, L"2026"},
        {L"A_B_C", L'E', L'_', 1, L"A"},
        {L"A_B_C", L'E', L'_', 2, L"B"},
        {L"A_B_C", L'E', L'_', 3, L"C"},
        {L"A_B_C", L'E', L'_', 4, L""},
        {L"A_B_C", L'e', L'_', 2, L"B"},
        {L"_A_B_C_", L'E', L'_', 1, L"A"},
        {L"A__B", L'E', L'_', 2, L""},
        {L"A__B", L'E', L'_', 3, L"B"},
        {L" 2026 ", L'V', L'\\', 1, L"2026"},
        {L"2026", L'V', L'\\', 1, L"2026"},
        // The text comes back unchanged, spaces included.
        {L" A_B ", L'E', L'_', 0, L" A_B "},
        {L" A_B ", L'X', L'_', 1, L" A_B "},
        {L"   ", L'E', L'_', 1, L"   "},
        {L"", L'E', L'_', 1, L""},
        // Negative and extreme field numbers find nothing.
        {L"A_B_C", L'E', L'_', -1, L""},
        {L"A_B_C", L'V', L'_', -1, L""},
        {L"A_B_C", L'E', L'_', std::numeric_limits<std::int32_t>::max(), L""},
        {L"A_B_C", L'V', L'_', std::numeric_limits<std::int32_t>::max(), L""},
        {L"A_B_C", L'V', L'_', std::numeric_limits<std::int32_t>::min(), L""},
    };
    // A separator at either end opens no empty field, so "_A_B_C_" starts with A. Inside the text
    // empty fields do count: in "A__B" field 2 is empty and field 3 is B.
    for (const auto& c : cases) {
        EXPECT_EQ(extract_field(c.text, c.mode, c.separator, c.n), c.expected)
            << testing::PrintToString(std::wstring(c.text)) << " mode " << char(c.mode)
            << " n=" << c.n;
    }
}

TEST(TrimChar, RemovesOnlyTheGivenCharacterFromBothEnds) {
    EXPECT_EQ(trim_spaces(L"    "), L"");
    EXPECT_EQ(trim_spaces(L""), L"");
    EXPECT_EQ(trim_spaces(L"  a b  "), L"a b");
    // The tabs at the ends stop the trimming, so the spaces behind them stay.
    EXPECT_EQ(trim_spaces(L"\t a \t"), L"\t a \t");
    // The whole run goes, whereas remove_backslash takes off a single one.
    EXPECT_EQ(trim_char(L"\\\\a\\\\", L'\\'), L"a");
    EXPECT_EQ(trim_char(L"\\a\\b\\", L'\\'), L"a\\b");
}

}  // namespace
}  // namespace ledg::install
