/*
 * Turns a caught error into wording by rethrowing it and letting the first matching catch clause
 * choose the text. The class and message are joined for support, the operator's sentence is chosen
 * separately, and the report puts one after the other. A null pointer throws nothing, so it ends
 * at the same fallback text as an unknown error.
 */
#include "platform/error_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/checked.h"
#include "platform/win/win32_error.h"

namespace ledg {

namespace {

std::wstring demangle(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free, not
    // delete.
    std::unique_ptr<char, decltype(&std::free)> d(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return win::from_utf8(status == 0 && d ? d.get() : name);
}

}  // namespace

// Through the reference, typeid gives the class of the object thrown, not std::exception.
std::wstring error_class(const std::exception& error) { return demangle(typeid(error).name()); }

std::wstring error_class(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return error_class(e);
    } catch (...) {
    }
    return L"ismeretlen hiba";
}

std::wstring error_message(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const win::Win32Error& e) {
        // Caught ahead of std::exception, so that text() is used and not what().
        return e.text();
    } catch (const std::exception& e) {
        return win::from_utf8(e.what());
    } catch (...) {
    }
    return L"";
}

std::wstring describe_error(std::exception_ptr error) {
    return error_class(error) + L": " + error_message(error);
}

std::wstring operator_text(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const win::Win32Error& e) {
        const std::wstring what =
            e.summary().empty() ? L"Egy Windows-művelet nem sikerült." : e.summary();
        return what + L"\r(Windows: " + win::system_message(e.code()) + L", hibakód " +
               std::to_wstring(e.code()) + L")";
    } catch (const RangeError& e) {
        // What did not fit is said in Hungarian after the error's own name.
        const std::wstring message = win::from_utf8(e.what());
        const auto colon = message.find(L": ");
        // Only the first ": " cuts: "a: b: c" has it at 1, and "b: c" is kept from 3.
        return L"Egy érték nem fér el a programban" +
               (colon == std::wstring::npos ? L"." : L": " + message.substr(colon + 2));
    } catch (...) {
    }
    return L"Váratlan hiba történt.";
}

std::wstring operator_summary(std::exception_ptr error) {
    const std::wstring text = operator_text(error);
    // Without a "\r", find gives npos and substr keeps the whole text.
    return text.substr(0, text.find(L'\r'));
}

std::wstring report_text(std::exception_ptr error) {
    return operator_text(error) + L"\rRészletek: " + describe_error(error);
}

}  // namespace ledg
