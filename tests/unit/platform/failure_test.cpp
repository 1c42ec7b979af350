#include "platform/failure.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ledg {
namespace {

TEST(WentOnPast, TellsWhatFailedAndWhyAndNeverThrows) {
    std::vector<std::wstring> lines;
    const FailureLog log = [&](const std::wstring& line) { lines.push_back(line); };
    try {
        throw std::runtime_error("the link went away");
    } catch (...) {
        went_on_past(log, L"a tranzakció visszagörgetése");
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              L"nem sikerült, a program folytatja: a tranzakció visszagörgetése "
              L"(std::runtime_error: the link went away)");

    // No log handed down, or a log that fails itself: the caller goes on all the same.
    EXPECT_NO_THROW(went_on_past({}, L"x", std::make_exception_ptr(std::logic_error("y"))));
    const FailureLog failing = [](const std::wstring&) { throw std::runtime_error("full disk"); };
    EXPECT_NO_THROW(went_on_past(failing, L"x", std::make_exception_ptr(std::logic_error("y"))));
}

}  // namespace
}  // namespace ledg
