/*
 * Edits and reads a gradient's stop list, and extracts a conical gradient from a fill value.
 * Adding and removing both clamp the position, find the nearest stop and then apply the same
 * tolerance to decide whether it is the stop meant. Both handle an empty list before that search,
 * because its result is dereferenced.
 */
#include "engine/types/gradient.h"

#include <algorithm>
#include <cmath>

namespace qor::types {

namespace {

constexpr float kSameStopDistance = 0.001f;

// The stop nearest to `position`: the first one whose distance is strictly
// below the best so far, which starts at 1; the first stop when none is
// closer than 1, the end of an empty list.
std::vector<GradientColorStop>::iterator nearestStop(std::vector<GradientColorStop>& stops, float position) {
  auto chosen = stops.begin();
  float best = 1.0f;
  for (auto it = stops.begin(); it != stops.end(); ++it) {
    const float distance = std::fabs(it->stop - position);
    // Strict, so of two equally near stops the earlier is kept: 0.5 between stops 0 and 1 chooses
    // 0.
    if (distance < best) {
      best = distance;
      chosen = it;
    }
  }
  return chosen;
}

}  // namespace

std::vector<GradientColorStop> defaultColorStops() {
  return {GradientColorStop{0.0f, makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f)},
          GradientColorStop{1.0f, makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f)}};
}

std::vector<float> GradientBase::getStops() const {
  std::vector<float> positions;
  positions.reserve(colorStops.size());
  for (const auto& stop : colorStops) positions.push_back(stop.stop);
  return positions;
}

std::vector<Color> GradientBase::getColors() const {
  std::vector<Color> colors;
  colors.reserve(colorStops.size());
  for (const auto& stop : colorStops) colors.push_back(stop.color);
  return colors;
}

std::vector<GradientColorStop> GradientBase::getColorStops() const { return colorStops; }

void GradientBase::addStops(const Color& color, float position) {
  position = std::clamp(position, 0.0f, 1.0f);
  if (colorStops.empty()) {
    colorStops.push_back(GradientColorStop{position, color});
    return;
  }
  auto nearest = nearestStop(colorStops, position);
  if (std::fabs(nearest->stop - position) < kSameStopDistance) {
    // Only the colour changes; the stop keeps its stored position.
    nearest->color = color;
    return;
  }
  // With distinct ascending stops, none lies between the nearest and the position, so inserting
  // beside it keeps the order. With stops 0 and 1, 0.3 goes after 0 and 0.8 before 1.
  const auto where = position > nearest->stop ? std::next(nearest) : nearest;
  colorStops.insert(where, GradientColorStop{position, color});
}

bool GradientBase::removeStop(float position) {
  position = std::clamp(position, 0.0f, 1.0f);
  if (colorStops.empty()) return false;
  auto nearest = nearestStop(colorStops, position);
  if (!(std::fabs(nearest->stop - position) < kSameStopDistance)) return false;
  // The last stop can go too, leaving an empty list that addStops accepts.
  colorStops.erase(nearest);
  return true;
}

std::optional<ConicalGradient> FillValue::getConicalGradient() const {
  // The alternative held in the variant decides; `type` is not consulted.
  if (const auto* conical = std::get_if<ConicalGradient>(&data)) return *conical;
  return std::nullopt;
}

}  // namespace qor::types
