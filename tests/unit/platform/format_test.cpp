/*
 * Runs str_to_int_def over a table with 99 as the fallback: a row expecting 99 holds text that was
 * refused, such as a trailing blank or a value one past the int range.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

namespace ledg {
namespace {

TEST(StrToIntDef, ReadsNumbersAndFallsBack) {
    struct Case {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"12010", 12010},
        {L"-5", -5},
        {L"+7", 7},
        {L"$1F", 31},
        {L"0x10", 16},
        {L"", 99},
        {L"12a", 99},
        {L"abc", 99},
        {L" 42", 42},
        {L"42 ", 99},
        {L"2147483647", 2147483647},
        {L"2147483648", 99},
        {L"-2147483648", -2147483647 - 1},
        {L"-", 99},
    };
    for (const auto& c : cases) EXPECT_EQ(str_to_int_def(c.text, 99), c.expected) << c.text;
}

}  // namespace
}  // namespace ledg
