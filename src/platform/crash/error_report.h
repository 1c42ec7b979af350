// The top-level error report: the window that shows an error that left an event handler,
// from which the operator continues, restarts the program or closes it.
#pragma once

#include <exception>

namespace ledg::gui {
class Application;
}

namespace ledg::crash {

// What the operator chose in the report.
enum class ReportChoice { Continue, Restart, Close };

// Shows the report modally and carries out the choice: Continue returns, Restart starts the
// program again with the same command line and ends this one, Close ends the program.
ReportChoice show_error_report(std::exception_ptr error, gui::Application* app);

// The application's error handler (its on_exception): shows the report and tells the
// application's on_message the error and the choice. An unattended application gets no window:
// the error is answered with closing the program at once.
void report_error(gui::Application& app, std::exception_ptr error);

}  // namespace ledg::crash
