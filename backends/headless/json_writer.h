// A small streaming JSON writer.
//
//   JsonWriter w(/*pretty=*/true);
//   w.BeginObject().Key("frame").Number(180).Key("log").BeginArray().EndArray().EndObject();
//
// Strings are escaped in full: quotes, backslashes, every control character,
// U+2028/U+2029, and each byte that is not part of valid UTF-8 becomes
// U+FFFD, so the output is always valid JSON. Numbers use the shortest text
// that reads back to the same value (a float as a float); a NaN or infinity,
// which JSON cannot hold, is written as null.
//
// Pretty output indents by two spaces and keeps arrays that start with a
// number, bool or null on one line, so positions and grid columns stay
// readable.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
 public:
  explicit JsonWriter(bool pretty = false) : pretty_(pretty) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The name of the next value inside an object.
  JsonWriter& Key(std::string_view name);

  JsonWriter& String(std::string_view value);
  JsonWriter& Number(double value);
  JsonWriter& Number(float value);
  template <std::integral T>
  requires(!std::same_as<T, bool>) JsonWriter& Number(T value) {
    if constexpr (std::signed_integral<T>)
      return Integer(static_cast<int64_t>(value));
    else
      return Unsigned(static_cast<uint64_t>(value));
  }
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // True once one whole value has been written and every container closed.
  bool complete() const { return done_ && stack_.empty(); }
  const std::string& str() const { return out_; }

  // The escaped form of `s`, quotes included.
  static std::string Quote(std::string_view s);

 private:
  struct Level {
    bool object;
    bool oneLine;
    int count = 0;
    bool keyed = false;  // object: a key is waiting for its value
  };
  enum class Item : uint8_t { Scalar, Text, Container };

  JsonWriter& Integer(int64_t value);
  JsonWriter& Unsigned(uint64_t value);
  // Separator and indentation before a value inside the open container.
  void BeforeValue(Item item);
  void Open(bool object);
  void Close(bool object);
  void NewLine(size_t depth);

  bool pretty_;
  bool done_ = false;
  std::vector<Level> stack_;
  std::string out_;
};
