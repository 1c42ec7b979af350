// Hand-over of an error report: the reporter's settings, a report built from the class and
// message of a caught error (the caller names them) and "sending", which drops the report as a
// file into the outbox folder from which it is mailed.
#pragma once

#include <string>

namespace ledg::crash {

struct ReportSettings {
    bool auto_send = false;   // reports are handed over without asking only when this is on
    std::wstring outbox_dir;  // empty: %TEMP%\Ledgora\reports\ .
    std::wstring mail_subject = L"Ledgora+ hibajelentés";
};

class ExceptionReport {
  public:
    ExceptionReport(std::wstring error_class, std::wstring message, ReportSettings settings);

    // The report text: time, program, class and message of the error. Built once.
    const std::wstring& BuildText();
    const std::wstring& MailSubject() const { return subject_; }
    void SetMailSubject(const std::wstring& value) { subject_ = value; }
    // Writes the report (subject line, blank line, text) as a UTF-8 file into the outbox and
    // returns its path; raises Win32Error when the folder or file cannot be written.
    std::wstring Send();

  private:
    std::wstring class_;
    std::wstring message_;
    ReportSettings settings_;
    std::wstring subject_;
    std::wstring text_;
};

}  // namespace ledg::crash
