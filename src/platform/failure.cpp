#include "platform/failure.h"

#include "platform/error_text.h"

namespace ledg {

std::wstring failure_line(const std::wstring& what, std::exception_ptr error) {
    return L"nem sikerült, a program folytatja: " + what + L" (" + describe_error(error) + L")";
}

void went_on_past(const FailureLog& log, const std::wstring& what,
                  std::exception_ptr error) noexcept {
    if (!log) return;
    try {
        log(failure_line(what, error));
    } catch (...) {
        // The log itself failed: there is nowhere left to tell it.
    }
}

}  // namespace ledg
