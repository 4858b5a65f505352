// Number text without std's floating-point charconv: the portable forms must
// read and write exactly as std does, since the web build's saves and dumps
// go through them. Where std has them, every case is also checked against std.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/compat/charconv.h"

namespace {

// What one read came to, kept as a whole so that a single comparison checks the characters used,
// the error and the value together. The defaults stand for a read that used nothing and met no
// error.
template <class T>
struct Read {
  std::ptrdiff_t used = 0;
  std::errc ec{};
  T value{};
  bool operator==(const Read& o) const {
    // Same bits, so -0 and 0 differ and every NaN equals a NaN of its sign.
    const bool same = std::isnan(value) ? std::isnan(o.value) && std::signbit(value) == std::signbit(o.value)
                                        : std::memcmp(&value, &o.value, sizeof(T)) == 0;
    return used == o.used && ec == o.ec && same;
  }
};

// Lets a failed comparison print both results. The error code is a scoped enum, so it is cast to
// its number to be printed.
template <class T>
std::ostream& operator<<(std::ostream& os, const Read<T>& r) {
  return os << "used " << r.used << " ec " << static_cast<int>(r.ec) << " value " << r.value;
}

// Runs any reader with the from_chars shape over the whole text, so the portable form, the form in
// use and std all go through the same steps and differ only in the call.
template <class T, class F>
Read<T> ReadWith(std::string_view text, F from) {
  Read<T> r;
  // A mark to tell whether the reader wrote anything: a failed read must leave the 42 in place,
  // which is why the failure cases below expect 42 and not 0 or infinity.
  r.value = static_cast<T>(42);
  const auto [ptr, ec] = from(text.data(), text.data() + text.size(), r.value);
  r.used = ptr - text.data();
  r.ec = ec;
  return r;
}

template <class T>
Read<T> Portable(std::string_view text) {
  return ReadWith<T>(text, [](const char* f, const char* l, T& v) { return eng::compat::PortableFromChars(f, l, v); });
}

template <class T>
Read<T> Active(std::string_view text) {
  return ReadWith<T>(text, [](const char* f, const char* l, T& v) { return eng::FromChars(f, l, v); });
}

// Writes a value and returns its text. The writers add no terminating zero, so the string is built
// from the range up to the returned pointer. The check is EXPECT because gtest's ASSERT can't be
// used in a function that returns a value.
template <class T>
std::string PortableText(T value) {
  // Ample room: the longest shortest-form double, such as -2.2250738585072014e-308, takes 24
  // characters.
  char buf[64];
  const auto [ptr, ec] = eng::compat::PortableToChars(buf, buf + sizeof buf, value);
  EXPECT_EQ(ec, std::errc());
  return std::string(buf, ptr);
}

template <class T>
std::string ActiveText(T value) {
  char buf[64];
  const auto [ptr, ec] = eng::ToChars(buf, buf + sizeof buf, value);
  EXPECT_EQ(ec, std::errc());
  return std::string(buf, ptr);
}

// Texts at the edges of the syntax and of the range.
const std::vector<std::string> kTexts = {
    "0", "-0", "1", "-1", "0.5", ".5", "5.", ".", "-", "", "+1", " 1", "1 ", "1e", "1e+", "1e-", "1e5", "1E5",
    "1e+5", "1e-5", "1.e5", "1e5x", "0x10", "00000.0000e-5", "0e999999999999", "1e99999999999", "-1e99999999999",
    "1e-99999999999", "1e-400", "1e400", "5e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
    "2.4703282292062327e-325", "1.5e-320", "1.797693134862315807e308", "1.797693134862315808e308", "1e-45",
    "7e-46", "7.1e-46", "1.4e-45", "1e-46", "1e39", "3.4028235e38", "3.4028236e38", "3.40282357e38",
    "123456789012345678901234567890", "0.1000000000000000055511151231257827021181583404541015625",
    "2.2250738585072011e-308", "2.2250738585072012e-308", "9007199254740993", "inf", "-inf", "infinity",
    "INFinity", "infx", "infinit", "in", "nan", "-nan", "NaN", "nan(abc_1)", "nan(", "nan()", "nan(a-b)", "nanx",
    "1.5.5", "1e5e5", "--1", "-.5", "-.", "1,5",
};

// Values at the edges of the range and of the two written forms.
template <class T>
std::vector<T> EdgeValues() {
  using L = std::numeric_limits<T>;
  // Minus zero needs -T(0), since an integer -0 is plain 0. The NaN is listed with both signs
  // because the sign is written out and compared.
  std::vector<T> v = {0, -T(0), 1, -1, T(0.1), T(1) / 3, T(2) / 3, 100, 1e5, 1e6, 1e7, T(1e15), T(1e16), T(1e17),
                      T(1e21), T(1e22), T(1e23), T(1e-4), T(1e-5), T(1e-6), T(123456), T(1234567), T(12345678),
                      T(16777216), T(9007199254740992.0), T(123456789012345678.0), T(0.3), T(4.35), T(-4.3),
                      L::max(), L::lowest(), L::min(), L::denorm_min(), L::epsilon(), L::infinity(),
                      -L::infinity(), L::quiet_NaN(), -L::quiet_NaN()};
  // Every power of two, where the rounding interval is lopsided.
  for (int e = L::min_exponent - L::digits; e < L::max_exponent; ++e) v.push_back(std::ldexp(T(1), e));
  // Random bit patterns across the whole range.
  std::mt19937_64 rng(20270103);
  using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  // The generator has a fixed seed and a sequence set by the C++ standard, so a failing value
  // comes up again on the next run.
  for (int i = 0; i < 20000; ++i) {
    // For float the cast keeps the low 32 bits of the draw.
    const Bits bits = static_cast<Bits>(rng());
    T x;
    std::memcpy(&x, &bits, sizeof x);
    // Random NaNs are dropped; the two listed above stand for them. Random infinities stay in.
    if (!std::isnan(x)) v.push_back(x);
  }
  return v;
}

// An empty fixture: it only carries the type, so each typed test below runs once for float and
// once for double.
template <class T>
class NumberChars : public ::testing::Test {};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(NumberChars, Types);

TYPED_TEST(NumberChars, PortableReadsAndWritesAsStdDoes) {
  using T = TypeParam;
  // This must be if constexpr: the branch not taken is never instantiated, so the test still
  // builds where std has no floating-point from_chars or to_chars.
  if constexpr (!eng::kStdFloatChars) {
    GTEST_SKIP() << "this standard library has no floating-point charconv to compare with";
  } else {
    // A mismatch here doesn't stop the loop, so one run lists every text that is read wrongly. The
    // loop over values below holds over 20000 entries and stops at the first mismatch instead.
    for (const auto& text : kTexts) {
      const Read<T> want = ReadWith<T>(text, [](const char* f, const char* l, T& v) { return std::from_chars(f, l, v); });
      EXPECT_EQ(Portable<T>(text), want) << '"' << text << '"';
    }
    for (T x : EdgeValues<T>()) {
      char buf[64];
      // Without a format argument std picks the shortest text that reads back exactly, and the
      // portable writer must match it character for character.
      const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, x);
      ASSERT_EQ(ec, std::errc());
      ASSERT_EQ(PortableText(x), std::string(buf, ptr));
    }
  }
}

// The answers std gives (the test above holds both forms to them on the desktop).
TYPED_TEST(NumberChars, KnownAnswersHoldForTheFormInUse) {
  using T = TypeParam;
  using L = std::numeric_limits<T>;
  // Both are functions of the same type, so one loop can put the same expectations to the portable
  // form and to the one in use.
  for (auto read : {Portable<T>, Active<T>}) {
    // All 13 characters count as used although the value doesn't fit: the pointer moves past the
    // whole number even on a range error.
    EXPECT_EQ(read("1e99999999999"), (Read<T>{13, std::errc::result_out_of_range, 42})) << "not infinity";
    EXPECT_EQ(read("1e-99999999999"), (Read<T>{14, std::errc::result_out_of_range, 42}));
    // Zero digits make zero whatever the exponent, so this is no range error.
    EXPECT_EQ(read("0e999999999999"), (Read<T>{14, std::errc(), 0}));
    EXPECT_EQ(read("+1"), (Read<T>{0, std::errc::invalid_argument, 42}));
    EXPECT_EQ(read(" 1"), (Read<T>{0, std::errc::invalid_argument, 42}));
    // An exponent with no digits isn't part of the number: reading stops before the e and gives 1.
    EXPECT_EQ(read("1e+"), (Read<T>{1, std::errc(), 1}));
    EXPECT_EQ(read("0x10"), (Read<T>{1, std::errc(), 0}));
    EXPECT_EQ(read("-.5"), (Read<T>{3, std::errc(), T(-0.5)}));
    EXPECT_EQ(read("INFinity"), (Read<T>{8, std::errc(), L::infinity()}));
    // Letters, digits and underscores may stand in the brackets, so all 9 characters are used. The
    // hyphen in the next text isn't allowed there, so only the 3 of nan are.
    EXPECT_EQ(read("-nan(x_1)"), (Read<T>{9, std::errc(), -L::quiet_NaN()}));
    EXPECT_EQ(read("nan(a-b)"), (Read<T>{3, std::errc(), L::quiet_NaN()}));
    if constexpr (sizeof(T) == 8) {
      EXPECT_EQ(read("5e-324"), (Read<T>{6, std::errc(), L::denorm_min()})) << "a subnormal is in range";
      // Half the smallest subnormal is about 2.47032822920623272e-324. This text lies just below
      // it and would round to zero, which is a range error; the next one lies just above and
      // rounds up to the subnormal.
      EXPECT_EQ(read("2.4703282292062327e-324"), (Read<T>{23, std::errc::result_out_of_range, 42}));
      EXPECT_EQ(read("2.4703282292062328e-324"), (Read<T>{23, std::errc(), L::denorm_min()}));
    } else {
      EXPECT_EQ(read("1e-45"), (Read<T>{5, std::errc(), L::denorm_min()})) << "a subnormal is in range";
      // Half of float's smallest subnormal is about 7.006e-46, so 7e-46 would round to zero.
      EXPECT_EQ(read("7e-46"), (Read<T>{5, std::errc::result_out_of_range, 42}));
      EXPECT_EQ(read("3.4028236e38"), (Read<T>{12, std::errc::result_out_of_range, 42}));
    }
  }
  for (auto text : {PortableText<T>, ActiveText<T>}) {
    EXPECT_EQ(text(T(0.1)), "0.1");
    EXPECT_EQ(text(-T(0)), "-0");
    // The shorter form wins: 1e+07 has 5 characters and 10000000 has 8. The exponent has at least
    // two digits.
    EXPECT_EQ(text(T(1e7)), "1e+07");
    EXPECT_EQ(text(T(1e-4)), "1e-04");
    // Here the plain form is shorter, 7 characters against 12 for 1.234567e+06.
    EXPECT_EQ(text(T(1234567)), "1234567");
    EXPECT_EQ(text(L::infinity()), "inf");
    EXPECT_EQ(text(-L::quiet_NaN()), "-nan");
    EXPECT_EQ(text(L::denorm_min()), sizeof(T) == 8 ? "5e-324" : "1e-45");
    EXPECT_EQ(text(L::max()), sizeof(T) == 8 ? "1.7976931348623157e+308" : "3.4028235e+38");
  }
  // The argument is a double in both runs of this test. Plain takes 18 characters and
  // 1.2345678901234568e+17 takes 22, so the plain form is used, with a zero after the 17 digits.
  EXPECT_EQ(PortableText(123456789012345678.0), "123456789012345680") << "shortest digits, padded";
}

TYPED_TEST(NumberChars, EveryValueReadsBackExactlyInTheFormInUse) {
  using T = TypeParam;
  for (T x : EdgeValues<T>()) {
    const std::string text = ActiveText(x);
    const Read<T> back = Active<T>(text);
    // The read must use the whole text, not just give the right value, so a writer that leaves
    // stray characters at the end fails too.
    ASSERT_EQ(back, (Read<T>{static_cast<std::ptrdiff_t>(text.size()), std::errc(), x})) << text;
  }
}

TEST(NumberChars, ShortBufferIsRefused) {
  char buf[4];
  // 0.125 needs 5 characters and the buffer holds 4. The pointer must then be the end of the
  // buffer, as with std, and what the buffer holds isn't checked.
  const auto [ptr, ec] = eng::compat::PortableToChars(buf, buf + sizeof buf, 0.125);
  EXPECT_EQ(ec, std::errc::value_too_large);
  EXPECT_EQ(ptr, buf + sizeof buf);
  // Exactly 4 characters fill the buffer to the end, which shows that no room is kept for a
  // terminating zero.
  const auto [ptr2, ec2] = eng::compat::PortableToChars(buf, buf + sizeof buf, 0.25);
  EXPECT_EQ(ec2, std::errc());
  EXPECT_EQ(std::string(buf, ptr2), "0.25");
}

}  // namespace
