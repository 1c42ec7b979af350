// Hungarian upper-casing and character removal.
#include "ui/text_utils.h"

#include <gtest/gtest.h>

#include "platform/checked.h"

namespace ledg::ui {
namespace {

// Text that is already upper case must come back unchanged, as must digits, punctuation and line
// breaks.
TEST(UpperCaseHungarian, UpperCasesAsciiAndTheNineHungarianLetters) {
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"árvíztűrő tükörfúrógép", L"ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"},
        {L"áéíóöúüőű", L"ÁÉÍÓÖÚÜŐŰ"},
        {L"ÁÉÍÓÖÚÜŐŰ", L"ÁÉÍÓÖÚÜŐŰ"},
        {L"&ok", L"&OK"},
        // Other accented letters stay, and so do the look-alikes õ and û of other code pages.
        {L"äôûõçñ", L"äôûõçñ"},
        {L"0123456789 .,;:!?&-_\\/\r\n", L"0123456789 .,;:!?&-_\\/\r\n"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upper_case_hungarian(c.text), c.expected)
            << testing::PrintToString(std::wstring(c.text));
    }
}

// The second argument is a set, not a sequence: L" &" empties L"&&& " although the two characters
// never occur in that order. An empty set removes nothing, and accented characters can be members.
TEST(RemoveChars, DropsEveryCharacterOfTheSet) {
    const struct {
        const wchar_t* text;
        const wchar_t* chars;
        const wchar_t* expected;
    } cases[] = {
        {L"&OK", L"&", L"OK"},   {L"O&K", L"&", L"OK"}, {L"&&O&K&", L"&", L"OK"},
        {L"&O K", L"& ", L"OK"}, {L"abc", L"", L"abc"}, {L"", L"&", L""},
        {L"&&& ", L" &", L""},   {L"ŐK&", L"Ő", L"K&"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(remove_chars(c.text, c.chars), c.expected)
            << testing::PrintToString(std::wstring(c.text));
    }
}

// Pins the length limit from both sides: 65535 characters are processed in full, and one more
// raises RangeError instead of being cut.
TEST(TextHelpers, AcceptUpTo65535Characters) {
    const std::wstring longest(65535, L'a');
    EXPECT_EQ(upper_case_hungarian(longest), std::wstring(65535, L'A'));
    // The text holds no L'b', so the full length must survive.
    EXPECT_EQ(remove_chars(longest, L"b").size(), 65535u);
    const std::wstring too_long(65536, L'a');
    EXPECT_THROW(upper_case_hungarian(too_long), RangeError);
    // The input's own length is what counts, and nothing here would be removed anyway.
    EXPECT_THROW(remove_chars(too_long, L"&"), RangeError);
}

}  // namespace
}  // namespace ledg::ui
