// The shape props that areas beside the design blocks name: those of the
// vector path shape block (shared with its legacy counterpart), and the
// marks legacy shape and vector path blocks carry while a document loads.
// The line's props have a header of their own (line_shape_props.h); those
// of the other shapes stand with their blocks
// (engine/designblocks/blocks/shapes/).
#pragma once

#include <cstdint>
#include <string>

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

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
