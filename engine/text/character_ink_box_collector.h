// Gathers the ink boxes of a range of characters glyph by glyph, for the
// ink box queries of laid-out text and of text on a path: finds the
// character a glyph's cluster belongs to and widens its box by the glyph's
// ink.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/text/text_character_ink_boxes.h"

namespace qor::text {

class CharacterInkBoxCollector {
 public:
  // One empty box per character index in [from, to) (none for to <= from);
  // character i covers the bytes [characterOffsets[i], characterOffsets[i + 1]).
  CharacterInkBoxCollector(const std::vector<std::int32_t>& characterOffsets, std::int32_t from, std::int32_t to);

  // Whether some character of the range lies in the table, so that a glyph
  // can give it ink.
  bool reachesTable() const { return tableSize_ > 0 && first_ < last_; }

  // The box of the character whose bytes hold the cluster `cluster`, or null
  // for a cluster outside the range.
  LocalCharacterInkBox* boxOf(std::int32_t cluster);

  // Widens `box` by ink over [x0, x1] x [y0, y1] (x0 <= x1, y0 <= y1); the
  // first ink also gives the box its baseline.
  static void addInk(LocalCharacterInkBox& box, float x0, float y0, float x1, float y1, float baselineY);

  std::vector<LocalCharacterInkBox> take() && { return std::move(boxes_); }

 private:
  const std::vector<std::int32_t>& characterOffsets_;
  std::int32_t from_ = 0;
  std::int32_t tableSize_ = 0;
  std::int32_t first_ = 0;
  std::int32_t last_ = 0;
  std::int32_t rangeStart_ = 0;
  std::int32_t rangeEnd_ = 0;
  std::vector<LocalCharacterInkBox> boxes_;
};

}  // namespace qor::text
