// Gradient colour stops, the gradient records and the legacy fill value of
// older documents.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/types/color.h"

namespace qor::types {

struct GradientColorStop {
  float stop = 0.0f;  // position along the gradient, 0 at its start, 1 at its end
  Color color;

  bool operator==(const GradientColorStop&) const = default;
};

// Two stops: opaque white at 0 and opaque black at 1.
std::vector<GradientColorStop> defaultColorStops();
inline std::vector<GradientColorStop> defaultGradientColorStops() { return defaultColorStops(); }

// The stop list shared by all gradient fills. The operations keep a list in
// ascending order of position; they do not sort a list that arrives unsorted.
struct GradientBase {
  std::vector<GradientColorStop> colorStops = defaultColorStops();

  std::vector<float> getStops() const;
  std::vector<Color> getColors() const;
  std::vector<GradientColorStop> getColorStops() const;
  // Recolours the stop lying within 0.001 of `position` (clamped to [0, 1]),
  // or inserts a new stop next to the nearest one.
  void addStops(const Color& color, float position);
  // Erases the stop lying within 0.001 of `position` (clamped to [0, 1]).
  bool removeStop(float position);

  bool operator==(const GradientBase&) const = default;
};

struct LinearGradient : GradientBase {
  glm::vec2 startPoint{0.0f, 0.0f};
  glm::vec2 endPoint{1.0f, 1.0f};

  bool operator==(const LinearGradient&) const = default;
};

struct RadialGradient : GradientBase {
  glm::vec2 centerPoint{0.0f, 0.0f};
  float radius = 1.0f;

  bool operator==(const RadialGradient&) const = default;
};

struct ConicalGradient : GradientBase {
  glm::vec2 centerPoint{0.0f, 0.0f};

  bool operator==(const ConicalGradient&) const = default;
};

// The fill value of older documents; only read, then converted to fill blocks.
struct FillValue {
  enum class FillType : std::uint8_t { Color = 0, LinearGradient = 1, RadialGradient = 2, ConicalGradient = 3 };

  FillType type = FillType::Color;
  std::variant<Color, LinearGradient, RadialGradient, ConicalGradient> data;

  // A copy of the conical gradient held, or nothing for another alternative.
  std::optional<ConicalGradient> getConicalGradient() const;

  bool operator==(const FillValue&) const = default;
};

struct Fill {
  bool enabled = false;
  FillValue value;

  bool operator==(const Fill&) const = default;
};

}  // namespace qor::types
