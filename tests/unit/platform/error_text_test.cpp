// An error put into words: for the operator in Hungarian, never the error's class nor the
// system's text alone; the details (class and message) beside it for support.
#include "platform/error_text.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/checked.h"
#include "platform/win/win32_error.h"

namespace ledg {
namespace {

template <typename E>
std::exception_ptr error_of(E e) {
    return std::make_exception_ptr(std::move(e));
}

TEST(OperatorText, SaysWhatFailedInHungarianWithoutTheClass) {
    const std::wstring access_denied = win::system_message(ERROR_ACCESS_DENIED);
    const struct {
        const char* title;
        std::exception_ptr error;
        std::wstring text;
    } cases[] = {
        {"a file that cannot be created",
         error_of(
             win::Win32Error::with_text(ERROR_ACCESS_DENIED,
                                        L"Cannot create file \"C:\\P\\ini.txt\". " + access_denied)
                 .about(L"A fájl nem hozható létre: C:\\P\\ini.txt")),
         L"A fájl nem hozható létre: C:\\P\\ini.txt\r(Windows: " + access_denied + L", hibakód 5)"},
        {"a Win32 error that says nothing of what failed",
         error_of(win::Win32Error(ERROR_ACCESS_DENIED, L"RegOpenKeyEx Software\\Ledgora+")),
         L"Egy Windows-művelet nem sikerült.\r(Windows: " + access_denied + L", hibakód 5)"},
        {"a value that does not fit, with what it was",
         error_of(RangeError("az indit.ini UT_UJ értéke túl hosszú (legfeljebb 250 karakter)")),
         L"Egy érték nem fér el a programban: az indit.ini UT_UJ értéke túl hosszú (legfeljebb "
         L"250 karakter)"},
        {"a value that does not fit", error_of(RangeError()),
         L"Egy érték nem fér el a programban."},
        {"anything else", error_of(std::runtime_error("database gone")), L"Váratlan hiba történt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(operator_text(c.error), c.text);
        EXPECT_EQ(operator_summary(c.error), c.text.substr(0, c.text.find(L'\r')));
        // The details for support follow, whole.
        EXPECT_EQ(report_text(c.error), c.text + L"\rRészletek: " + describe_error(c.error));
        EXPECT_EQ(operator_text(c.error).find(L"::"), std::wstring::npos);
    }
}

}  // namespace
}  // namespace ledg
