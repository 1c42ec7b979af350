// Checked narrowing: values that the program keeps in 8- or 16-bit variables raise the
// range error instead of wrapping.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace ledg {

// The program's range error: a value does not fit the variable that must hold it.
class RangeError : public std::out_of_range {
  public:
    RangeError() : std::out_of_range("Range check error") {}
    // The error with what did not fit and its limit (UTF-8), for values read from outside.
    explicit RangeError(const std::string& what)
        : std::out_of_range("Range check error: " + what) {}
};

// Converts value to T, raising RangeError when it does not fit.
template <std::integral T, std::integral V>
constexpr T checked(V value) {
    if (!std::in_range<T>(value)) throw RangeError();
    return static_cast<T>(value);
}

// Walks a text with an index variable of type T: texts longer than T can count raise RangeError.
template <std::unsigned_integral T>
constexpr T checked_length(const std::wstring& text) {
    return checked<T>(text.size());
}

}  // namespace ledg
