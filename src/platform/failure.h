// Failures that the program goes on past: a roll-back that did not get through, a clean-up that
// left a file behind, a watch that could not log in, a worker's login that failed. The program
// is right to go on, but never without a word: every such catch goes through went_on_past, which
// puts what was being done and why it failed into one line for the log that the code's owner
// handed down (the run's update log, the index check's lines). No log handed down: nothing is
// written, and the program goes on all the same.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace ledg {

// One line for the run's log.
using FailureLog = std::function<void(const std::wstring& line)>;

// The line of a failure gone on past: "nem sikerült, a program folytatja: <what> (<class of the
// error>: <its message>)".
std::wstring failure_line(const std::wstring& what, std::exception_ptr error);

// Tells log what failed while doing what (the error in flight by default, so that it can stand
// as the only statement of a catch block). Never throws: a log that fails is itself gone on
// past.
void went_on_past(const FailureLog& log, const std::wstring& what,
                  std::exception_ptr error = std::current_exception()) noexcept;

}  // namespace ledg
