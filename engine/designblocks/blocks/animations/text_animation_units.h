// The units of an animated text (lines, words or characters) and their
// staggered schedule. With N units, an animation of D seconds and overlap
// o, each unit animates for d = o D + (1 - o) D / N seconds and unit i
// starts i s seconds in, s = (D - d) / max(N - 1, 1): overlap 1 moves all
// units together, overlap 0 one after another. The text renderer splits
// the text, asks these functions for each unit's progress and evaluates the
// animation's type per unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/designblocks/base/design_block.h"

namespace qor::animation {

struct TextUnitSchedule {
  double unitDuration = 0.0;
  double step = 0.0;
  double duration = 0.0;
};

// The schedule of `units` units (at least 1 counts) over `duration`.
TextUnitSchedule textUnitSchedule(std::int32_t units, double duration, float overlap);

// The raw progress of unit `index` at the animation's progress `progress`:
// (progress D - index s) / d; 0 for a schedule of zero unit duration.
double textUnitProgress(const TextUnitSchedule& schedule, float progress, std::int32_t index);

// The unit's eased progress, or nothing when the unit is not drawn: an in
// animation draws a unit from its start (p >= -2^-23), an out animation
// until its end (p <= 1 + 2^-23). The progress is clamped to [0, 1] before
// the easing.
std::optional<float> textUnitEasedProgress(AnimationKind kind, double progress, AnimationEasing easing);

// Word ends of a text: for every run of white space, the byte offset of its
// last byte, then the text's last byte. Word k covers the bytes after end
// k - 1 up to end k, so a word carries the white space after it. Empty for
// an empty text.
std::vector<std::int32_t> textWordEnds(std::string_view text);

// The number of word ends on each line, lines given as [start, end) byte
// ranges in order.
std::vector<std::int32_t> textWordsPerLine(const std::vector<std::int32_t>& wordEnds,
                                           const std::vector<std::pair<std::int32_t, std::int32_t>>& lines);

// The stagger index of word `word` on line `line`: the word itself, or with
// `alternate` on a line whose parity differs from `forwardParity`, the
// words of that line in reverse order.
std::int32_t textWordUnitIndex(std::int32_t word, std::int32_t line, bool alternate, std::uint8_t forwardParity,
                               const std::vector<std::int32_t>& wordsPerLine);

// A unit's box and line.
struct TextUnitBox {
  glm::vec2 position{0.0f, 0.0f};  // in the text block's parent space
  glm::vec2 size{0.0f, 0.0f};
  std::int32_t lineIndex = -1;
};

// The overrides of one unit: the animation's type evaluated with the unit's
// progress on fresh overrides; nothing when the unit is not drawn or the
// type is not registered.
std::optional<AnimationOverrides> evaluateTextUnit(designblocks::SceneEntitiesService& entities,
                                                   designblocks::DesignBlocksRegistry& types, ecs::Entity block,
                                                   const TextAnimationOverride& state, std::int32_t units,
                                                   std::int32_t index, const TextUnitBox& box);

}  // namespace qor::animation
