// A visitor for a behaviour's public fields, so that tools (the headless
// runner's dump, debug views) can show a controller without knowing its type.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/math.h"

namespace eng {

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Field(std::string_view name, bool value) = 0;
  virtual void Field(std::string_view name, int value) = 0;
  virtual void Field(std::string_view name, float value) = 0;
  virtual void Field(std::string_view name, std::string_view value) = 0;
  virtual void Field(std::string_view name, Vec2 value) = 0;
  // A board grid as `columns` arrays of `rows` values, indexed [x][y].
  virtual void GridInt(std::string_view name, int columns, int rows, const std::function<int(int, int)>& at) = 0;
  virtual void GridText(std::string_view name, int columns, int rows,
                        const std::function<std::string(int, int)>& at) = 0;
  void Field(std::string_view name, const char* value) { Field(name, std::string_view(value)); }
  void Field(std::string_view name, const std::string& value) { Field(name, std::string_view(value)); }
};

}  // namespace eng
