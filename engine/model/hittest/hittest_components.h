// Hit-test records of the scene registry: the hit geometry every framed
// block carries, the short-lived point and frame requests, and the marks the
// hit test leaves on what it hit. Coordinates are 32-bit floats; a block's
// geometry is in its own frame space ((0, 0) to (width, height)), requests
// are in scene coordinates (what LocalToWorld maps into).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"
#include "engine/types/value_types.h"

namespace qor::gfx {
class Path;
}

namespace qor::hittest {

// An area of a block where a hit is possible; edges are inclusive. A point
// whose first containing area is `excluded` is no hit.
struct HitTestArea {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  bool skipsChildren = false;
  bool excluded = false;
  bool contains(float x, float y) const { return left <= x && x <= right && top <= y && y <= bottom; }
  bool operator==(const HitTestArea&) const = default;
};

inline constexpr std::size_t kHitTestAreaCount = 8;

// A block's hit geometry. Area 0 is the frame grown to the minimum on-screen
// size; the others are packed from index 1 (unused ones are all zero).
struct HitTestData {
  std::array<HitTestArea, kHitTestAreaCount> areas{};
  // The block's shape outline and the region its stroke covers; shared and
  // never changed once built.
  std::shared_ptr<const gfx::Path> shapePath;
  std::shared_ptr<const gfx::Path> strokePath;
  // The areas alone decide point hits.
  bool rectsOnly = false;
  // Hover and selection outlines follow shapePath.
  bool showShapeOutline = true;
  bool fillVisible = false;
  bool strokeInner = false;
  bool strokeOuter = false;
  // Whether the block was selected when the data was built: a block type may
  // answer differently while its block is selected.
  bool builtSelected = false;
};

// A point request, in scene coordinates.
struct HitTestPoint2D {
  float x = 0.0f;
  float y = 0.0f;
};

// A frame request: the two corners of a rubber band, in scene coordinates,
// in no particular order.
struct HitTestFrame2D {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// On a block that was hit: the request that hit it first in this pass.
struct HitTestResult {
  ecs::Entity request = ecs::nullEntity;
};
// On a request that hit at least one block.
struct DidCreateHitTag {};
// On a block that a point request hit only weakly (inside its bounds but off
// its painted shape, or over a transparent pixel of its image).
struct HitTestResultWithLowPriorityTag {};
// Asks for the block's HitTestData to be rebuilt.
struct NeedsHitTestDataUpdateTag {};
// Hit tests pass through the block and test its children.
struct HitTestChildrenOnlyTag {};

// What an image fill shows, as 8-bit alpha (0 transparent), row by row;
// at most 256 on either side. Immutable once built.
struct AlphaCoverageMask {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> alpha;
  bool empty() const { return width <= 0 || height <= 0 || alpha.empty(); }
};

// On a block filled with an image: the mask of its fill and the geometry it
// was computed for. Never stored with an empty or all-transparent mask.
struct HitTestAlphaCoverage {
  std::shared_ptr<const AlphaCoverageMask> mask;
  std::string uri;
  types::Crop crop;
  types::Size2 frameSize;
  // 0 for the plain image; else a hash of the URI, effects and blur.
  std::uint64_t effectsHash = 0;
};

}  // namespace qor::hittest

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::hittest::HitTestData>;
extern template class qor::ecs::Storage<qor::hittest::HitTestPoint2D>;
