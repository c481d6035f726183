/*
 * Assigns glyph clusters to characters by a binary search in the byte offsets, and joins the ink
 * of each character into one box. The search stays within the part of the range that the table
 * covers, yet each requested character has a box. The offsets are held by reference and must
 * outlive the collector.
 */
#include "engine/text/character_ink_box_collector.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qor::text {

CharacterInkBoxCollector::CharacterInkBoxCollector(const std::vector<std::int32_t>& characterOffsets,
                                                   std::int32_t from, std::int32_t to)
    : characterOffsets_(characterOffsets), from_(from) {
  if (to <= from) return;
  boxes_.resize(static_cast<std::size_t>(to - from));
  tableSize_ = static_cast<std::int32_t>(characterOffsets.size());
  first_ = std::clamp(from, 0, std::max(tableSize_ - 1, 0));
  // Stops at the last entry, which only marks where the last character ends.
  last_ = std::clamp(to, 0, std::max(tableSize_ - 1, 0));
  if (!reachesTable()) return;
  rangeStart_ = characterOffsets[static_cast<std::size_t>(first_)];
  rangeEnd_ = characterOffsets[static_cast<std::size_t>(last_)];
}

LocalCharacterInkBox* CharacterInkBoxCollector::boxOf(std::int32_t cluster) {
  if (!reachesTable() || cluster < rangeStart_ || cluster >= rangeEnd_) return nullptr;
  const auto begin = characterOffsets_.begin();
  // With offsets 0, 1, 3, 4, cluster 2 finds index 2 (offset 3) and so belongs to character 1.
  const auto upper = std::upper_bound(begin + first_, begin + last_ + 1, cluster);
  const auto character = static_cast<std::int32_t>(upper - begin) - 1;
  if (character < first_ || character >= last_) return nullptr;
  // Counted from the requested start, not the clamped one.
  return &boxes_[static_cast<std::size_t>(character - from_)];
}

void CharacterInkBoxCollector::addInk(LocalCharacterInkBox& box, float x0, float y0, float x1, float y1,
                                      float baselineY) {
  if (!box.hasInk) {
    box = {true, x0, y0, x1, y1, baselineY};
    return;
  }
  box.x0 = std::min(box.x0, x0);
  box.y0 = std::min(box.y0, y0);
  box.x1 = std::max(box.x1, x1);
  box.y1 = std::max(box.y1, y1);
}

}  // namespace qor::text
