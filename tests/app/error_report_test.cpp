// The error report: an exception that leaves an event handler is shown in its window; the
// operator continues (the program goes on) or closes the program.
#include <windows.h>

#include <mutex>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/main_window_fixture.h"
#include "platform/crash/error_report.h"
#include "platform/win/registry.h"
#include "support/dialog_closer.h"

namespace ledg::test {
namespace {

// Presses one button of the report window from a second thread, as the operator would, and
// notes the texts the window showed.
class ReportAnswer {
  public:
    explicit ReportAnswer(const wchar_t* button) : thread_([this, button] { run(button); }) {}
    ~ReportAnswer() { thread_.join(); }
    std::wstring shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

  private:
    void run(const wchar_t* button) {
        for (int i = 0; i < 200; ++i) {
            if (HWND w = ::FindWindowW(nullptr, L"Ledgora frissítés - hiba");
                w && ::IsWindowVisible(w)) {
                std::wstring texts;
                for (HWND c = ::GetWindow(w, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                    const std::wstring t = window_text(c);
                    texts += t + L"|";
                    if (t == button) ::PostMessageW(c, BM_CLICK, 0, 0);
                }
                std::lock_guard lock(mutex_);
                shown_ = texts;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    mutable std::mutex mutex_;
    std::wstring shown_;
    std::thread thread_;
};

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

}  // namespace
}  // namespace ledg::test
