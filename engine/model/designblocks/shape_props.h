// Props components of the ellipse, line, polygon, star and vector path shape
// blocks (shared with their legacy counterparts), and the marks legacy shape
// and vector path blocks carry while a document loads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

// Polygon sides and star points are kept in this range wherever they enter:
// the angular step 2π/n needs n ≥ 1, and beyond the upper bound the outline
// only grows without changing its look.
inline constexpr std::int32_t kMinShapeVertexCount = 1;
inline constexpr std::int32_t kMaxShapeVertexCount = 1024;
inline std::int32_t clampShapeVertexCount(std::int64_t count) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, kMinShapeVertexCount, kMaxShapeVertexCount));
}

struct EllipseShape : BaseDesignBlockProps {
  bool operator==(const EllipseShape&) const = default;
};

struct LineShape : BaseDesignBlockProps {
  bool operator==(const LineShape&) const = default;
};

struct PolygonShape : BaseDesignBlockProps {
  std::int32_t sides = 5;
  float cornerRadius = 0.0f;  // 0: sharp corners
  bool useLegacyRounding = false;
  bool operator==(const PolygonShape&) const = default;
};

struct StarShape : BaseDesignBlockProps {
  float innerDiameter = 0.5f;  // inner vertices as a fraction of the outer radius
  std::int32_t points = 5;
  float cornerRadius = 0.0f;
  bool operator==(const StarShape&) const = default;
};

// NonZero fills with the non-zero winding rule, every other value even-odd.
enum class FillRule : std::uint8_t { EvenOdd = 0, NonZero = 1 };

struct VectorPath : BaseDesignBlockProps {
  std::string path;  // SVG path data (a legacy asset reference while a lookup is due)
  float width = 100.0f;  // box the path data is drawn in
  float height = 100.0f;
  float cornerRadius = 0.0f;
  bool useLegacyRounding = false;
  FillRule fillRule = FillRule::EvenOdd;
  bool operator==(const VectorPath&) const = default;
};

// Marks of legacy blocks between loading and their conversion.
struct LegacyRectShapeBlockTag {};
struct LegacyEllipseShapeBlockTag {};
struct LegacyLineShapeBlockTag {};
struct LegacyStarShapeBlockTag {};
struct LegacyPolygonShapeBlockTag {};
struct LegacyVectorPathBlockTag {};

// The vector path still holds a legacy asset reference in `path`.
struct NeedsLegacyVectorPathAssetLookupTag {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::VectorPath>;
extern template class qor::ecs::Storage<qor::designblocks::StarShape>;
extern template class qor::ecs::Storage<qor::designblocks::PolygonShape>;
extern template class qor::ecs::Storage<qor::designblocks::LineShape>;
extern template class qor::ecs::Storage<qor::designblocks::EllipseShape>;
