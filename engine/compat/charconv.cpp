#include "engine/compat/charconv.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace eng::compat {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether [p, last) starts with `word` (lower case), in any case.
bool StartsWithWord(const char* p, const char* last, const char* word) {
  for (; *word; ++word, ++p)
    if (p == last || Lower(*p) != *word) return false;
  return true;
}

template <class T>
T ReadC(const char* text) {
  if constexpr (std::is_same_v<T, float>) return std::strtof(text, nullptr);
  else return std::strtod(text, nullptr);
}

template <class T>
std::from_chars_result FromCharsT(const char* first, const char* last, T& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (StartsWithWord(p, last, "inf")) {
    p += 3;
    if (StartsWithWord(p, last, "inity")) p += 5;
    value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return {p, std::errc()};
  }
  if (StartsWithWord(p, last, "nan")) {
    p += 3;
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (IsDigit(*q) || (Lower(*q) >= 'a' && Lower(*q) <= 'z') || *q == '_')) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    value = negative ? -std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::quiet_NaN();
    return {p, std::errc()};
  }
  bool nonzero = false;
  int digits = 0;
  for (; p != last && IsDigit(*p); ++p, ++digits) nonzero |= *p != '0';
  if (p != last && *p == '.')
    for (++p; p != last && IsDigit(*p); ++p, ++digits) nonzero |= *p != '0';
  if (digits == 0) return {first, std::errc::invalid_argument};
  // An exponent counts only when it has digits; "1e" is the number 1.
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && IsDigit(*q)) {
      while (q != last && IsDigit(*q)) ++q;
      p = q;
    }
  }
  // strtod needs a terminated copy; what it reads is exactly the span checked above.
  const std::string text(first, p);
  const T read = ReadC<T>(text.c_str());
  // Judged by the result, not errno: C sets ERANGE for every subnormal too.
  if (std::isinf(read) || (read == 0 && nonzero)) return {p, std::errc::result_out_of_range};
  value = read;
  return {p, std::errc()};
}

// The decimal digits (no point) and exponent of `value` written with `precision`
// significant digits, as "%.*e" rounds it.
struct Decimal {
  uint64_t mantissa = 0;  // precision digits
  int exponent = 0;       // of the first digit
};

template <class T>
Decimal Rounded(T value, int precision) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
  Decimal d;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (IsDigit(*p)) d.mantissa = d.mantissa * 10 + static_cast<uint64_t>(*p - '0');
  d.exponent = std::atoi(p + 1);
  return d;
}

uint64_t Pow10(int n) {
  uint64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

template <class T>
bool ReadsBackAs(const Decimal& d, int precision, T value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%llue%d", static_cast<unsigned long long>(d.mantissa), d.exponent - (precision - 1));
  return ReadC<T>(buf) == value;
}

// The fewest significant digits that read back to `value` and, among those,
// the nearest to it. The correctly rounded digits are the nearest; when they
// miss, the next ones up or down may still fall inside the value's rounding
// interval, which is lopsided at powers of two.
template <class T>
Decimal Shortest(T value, int& precision) {
  const int most = std::numeric_limits<T>::max_digits10;
  for (precision = 1; precision < most; ++precision) {
    const Decimal d = Rounded(value, precision);
    if (ReadsBackAs(d, precision, value)) return d;
    for (const int step : {1, -1}) {
      Decimal near = d;
      near.mantissa += static_cast<uint64_t>(step);
      if (near.mantissa == Pow10(precision)) {
        near.mantissa /= 10;
        ++near.exponent;
      }
      if (near.mantissa < Pow10(precision - 1)) continue;  // fewer digits: already tried
      if (ReadsBackAs(near, precision, value)) return near;
    }
  }
  return Rounded(value, precision);
}

template <class T>
std::to_chars_result ToCharsT(char* first, char* last, T value) {
  std::string out;
  if (std::signbit(value)) out += '-';
  if (std::isnan(value)) {
    out += "nan";
  } else if (std::isinf(value)) {
    out += "inf";
  } else if (value == 0) {
    out += '0';
  } else {
    int precision = 0;
    Decimal d = Shortest(std::fabs(value), precision);
    std::string digits = std::to_string(d.mantissa);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());
    const int e = d.exponent;
    std::string exp = std::to_string(e < 0 ? -e : e);
    if (exp.size() < 2) exp.insert(exp.begin(), '0');
    const size_t sciLength = static_cast<size_t>(n) + (n > 1 ? 1 : 0) + 2 + exp.size();
    const size_t fixedLength = e >= 0 ? (n <= e + 1 ? static_cast<size_t>(e) + 1 : static_cast<size_t>(n) + 1)
                                      : static_cast<size_t>(2 - e - 1 + n);
    if (sciLength < fixedLength) {
      out += digits[0];
      if (n > 1) out += '.' + digits.substr(1);
      out += e < 0 ? "e-" : "e+";
      out += exp;
    } else if (e < 0) {
      out += "0." + std::string(static_cast<size_t>(-e - 1), '0') + digits;
    } else if (n <= e + 1) {
      // A whole number is written exactly, as std does, not as its shortest
      // digits padded with zeros (2^55 is 36028797018963968, not ...970).
      char whole[400];
      std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
      out += whole;
    } else {
      out += digits.substr(0, static_cast<size_t>(e) + 1) + '.' + digits.substr(static_cast<size_t>(e) + 1);
    }
  }
  if (static_cast<size_t>(last - first) < out.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, out.data(), out.size());
  return {first + out.size(), std::errc()};
}

}  // namespace

std::from_chars_result PortableFromChars(const char* first, const char* last, float& value) {
  return FromCharsT(first, last, value);
}
std::from_chars_result PortableFromChars(const char* first, const char* last, double& value) {
  return FromCharsT(first, last, value);
}
std::to_chars_result PortableToChars(char* first, char* last, float value) { return ToCharsT(first, last, value); }
std::to_chars_result PortableToChars(char* first, char* last, double value) { return ToCharsT(first, last, value); }

}  // namespace eng::compat
