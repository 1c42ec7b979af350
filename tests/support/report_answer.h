// Answers the error report's window from a second thread, as the operator would: notes every
// text the window shows, then presses one of its buttons.
#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace ledg::test {

class ReportAnswer {
  public:
    // button: the text of the button to press ("&Folytatás", "&Bezárás"). Looks for the
    // window for ten seconds.
    explicit ReportAnswer(std::wstring button);
    ~ReportAnswer();
    ReportAnswer(const ReportAnswer&) = delete;
    ReportAnswer& operator=(const ReportAnswer&) = delete;

    // The window's caption and the texts of its children, joined with "|"; empty until the
    // window has been seen.
    std::wstring shown() const;

  private:
    void run();
    std::wstring button_;
    mutable std::mutex mutex_;
    std::wstring shown_;
    std::thread thread_;
};

}  // namespace ledg::test
