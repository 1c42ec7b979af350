// The error report: an exception that leaves an event handler is shown in its window; the
// operator continues (the program goes on) or closes the program.
#include <windows.h>

#include <mutex>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window_fixture.h"
#include "platform/crash/error_report.h"
#include "platform/gui/application.h"
#include "platform/win/registry.h"
#include "platform/win/win32_error.h"
#include "support/dialog_closer.h"
#include "support/report_answer.h"

namespace ledg::test {
namespace {

TEST_F(MainWindowTest, ErrorReportShowsTheErrorAndContinues) {
    app->on_exception = [this](std::exception_ptr e) { crash::report_error(*app, e); };
    auto& w = make_window();
    show_window();
    w.Kzlnyadatokbetltse1.on_click = [] { throw std::out_of_range("Range check error"); };
    std::wstring shown;
    {
        ReportAnswer answer(L"&Folytatás");
        ::PostMessageW(w.handle(), WM_KEYDOWN, VK_F10, 0);  // any handler: F10 here
        w.Frissts1.on_click = [&] { w.Kzlnyadatokbetltse1.click(); };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until && answer.shown().empty())
            app->process_messages();
        app->process_messages();
        shown = answer.shown();
    }
    // The operator's words first, the details for support below them.
    EXPECT_LT(shown.find(L"Váratlan hiba történt."), shown.find(L"Részletek:"));
    EXPECT_NE(shown.find(L"std::out_of_range"), std::wstring::npos) << shown.size();
    EXPECT_NE(shown.find(L"Range check error"), std::wstring::npos);
    EXPECT_FALSE(app->terminated());
    EXPECT_TRUE(::IsWindowVisible(w.handle()));
}

TEST_F(MainWindowTest, ErrorReportClosesTheProgram) {
    app->on_exception = [this](std::exception_ptr e) { crash::report_error(*app, e); };
    auto& w = make_window();
    show_window();
    w.Frissts1.on_click = [] { throw std::runtime_error("database gone"); };
    {
        ReportAnswer answer(L"&Bezárás");
        ::PostMessageW(w.handle(), WM_KEYDOWN, VK_F10, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until && !app->terminated())
            app->process_messages();
    }
    EXPECT_TRUE(app->terminated());
    EXPECT_TRUE(app->ended_from_error_report());
}

// The application's own guard: an error raised while the handler reports another one is shown
// in a plain message box instead of a second report; with no handler, an unattended run
// answers the error by closing the program, without a window.
TEST_F(MainWindowTest, ErrorWhileReportingIsShownPlainly) {
    std::vector<std::wstring> answers;
    app->on_message = [&answers](const std::wstring& text, const std::wstring& answer) {
        answers.push_back(text + L" -> " + answer);
    };
    int reports = 0;
    const auto raise = [](const char* what) {
        try {
            throw std::runtime_error(what);
        } catch (...) {
            gui::Application::report_exception(std::current_exception());
        }
    };
    app->on_exception = [&](std::exception_ptr) {
        ++reports;
        raise("second");
    };
    {
        DialogCloser closer;
        raise("first");
        EXPECT_NE(closer.joined().find(L"std::runtime_error: second"), std::wstring::npos)
            << win::to_utf8(closer.joined());
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(answers, std::vector<std::wstring>{
                           L"Váratlan hiba történt.\rRészletek: std::runtime_error: second -> OK"});

    answers.clear();
    app->on_exception = nullptr;
    app->set_unattended(true);
    raise("third");
    EXPECT_EQ(answers,
              std::vector<std::wstring>{
                  L"Váratlan hiba történt.\rRészletek: std::runtime_error: third -> Bezárás"});
    EXPECT_TRUE(app->ended_from_error_report());
}

// A report that cannot be shown (its window not made) still puts the error's own words before
// the operator, in a plain message box, and into the log, with why the report failed; an
// unattended run whose report fails ends all the same, without a window.
TEST_F(MainWindowTest, ReportThatCannotBeShownStillTellsTheError) {
    std::vector<std::wstring> lines;
    const char* message_fails = nullptr;  // the next message line fails so
    app->log = [&lines](const std::wstring& line) { lines.push_back(line); };
    app->on_message = [&](const std::wstring& text, const std::wstring& answer) {
        if (const char* why = std::exchange(message_fails, nullptr)) throw std::runtime_error(why);
        lines.push_back(text + L" -> " + answer);
    };
    app->on_exception = [](std::exception_ptr) {
        throw std::runtime_error("no window for the report");
    };
    const auto raise = [](const char* what) {
        try {
            throw std::out_of_range(what);
        } catch (...) {
            gui::Application::report_exception(std::current_exception());
        }
    };
    // What the log is told: why the report failed, then the error's own words and the answer.
    const auto told = [](const wchar_t* failure, const wchar_t* error, const wchar_t* answer) {
        return std::vector<std::wstring>{
            std::wstring(L"nem sikerült, a program folytatja: a hibajelentés megjelenítése "
                         L"(std::runtime_error: ") +
                failure + L")",
            std::wstring(L"Váratlan hiba történt.\rRészletek: std::out_of_range: ") + error +
                L" -> " + answer};
    };
    {
        DialogCloser closer;
        raise("the table is locked");
        EXPECT_NE(closer.joined().find(L"std::out_of_range: the table is locked"),
                  std::wstring::npos)
            << win::to_utf8(closer.joined());
    }
    EXPECT_EQ(lines, told(L"no window for the report", L"the table is locked", L"OK"));
    EXPECT_FALSE(app->terminated());

    // Unattended, no handler runs: here the report's line in the log fails once.
    lines.clear();
    app->set_unattended(true);
    message_fails = "the log's disk is full";
    {
        DialogCloser closer;
        raise("the server is gone");
        EXPECT_EQ(closer.count(), 0u) << win::to_utf8(closer.joined());
    }
    EXPECT_EQ(lines, told(L"the log's disk is full", L"the server is gone", L"Bezárás"));
    EXPECT_TRUE(app->ended_from_error_report());
}

}  // namespace
}  // namespace ledg::test
