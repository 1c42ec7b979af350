// The main of every test program: GoogleTest with the watchdog, and words for every way a test
// program can end that GoogleTest does not report (an unhandled exception, std::terminate, a
// hang at exit).
#include <windows.h>

#include <cstdio>
#include <exception>
#include <optional>

#include <gtest/gtest.h>

#include "support/screen_dump.h"
#include "support/watchdog.h"

namespace ledg::test {
namespace {

// What a test as a whole may take: below the test runner's time-out, so that a test that hangs
// where no step watches it still ends with words.
constexpr std::chrono::milliseconds kTestLimit{150'000 * kSlowdown};

std::string current_test() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "(between tests)";
}

LONG WINAPI report_unhandled(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD& r = *e->ExceptionRecord;
    std::fprintf(stderr, "\n[ CRASH ] %s: unhandled exception 0x%08lx at %p",
                 current_test().c_str(), static_cast<unsigned long>(r.ExceptionCode),
                 r.ExceptionAddress);
    if (r.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r.NumberParameters >= 2)
        std::fprintf(stderr, " (access violation %s address %p)",
                     r.ExceptionInformation[0] == 0   ? "reading"
                     : r.ExceptionInformation[0] == 8 ? "executing"
                                                      : "writing",
                     reinterpret_cast<void*>(r.ExceptionInformation[1]));
    std::fprintf(stderr, "\n[ CRASH ] windows of the program:\n%s", describe_windows().c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    return EXCEPTION_EXECUTE_HANDLER;
}

void report_terminate() {
    std::string why = "no exception";
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            why = x.what();
        } catch (...) {
            why = "an exception of another type";
        }
    }
    std::fprintf(stderr, "\n[ CRASH ] %s: std::terminate (%s)\n", current_test().c_str(),
                 why.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    std::abort();
}

class WatchTests : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        set_watched_test(std::string(info.test_suite_name()) + "." + info.name());
        whole_.emplace("the test as a whole", kTestLimit);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        whole_.reset();
        set_watched_test("");
    }
    std::optional<Watch> whole_;
};

}  // namespace
}  // namespace ledg::test

int main(int argc, char** argv) {
    using namespace ledg::test;
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetUnhandledExceptionFilter(report_unhandled);
    std::set_terminate(report_terminate);
    ::testing::InitGoogleTest(&argc, argv);
    start_watchdog();
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new WatchTests);  // owned by GoogleTest's list from here on
    const int result = RUN_ALL_TESTS();
    watch_the_end();
    std::fflush(stdout);
    return result;
}
