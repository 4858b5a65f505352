// A strict JSON reader for tests: it refuses anything RFC 8259 does not
// allow, so a document that reads back is valid JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/compat/charconv.h"

namespace scenario_test {

// One parsed value. Parsing fills the fields that go with `type` and leaves the others at their
// defaults, so `number` of a string reads 0 and `boolean` of an object reads false. Members are a
// vector of pairs instead of a map, which keeps the document's key order and any duplicate keys.
struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // String: the value; Number: the literal as written
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  bool Has(std::string_view key) const {
    for (const auto& [k, v] : members)
      if (k == key) return true;
    return false;
  }
  // A missing key or index reads as a shared null, so chained lookups stay safe.
  const Json& operator[](std::string_view key) const {
    // The first of duplicate keys wins, while size() and Keys() count them both: {"a":1,"a":2}
    // gives 1 at "a" and a size of 2.
    for (const auto& [k, v] : members)
      if (k == key) return v;
    return Missing();
  }
  const Json& operator[](size_t index) const { return index < items.size() ? items[index] : Missing(); }
  // A scalar has no members, so its size is 0.
  size_t size() const { return type == Type::Array ? items.size() : members.size(); }
  bool IsNull() const { return type == Type::Null; }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& m : members) keys.push_back(m.first);
    return keys;
  }

 private:
  static const Json& Missing() {
    // A function-local static outlives any caller, so the returned reference stays valid. A lookup
    // on it misses again and lands on the same object.
    static const Json none;
    return none;
  }
};

// Recursive descent with `i_` as the shared cursor: a parse method starts at `i_`, moves past what
// it accepts and returns false on failure, at which its callers give up without rewinding. The
// text is held as a view, so it must live until Document() returns. Neither `i_` nor `error_` is
// reset, so a reader serves for one Document() call.
class JsonReader {
 public:
  explicit JsonReader(std::string_view s) : s_(s) {}

  std::optional<Json> Document() {
    Json v;
    Space();
    if (!Value(v, 0)) return std::nullopt;
    Space();
    // A second value makes the text invalid: "1 2" stops with the cursor on the 2 and fails at
    // offset 2.
    if (i_ != s_.size()) {
      Fail("text after the document");
      return std::nullopt;
    }
    return v;
  }
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& what) {
    // The first message stays, since it is set nearest to the cause. Outer methods may fail again
    // on the way out, as Object does when String refuses a key.
    if (error_.empty()) error_ = what + " at offset " + std::to_string(i_);
    return false;
  }
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  bool Literal(std::string_view word) {
    // Near the end substr gives a shorter piece, which compares unequal. The cursor moves on a
    // full match alone, so Value can try the next word from the same place.
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }
  bool Value(Json& v, int depth) {
    // The root is at depth 0, so 65 nested containers pass and a value inside the 65th is refused.
    // The limit bounds the recursion and with it the stack.
    if (depth > 64) return Fail("nested too deep");
    if (i_ >= s_.size()) return Fail("value expected");
    const char c = s_[i_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.type = Json::Type::String;
      return String(v.text);
    }
    if (Literal("true") || Literal("false")) {
      v.type = Json::Type::Bool;
      v.boolean = c == 't';
      return true;
    }
    // A new Json is already Null, so there is nothing to store. Callers must pass in an untouched
    // value.
    if (Literal("null")) return true;
    return Number(v);
  }
  // Checks the JSON grammar by hand and converts the accepted text afterwards, so what counts as a
  // number does not depend on what FromChars would take.
  bool Number(Json& v) {
    const size_t start = i_;
    auto digits = [&] {
      const size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ > from;
    };
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    // A leading zero ends the integer part. In "012" the number is 0 and the caller then stumbles
    // over the "12".
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
    } else if (!digits()) {
      return Fail("bad value");
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) return Fail("digits expected after '.'");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return Fail("digits expected in the exponent");
    }
    v.type = Json::Type::Number;
    v.text = std::string(s_.substr(start, i_ - start));
    const auto [end, ec] = eng::FromChars(v.text.data(), v.text.data() + v.text.size(), v.number);
    return ec == std::errc() && end == v.text.data() + v.text.size();
  }
  bool Hex4(uint32_t& out) {
    if (i_ + 4 > s_.size()) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[i_++];
      out <<= 4;
      if (h >= '0' && h <= '9')
        out |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        out |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        out |= static_cast<uint32_t>(h - 'A' + 10);
      else
        return false;
    }
    return true;
  }
  // Expects a code point that is no surrogate; String has joined or refused those. U+20AC takes
  // the three-byte branch and becomes E2 82 AC.
  static void Utf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // The length of the well-formed UTF-8 sequence at i_, 0 if there is none.
  size_t Utf8Length() const {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s_[i_ + k]); };
    const unsigned char c = b(0);
    size_t n = 0;
    // Bounds for the second byte, narrowed after four lead bytes: E0 and F0 to shut out overlong
    // forms, ED surrogates, F4 values above U+10FFFF. ED A0 80 fails because A0 is above 9F.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return 0;
    }
    // The length test must come first, because b() reads the view unchecked.
    if (i_ + n > s_.size() || b(1) < lo || b(1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
      if (b(k) < 0x80 || b(k) > 0xBF) return 0;
    return n;
  }
  bool String(std::string& out) {
    ++i_;  // the opening quote
    while (i_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return Fail("raw control character in a string");
      if (c >= 0x80) {
        const size_t n = Utf8Length();
        if (n == 0) return Fail("invalid UTF-8 in a string");
        out.append(s_.substr(i_, n));
        i_ += n;
        continue;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        ++i_;
        continue;
      }
      // A backslash as the last character leaves the loop and is reported as an unterminated
      // string.
      if (++i_ >= s_.size()) break;
      const char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return Fail("bad \\u escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t lo = 0;
            if (!Literal("\\u") || !Hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return Fail("lone surrogate");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return Fail("lone surrogate");
          }
          Utf8(cp, out);
          break;
        }
        default:
          return Fail("unknown escape");
      }
    }
    return Fail("unterminated string");
  }
  bool Array(Json& v, int depth) {
    v.type = Json::Type::Array;
    ++i_;
    Space();
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return true;
    }
    while (true) {
      Json item;
      Space();
      // After a comma a value is required, so "[1,]" fails here on the bracket.
      if (!Value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      Space();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }
  bool Object(Json& v, int depth) {
    v.type = Json::Type::Object;
    ++i_;
    Space();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return true;
    }
    while (true) {
      Space();
      std::string key;
      // The quote is tested before the call, since String skips its first character without
      // looking at it.
      if (i_ >= s_.size() || s_[i_] != '"' || !String(key)) return Fail("key expected");
      Space();
      if (i_ >= s_.size() || s_[i_] != ':') return Fail("':' expected");
      ++i_;
      Space();
      Json value;
      if (!Value(value, depth + 1)) return false;
      v.members.emplace_back(std::move(key), std::move(value));
      Space();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }

  std::string_view s_;
  size_t i_ = 0;
  std::string error_;
};

}  // namespace scenario_test
