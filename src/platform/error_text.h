// How an error that reached the top of an event handler is put into words: for the operator in
// Hungarian (what failed, and the system's own words only beside them), and its details for
// support (the class of the error and its message), as the error report, the plain error
// message and the log show them.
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

// For the operator: what failed, in Hungarian and without the error's class; a Win32 error adds
// the system's text and code on a line of its own ("A fájl nem hozható létre: <path>\r(Windows:
// <text>, hibakód 5)").
std::wstring operator_text(std::exception_ptr error);
// The first line of operator_text: a few words for the log's last line.
std::wstring operator_summary(std::exception_ptr error);
// operator_text, then the details for support: "<operator text>\rRészletek: <describe_error>".
std::wstring report_text(std::exception_ptr error);

}  // namespace ledg
