// The area a block draws as the root of an outline tracing, read from its
// geometry where it is its shape filled with a solid colour: such a block
// covers exactly its shape's area, and tracing its pixels would only
// approximate that area, at the cost of drawing and walking a raster as
// large as the block.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {
class Surface;
}

namespace qor::render {

// The areas, in world coordinates (less the world translation of `origin`
// where it is set, BlockDrawOptions::worldOrigin), that blocks cover when
// each is drawn as contour_extraction.h draws them (as an export draws
// them, without their own strokes and drop shadows), read for one block
// after another.
class SolidFillAreas {
 public:
  explicit SolidFillAreas(core::ServiceRegistry& services, ecs::Entity origin = ecs::nullEntity);
  ~SolidFillAreas();
  SolidFillAreas(const SolidFillAreas&) = delete;
  SolidFillAreas& operator=(const SolidFillAreas&) = delete;

  // The shape's area of a visible, exportable block without children,
  // animations or effects whose fill is a solid colour that its alpha and
  // opacity leave visible; an empty path for one that draws nothing
  // (hidden, left out of export, no fill, no opacity). Nothing for any
  // other block (text, pictures, gradients, effects, blurs, animations,
  // children, a fill so faint that it may round away), whose pixels tell
  // what it covers.
  std::optional<gfx::Path> of(ecs::Entity block);

 private:
  core::ServiceRegistry& services_;
  ecs::Entity origin_;
  // The drawer reads blocks without drawing; it is given a canvas of one
  // pixel all the same.
  std::unique_ptr<gfx::Surface> surface_;
};

}  // namespace qor::render
