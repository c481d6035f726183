#include "engine/gfx/pdf/document_colors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <optional>

namespace qor::gfx {

namespace {

// Keys lie on a grid of 1/100,000 in each channel; a colour operator
// prints a channel to six places (more below 0.1), so an operand that lies
// within 2/1,000,000 of the grid in all three channels names a grid point.
constexpr double kGrid = 100'000.0;
constexpr double kNear = 0.2;  // in grid steps

std::optional<std::uint64_t> gridPointOf(double r, double g, double b) {
  std::uint64_t point = 0;
  for (const double v : {r, g, b}) {
    if (!(v >= 0.0 && v <= 1.0)) return std::nullopt;
    const double steps = v * kGrid;
    const double nearest = std::round(steps);
    if (std::abs(steps - nearest) > kNear) return std::nullopt;
    point = point * 200'000u + std::uint64_t(nearest);
  }
  return point;
}

// The key of the n-th entry (from 1) near `color`: each channel rounded to
// thousandths (at most 0.998, so that the code fits below 1) plus two
// digits of n in its fourth and fifth places. A key is at most 0.003 from
// the colour, below 1/255.
Color4f keyNear(const Color4f& color, std::size_t n) {
  const std::array<float, 3> channels{color.r, color.g, color.b};
  std::array<float, 3> key{};
  for (std::size_t i = 0; i < 3; ++i) {
    const float v = std::isnan(channels[i]) ? 0.0f : std::clamp(channels[i], 0.0f, 1.0f);
    const double base = std::min(std::round(double(v) * 1000.0), 998.0);
    const double code = double(n % 100);
    n /= 100;
    key[i] = float((base * 100.0 + code) / kGrid);
  }
  return {key[0], key[1], key[2], color.a};
}

std::size_t recordHash(const SpotColorInfo& info) {
  std::size_t hash = std::hash<std::string>{}(info.name);
  const auto mix = [&hash](float v) { hash = hash * 1099511628211ull ^ std::hash<float>{}(v); };
  for (const float v : {info.color.r, info.color.g, info.color.b, info.color.a, info.tint}) mix(v);
  for (const float v : info.cmyk) mix(v);
  for (const float v : info.rgb) mix(v);
  return hash ^ (std::size_t(info.hasCMYK) | std::size_t(info.isProcessColor) << 1 | std::size_t(info.flag1) << 2 |
                 std::size_t(info.flag2) << 3 | std::size_t(info.underlayer) << 4);
}

}  // namespace

Color4f DocumentColors::keyOf(const SpotColorInfo& info) {
  const std::size_t hash = recordHash(info);
  const auto [first, last] = byRecord_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (entries_[it->second].info == info) return entries_[it->second].key;
  }
  const auto key = newKey(info);
  if (!key) return info.color;
  byRecord_.emplace(hash, entries_.size() - 1);
  return *key;
}

std::optional<Color4f> DocumentColors::keyOfHeldFill(const SpotColorInfo& info, HeldFill fill) {
  const auto key = newKey(info);
  if (!key) return std::nullopt;
  heldFills_.push_back(std::move(fill));
  entries_.back().heldFill = heldFills_.size();
  return key;
}

std::optional<Color4f> DocumentColors::newKey(const SpotColorInfo& info) {
  if (entries_.size() >= kMaxEntries) return std::nullopt;
  // The first number whose key no other colour of the document prints as.
  for (std::size_t n = entries_.size() + 1; n <= kMaxEntries; ++n) {
    const Color4f key = keyNear(info.color, n);
    const auto point = gridPointOf(key.r, key.g, key.b);
    if (!point || byKey_.contains(*point) || plainColors_.contains(*point)) continue;
    byKey_.emplace(*point, entries_.size());
    entries_.push_back({info, key, 0});
    return key;
  }
  return std::nullopt;
}

Color4f DocumentColors::plain(const Color4f& color) {
  const auto point = gridPointOf(color.r, color.g, color.b);
  if (!point) return color;
  const auto key = byKey_.find(*point);
  if (key == byKey_.end()) {
    plainColors_.insert(*point);
    return color;
  }
  if (entries_[key->second].key == color) return color;
  // Half a grid step off, towards the middle of the range.
  Color4f moved = color;
  moved.r += float(color.r < 0.5f ? 0.5 / kGrid : -0.5 / kGrid);
  return moved;
}

const DocumentColors::Entry* DocumentColors::find(double r, double g, double b) const {
  const auto point = gridPointOf(r, g, b);
  if (!point) return nullptr;
  const auto key = byKey_.find(*point);
  return key == byKey_.end() ? nullptr : &entries_[key->second];
}

}  // namespace qor::gfx
