// The ink box of one character of a text block, in global coordinates; all
// zero for a character without ink.
#pragma once

namespace qor::types {

struct CharacterInkBox {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float baselineY = 0.0f;  // global y of the character's baseline
  bool operator==(const CharacterInkBox&) const = default;
};

}  // namespace qor::types
