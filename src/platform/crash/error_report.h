// The top-level error report: the window that shows an error that left an event handler,
// from which the operator continues, restarts the program or closes it.
#pragma once

#include <exception>
#include <string>

namespace ledg::gui {
class Application;
}

namespace ledg::crash {

// "<class of the error>: <message>"
std::wstring error_class(std::exception_ptr error);
std::wstring error_message(std::exception_ptr error);
std::wstring describe(std::exception_ptr error);

// What the operator chose in the report.
enum class ReportChoice { Continue, Restart, Close };

// Shows the report modally and carries out the choice: Continue returns, Restart starts the
// program again with the same command line and ends this one, Close ends the program.
ReportChoice show_error_report(std::exception_ptr error, gui::Application* app);

}  // namespace ledg::crash
