/*
 * Computes when each unit of an animated text moves and evaluates the animation for one unit at a
 * time. The word functions build on each other: word ends give the counts per line, and the counts
 * give a word's stagger index on reversed lines. That index goes into evaluateTextUnit, which
 * chains schedule, raw progress and eased progress before calling the animation's type. The
 * functions keep no state between calls.
 */
#include "engine/designblocks/blocks/animations/text_animation_units.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/designblocks/blocks/animations/easing.h"
#include "engine/model/designblocks/timing_components.h"

namespace qor::animation {

TextUnitSchedule textUnitSchedule(std::int32_t units, double duration, float overlap) {
  // Counting at least one unit keeps the division by n valid for an empty text.
  const double n = static_cast<double>(std::max(units, 1));
  const double o = static_cast<double>(overlap);
  TextUnitSchedule schedule;
  schedule.duration = duration;
  // Five units over 2 seconds at overlap 0.5 give 0.5 * 2 + 0.5 * 0.4 = 1.2 seconds each and a
  // step of 0.8 / 4 = 0.2; the last starts at 0.8 and ends exactly at 2.
  schedule.unitDuration = o * duration + (1.0 - o) * (duration / n);
  // A single unit fills the whole duration, so its step is 0 / 1 = 0.
  schedule.step = (duration - schedule.unitDuration) / std::max(n - 1.0, 1.0);
  return schedule;
}

double textUnitProgress(const TextUnitSchedule& schedule, float progress, std::int32_t index) {
  // A NaN unit duration passes this test and yields NaN, which textUnitEasedProgress turns into
  // nothing.
  if (!(schedule.unitDuration != 0.0)) return 0.0;
  const double t = static_cast<double>(progress) * schedule.duration;
  // Left unclamped on purpose of the next step: below 0 means not started, above 1 finished. In
  // the schedule of 1.2 and 0.2 seconds, unit 2 at progress 0.5 has (1 - 0.4) / 1.2 = 0.5.
  return (t - static_cast<double>(index) * schedule.step) / schedule.unitDuration;
}

std::optional<float> textUnitEasedProgress(AnimationKind kind, double progress, AnimationEasing easing) {
  // Only one side is cut per kind: a finished in unit stays drawn at 1, and an out unit that has
  // not started stays drawn at 0.
  if (kind == AnimationKind::Out && progress > 1.0000001192092896) return std::nullopt;
  if (kind == AnimationKind::In && progress < -1.1920928955078125e-7) return std::nullopt;
  // NaN fails both comparisons above and would pass through the clamp, so it needs its own test.
  if (std::isnan(progress)) return std::nullopt;
  const float p = static_cast<float>(std::clamp(progress, 0.0, 1.0));
  return evaluateEasing(easing, p);
}

namespace {

// The white space of the ECMAScript "\s" class within ASCII.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::vector<std::int32_t> textWordEnds(std::string_view text) {
  std::vector<std::int32_t> ends;
  if (text.empty()) return ends;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isSpace(text[i])) {
      ++i;
      continue;
    }
    // The whole run is consumed at once, so "ab  cd" gives the ends 3 and 5.
    std::size_t j = i;
    while (j < text.size() && isSpace(text[j])) ++j;
    ends.push_back(static_cast<std::int32_t>(j - 1));
    i = j;
  }
  ends.push_back(static_cast<std::int32_t>(text.size() - 1));
  return ends;
}

std::vector<std::int32_t> textWordsPerLine(const std::vector<std::int32_t>& wordEnds,
                                           const std::vector<std::pair<std::int32_t, std::int32_t>>& lines) {
  std::vector<std::int32_t> counts;
  counts.reserve(lines.size());
  // Carried from line to line, so lines must come in ascending order. The next line resumes at the
  // end where the last one stopped, and skips it if it lies before its own start: ends {3, 5} on
  // lines [0, 4) and [4, 6) count 1 and 1.
  std::size_t j = 0;
  for (const auto& [start, end] : lines) {
    std::int32_t count = 0;
    if (j < wordEnds.size()) {
      std::size_t k = j;
      for (; k < wordEnds.size(); ++k) {
        const std::int32_t e = wordEnds[k];
        if (e >= start) ++count;
        if (e >= start && e >= end - 1) break;
      }
      j = k < wordEnds.size() ? k : wordEnds.size() - 1;
    }
    counts.push_back(count);
  }
  return counts;
}

std::int32_t textWordUnitIndex(std::int32_t word, std::int32_t line, bool alternate, std::uint8_t forwardParity,
                               const std::vector<std::int32_t>& wordsPerLine) {
  if (!alternate || line < 0 || static_cast<std::uint8_t>(line & 1) == forwardParity) return word;
  std::int32_t before = 0;
  const std::int32_t lines = static_cast<std::int32_t>(wordsPerLine.size());
  for (std::int32_t l = 0; l < std::min(line, lines); ++l) before += wordsPerLine[static_cast<std::size_t>(l)];
  const std::int32_t onLine = line < lines ? wordsPerLine[static_cast<std::size_t>(line)] : 0;
  return 2 * before + onLine - 1 - word;
}

std::optional<AnimationOverrides> evaluateTextUnit(designblocks::SceneEntitiesService& entities,
                                                   designblocks::DesignBlocksRegistry& types, ecs::Entity block,
                                                   const TextAnimationOverride& state, std::int32_t units,
                                                   std::int32_t index, const TextUnitBox& box) {
  auto& registry = entities.registry;
  if (!registry.valid(state.animation)) return std::nullopt;
  const auto* key = std::as_const(registry).tryGet<designblocks::DesignBlockType>(state.animation);
  const auto* duration = std::as_const(registry).tryGet<designblocks::Duration>(state.animation);
  if (key == nullptr || duration == nullptr) return std::nullopt;
  designblocks::IDesignBlock* type = types.tryGet(key->key);
  if (type == nullptr) return std::nullopt;
  const TextUnitSchedule schedule = textUnitSchedule(units, duration->value, state.props.overlap);
  const double p = textUnitProgress(schedule, state.progress, index);
  const auto eased = textUnitEasedProgress(state.kind, p, state.easing);
  if (!eased) return std::nullopt;
  designblocks::AnimationEvaluation evaluation;
  evaluation.time = state.time;
  evaluation.progress = static_cast<float>(std::clamp(p, 0.0, 1.0));
  evaluation.easedProgress = *eased;
  evaluation.easing = state.easing;
  evaluation.kind = state.kind;
  AnimationOverrides overrides;
  designblocks::AnimationTarget target{block, ecs::nullEntity, box.lineIndex};
  // The props come from the animation entity, while frame, page and transform are looked up on the
  // target block.
  type->evaluateAnimation(state.animation, entities, evaluation, overrides, box.position, box.size, target);
  return overrides;
}

}  // namespace qor::animation
