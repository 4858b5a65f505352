/*
 * Writes a level's stored progress as comma-ended text, leaving out Level and Name.
 */
#include "core/records.h"

#include <string>

std::string Player::ToSaveString() const {
  std::string s = Locked ? "True," : "False,";
  s += std::to_string(Stars);
  s += ',';
  s += std::to_string(HightScore);
  s += ',';
  s += std::to_string(Background);
  s += ',';
  return s;
}
