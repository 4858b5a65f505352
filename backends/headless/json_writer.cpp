/*
 * Builds JSON text by appending to one string while a stack of levels records which containers are
 * open. Writing a value first goes through BeforeValue, which adds the separator and spacing or
 * uses up the waiting key, and then appends the text; Open and Close push and pop the levels
 * around nested values. Key does its own separating and counting, so the value after it adds none.
 * Wrong call orders, such as a value in an object without a key, are caught by asserts alone, so a
 * build with NDEBUG does not report them.
 */
#include "backends/headless/json_writer.h"

#include <cassert>
#include <cmath>

#include "engine/compat/charconv.h"

namespace {

// The length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  // C0 and C1 could only start overlong forms, and 80 to BF only continue a sequence, so none of
  // them may lead.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // After E0 a second byte below A0 would spell a code point that fits two bytes; the 90 after
    // F0 keeps out the same kind of overlong form.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    // F4 8F leads up to U+10FFFF, the last code point; a higher second byte would pass it.
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would run past the end of a sequence that is cut off.
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

template <class T>
void AppendChars(std::string& out, T value) {
  char buf[64];
  const auto [end, ec] = eng::ToChars(buf, buf + sizeof buf, value);
  assert(ec == std::errc() && "JsonWriter: number buffer too small");
  out.append(buf, end);
}

}  // namespace

std::string JsonWriter::Quote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const size_t n = Utf8Length(s, i);
    if (n == 0) {
      // Only one byte is skipped, so the next one gets a fresh try as a lead: a final E2 82 gives
      // two replacements.
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 and U+2029 are valid JSON but end lines in JavaScript.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
  return out;
}

void JsonWriter::NewLine(size_t depth) {
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

void JsonWriter::BeforeValue(Item item) {
  if (stack_.empty()) {
    assert(!done_ && "JsonWriter: a document holds a single top-level value");
    return;
  }
  Level& top = stack_.back();
  if (top.object) {
    assert(top.keyed && "JsonWriter: a value inside an object needs a Key first");
    top.keyed = false;
    return;
  }
  // Only the first item decides the layout, and just for arrays, since objects have returned
  // above. An array that starts with a string or a container takes a line per item unless it
  // inherited the flag.
  if (top.count == 0 && item == Item::Scalar) top.oneLine = true;
  if (top.count > 0) out_ += ',';
  if (pretty_) {
    if (!top.oneLine)
      NewLine(stack_.size());
    else if (top.count > 0)
      out_ += ' ';
  }
  ++top.count;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  assert(!stack_.empty() && stack_.back().object && "JsonWriter: Key outside an object");
  Level& top = stack_.back();
  assert(!top.keyed && "JsonWriter: two keys without a value between them");
  if (top.count > 0) out_ += ',';
  if (pretty_) {
    if (!top.oneLine)
      NewLine(stack_.size());
    else if (top.count > 0)
      out_ += ' ';
  }
  ++top.count;
  top.keyed = true;
  out_ += Quote(name);
  out_ += pretty_ ? ": " : ":";
  return *this;
}

void JsonWriter::Open(bool object) {
  BeforeValue(Item::Container);
  // Read before the push, while the parent is still on top: a container nested in a one-line array
  // must stay on that line too.
  const bool inherited = !stack_.empty() && stack_.back().oneLine;
  stack_.push_back({object, inherited});
  out_ += object ? '{' : '[';
}

void JsonWriter::Close(bool object) {
  assert(!stack_.empty() && stack_.back().object == object && "JsonWriter: End does not match the open container");
  const Level top = stack_.back();
  assert(!top.keyed && "JsonWriter: a key is still waiting for its value");
  stack_.pop_back();
  // After the pop the stack size is the depth of the line the container began on, so the bracket
  // lines up with it; an empty container stays as [] or {}.
  if (pretty_ && !top.oneLine && top.count > 0) NewLine(stack_.size());
  out_ += object ? '}' : ']';
  if (stack_.empty()) done_ = true;
}

JsonWriter& JsonWriter::BeginObject() {
  Open(true);
  return *this;
}
JsonWriter& JsonWriter::EndObject() {
  Close(true);
  return *this;
}
JsonWriter& JsonWriter::BeginArray() {
  Open(false);
  return *this;
}
JsonWriter& JsonWriter::EndArray() {
  Close(false);
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue(Item::Text);
  out_ += Quote(value);
  if (stack_.empty()) done_ = true;
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  // Tested before BeforeValue, because Null calls it too, and a second call would write a stray
  // comma in an array.
  if (!std::isfinite(value)) return Null();
  BeforeValue(Item::Scalar);
  AppendChars(out_, value);
  if (stack_.empty()) done_ = true;
  return *this;
}

// Kept apart from the double form: widened to double, 0.1f would print as 0.10000000149011612.
JsonWriter& JsonWriter::Number(float value) {
  if (!std::isfinite(value)) return Null();
  BeforeValue(Item::Scalar);
  AppendChars(out_, value);
  if (stack_.empty()) done_ = true;
  return *this;
}

JsonWriter& JsonWriter::Integer(int64_t value) {
  BeforeValue(Item::Scalar);
  AppendChars(out_, value);
  if (stack_.empty()) done_ = true;
  return *this;
}

JsonWriter& JsonWriter::Unsigned(uint64_t value) {
  BeforeValue(Item::Scalar);
  AppendChars(out_, value);
  if (stack_.empty()) done_ = true;
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue(Item::Scalar);
  out_ += value ? "true" : "false";
  if (stack_.empty()) done_ = true;
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue(Item::Scalar);
  out_ += "null";
  if (stack_.empty()) done_ = true;
  return *this;
}
