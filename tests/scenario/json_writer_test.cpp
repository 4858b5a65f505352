/*
 * Feeds strings, numbers and nested containers to JsonWriter and checks the text it produces. Some
 * cases compare the text with an exact expectation; others read it back through the strict
 * JsonReader or eng::FromChars, which shows that it is valid and loses nothing. The cases use a
 * new writer for each document, because a writer takes a single top-level value. The last test,
 * built without NDEBUG, checks that calls in a wrong order end the process with a message.
 */
#include "backends/headless/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "engine/compat/charconv.h"
#include "json_value.h"
#include "tests/wasm/skip.h"

namespace {

using scenario_test::Json;
using scenario_test::JsonReader;

std::string Compact(std::string_view s) {
  JsonWriter w;
  w.String(s);
  return w.str();
}

struct EscapeCase {
  std::string in;
  std::string out;  // the JSON text, quotes included
};

// The explicit length 8 keeps the NUL and what follows it; built from the bare literal, the string
// would end at "nul". U+2028 and U+2029 are expected as escapes although JSON allows them raw,
// while other valid multi-byte text passes through unchanged.
TEST(JsonWriterEscaping, EscapesEverythingJsonForbidsAndKeepsValidUtf8) {
  const EscapeCase cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\", R"("C:\\dir\\")"},
      {"a/b", R"("a/b")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("nul\0here", 8), R"("nul\u0000here")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},  // DEL is not a JSON control character
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"line\xe2\x80\xa8para\xe2\x80\xa9", R"("line\u2028para\u2029")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compact(c.in), c.out) << "input: " << c.in;
}

// One replacement character stands for one bad byte, not for a whole broken run, so ED A0 80 gives
// three. The scan resumes at the very next byte, which is why the "(" after a lone C3 survives.
TEST(JsonWriterEscaping, ReplacesEachByteOfBrokenUtf8) {
  const EscapeCase cases[] = {
      {"\xff", R"("\ufffd")"},
      {"a\xc3", R"("a\ufffd")"},                              // cut short at the end
      {"\xc3(", R"("\ufffd(")"},                              // continuation missing
      {"\xc0\xaf", R"("\ufffd\ufffd")"},                      // overlong '/'
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // a surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
      {"\x80ok", R"("\ufffdok")"},                            // stray continuation
  };
  // The message gives the size, as the broken bytes themselves would not print readably.
  for (const auto& c : cases) EXPECT_EQ(Compact(c.in), c.out) << "input bytes: " << c.in.size();
}

// In ascending order no byte from 0x80 up is followed by a continuation it could use, so the whole
// high half is invalid. The string serves as key and as value to cover both ways into the
// escaping.
TEST(JsonWriterEscaping, EveryByteValueReadsBackAsValidJson) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  JsonWriter w;
  w.BeginObject().Key(all).String(all).EndObject();
  JsonReader reader(w.str());
  const auto doc = reader.Document();
  ASSERT_TRUE(doc) << reader.error();
  ASSERT_EQ(doc->members.size(), 1u);
  // ASCII comes back exactly; the high half became replacement characters.
  EXPECT_EQ(doc->members[0].first.substr(0, 128), all.substr(0, 128));
  EXPECT_EQ(doc->members[0].second.text.substr(0, 128), all.substr(0, 128));
}

// Parses with the precision of T and expects the whole text to be used up. EXPECT is needed here
// because ASSERT cannot be used in a function that returns a value.
template <class T>
T ReadBack(const std::string& text) {
  T v{};
  const auto [end, ec] = eng::FromChars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
  return v;
}

TEST(JsonWriterNumbers, DoublesAndFloatsRoundTripInTheirShortestForm) {
  const double doubles[] = {0.1,
                            1.0 / 3.0,
                            2.9999999999999942,
                            1e300,
                            -2.5e-300,
                            std::numeric_limits<double>::denorm_min(),
                            123456789012345678.0,
                            std::numeric_limits<double>::max()};
  for (double d : doubles) {
    JsonWriter w;
    w.Number(d);
    // Compared for exact equality: a shortest form still has to lead back to the very same double,
    // from the smallest denormal to the largest finite value.
    EXPECT_EQ(ReadBack<double>(w.str()), d) << w.str();
    // FromChars accepting the text does not prove that it is JSON, so the strict reader has to
    // take it as well.
    JsonReader reader(w.str());
    EXPECT_TRUE(reader.Document()) << w.str() << ": " << reader.error();
  }
  const float floats[] = {0.1f, 1.0f / 3.0f, 0.99999994f, -4.3f, 1e-38f, std::numeric_limits<float>::max()};
  for (float f : floats) {
    JsonWriter w;
    w.Number(f);
    // Read back as a float on purpose: "0.1" parsed as a double differs from 0.1f widened to one.
    EXPECT_EQ(ReadBack<float>(w.str()), f) << w.str();
  }
}

TEST(JsonWriterNumbers, ExactTexts) {
  struct Case {
    std::string got, want;
  };
  // A generic lambda keeps the argument's own type, so float, double and the integer types reach
  // Number unconverted.
  auto text = [](auto v) {
    JsonWriter w;
    w.Number(v);
    return w.str();
  };
  const Case cases[] = {
      {text(3.0), "3"},
      {text(0.5), "0.5"},
      {text(0.1f), "0.1"},  // a float is not widened to 0.10000000149011612
      {text(-0.0), "-0"},
      {text(0), "0"},
      {text(-7), "-7"},
      {text(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {text(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {text(std::nan("")), "null"},
      {text(std::numeric_limits<double>::infinity()), "null"},
      {text(-std::numeric_limits<float>::infinity()), "null"},
  };
  // The sign of negative zero has to survive. NaN and the infinities have no JSON form, so null is
  // expected for them.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Holds number arrays, nested and empty arrays, strings, an empty object and a mixed array, so one
// document shows all the layouts compared below. Both modes get the same calls.
void WriteSample(JsonWriter& w) {
  w.BeginObject()
      .Key("a")
      .Number(1)
      .Key("pos")
      .BeginArray()
      .Number(1.5)
      .Number(-2)
      .EndArray()
      .Key("grid")
      .BeginArray()
      .BeginArray()
      .Number(1)
      .Number(2)
      .EndArray()
      .BeginArray()
      .EndArray()
      .EndArray()
      .Key("names")
      .BeginArray()
      .String("x")
      .String("y")
      .EndArray()
      .Key("empty")
      .BeginObject()
      .EndObject()
      .Key("mixed")
      .BeginArray()
      .Null()
      .BeginObject()
      .Key("k")
      .Bool(true)
      .EndObject()
      .EndArray()
      .EndObject();
}

TEST(JsonWriterLayout, CompactAndPrettyOutput) {
  JsonWriter compact;
  WriteSample(compact);
  EXPECT_EQ(compact.str(),
            R"({"a":1,"pos":[1.5,-2],"grid":[[1,2],[]],"names":["x","y"],"empty":{},"mixed":[null,{"k":true}]})");
  EXPECT_TRUE(compact.complete());

  JsonWriter pretty(true);
  WriteSample(pretty);
  // In the expected text an array of numbers stays on one line, arrays of strings or of arrays get
  // a line per item, and the mixed array stays on one line together with the object inside it.
  EXPECT_EQ(pretty.str(), R"({
  "a": 1,
  "pos": [1.5, -2],
  "grid": [
    [1, 2],
    []
  ],
  "names": [
    "x",
    "y"
  ],
  "empty": {},
  "mixed": [null, {"k": true}]
})");
  // The added whitespace must not change the content, so the pretty text is parsed and its key
  // order and two nested values are checked.
  JsonReader reader(pretty.str());
  const auto doc = reader.Document();
  ASSERT_TRUE(doc) << reader.error();
  EXPECT_EQ(doc->Keys(), (std::vector<std::string>{"a", "pos", "grid", "names", "empty", "mixed"}));
  EXPECT_EQ((*doc)["grid"][0][1].number, 2);
  EXPECT_TRUE((*doc)["mixed"][1]["k"].boolean);
}

TEST(JsonWriterLayout, CompleteOnlyWhenEveryContainerIsClosed) {
  JsonWriter w;
  // Nothing written yet counts as incomplete. Closing the object below is not enough either,
  // because the array around it is still open.
  EXPECT_FALSE(w.complete());
  w.BeginArray().BeginObject();
  EXPECT_FALSE(w.complete());
  w.EndObject();
  EXPECT_FALSE(w.complete());
  w.EndArray();
  EXPECT_TRUE(w.complete());
  EXPECT_EQ(w.str(), "[{}]");

  // A scalar opens no container, so it completes the document at once.
  JsonWriter scalar;
  scalar.Bool(false);
  EXPECT_TRUE(scalar.complete());
  EXPECT_EQ(scalar.str(), "false");
}

#ifndef NDEBUG
TEST(JsonWriterDeathTest, MisuseIsAProgrammerError) {
#if GTEST_HAS_DEATH_TEST
  // This style starts the test program anew for the dying child instead of just forking, which is
  // sturdier when threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The second argument is matched against what the child prints to stderr, so the case passes
  // when the intended check fired and not on some other crash.
  EXPECT_DEATH(
      {
        JsonWriter w;
        w.BeginObject().Number(1);
      },
      "needs a Key");
  EXPECT_DEATH(
      {
        JsonWriter w;
        w.BeginArray().Key("k");
      },
      "Key outside an object");
  EXPECT_DEATH(
      {
        JsonWriter w;
        w.BeginArray().EndObject();
      },
      "does not match");
  EXPECT_DEATH(
      {
        JsonWriter w;
        w.Null().Null();
      },
      "single top-level value");
#else
  FACET_SKIP_WITHOUT_DEATH_TESTS();
#endif
}
#endif

}  // namespace
