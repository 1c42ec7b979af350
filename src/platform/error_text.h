// How an error that reached the top of an event handler is put into words: the class of the
// error and its message, as the error report and the plain error message show them.
#pragma once

#include <exception>
#include <string>

namespace ledg {

// The error's class by its C++ name ("std::out_of_range"); "ismeretlen hiba" for an error
// that is no std::exception.
std::wstring error_class(std::exception_ptr error);
// The C++ name of the error's own class ("std::out_of_range").
std::wstring error_class(const std::exception& error);
// The message: the system's text of a Win32 error, what() of the others.
std::wstring error_message(std::exception_ptr error);
// "<class of the error>: <message>"
std::wstring describe_error(std::exception_ptr error);

}  // namespace ledg
