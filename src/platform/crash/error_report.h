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

// The application's error handler (its on_exception): shows the report, from which the operator
// continues, restarts the program with the same command line or closes it, and tells the
// application's on_message the error and the choice.
void report_error(gui::Application& app, std::exception_ptr error);

}  // namespace ledg::crash
