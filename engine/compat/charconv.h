// Locale-free number text, as std::from_chars and std::to_chars give it:
// eng::FromChars reads the longest prefix in their syntax ('-' only, no
// spaces, no hex; "inf", "infinity", "nan", "nan(...)" in any case; a number
// that rounds to infinity, or to zero from nonzero digits, is
// result_out_of_range and leaves the value as it was), eng::ToChars writes
// the shortest text that reads back to the same value, in fixed or
// exponent form, whichever is shorter.
//
// They are std's own where the library has them for floating point; where it
// does not (libc++ 13, the web's toolchain) the portable forms below stand
// in, built on strtod/strtof and "%.*e", which are exact in glibc and musl
// and read the C locale (the web's only one). Integers are always std's.
#pragma once

#include <charconv>
#include <system_error>
#include <type_traits>

namespace eng {

namespace compat {
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value);
std::from_chars_result PortableFromChars(const char* first, const char* last, double& value);
std::to_chars_result PortableToChars(char* first, char* last, float value);
std::to_chars_result PortableToChars(char* first, char* last, double value);
}  // namespace compat

#if defined(__cpp_lib_to_chars)
inline constexpr bool kStdFloatChars = true;
#else
inline constexpr bool kStdFloatChars = false;
#endif

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
  if constexpr (std::is_floating_point_v<T> && !kStdFloatChars) {
    static_assert(!std::is_same_v<T, long double>, "no portable long double form");
    return compat::PortableFromChars(first, last, value);
  } else {
    return std::from_chars(first, last, value);
  }
}

template <class T>
std::to_chars_result ToChars(char* first, char* last, T value) {
  if constexpr (std::is_floating_point_v<T> && !kStdFloatChars) {
    static_assert(!std::is_same_v<T, long double>, "no portable long double form");
    return compat::PortableToChars(first, last, value);
  } else {
    return std::to_chars(first, last, value);
  }
}

}  // namespace eng
