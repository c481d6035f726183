// Vector outlines of blocks as they draw. Where a block's outline cannot be
// read from its geometry (its glyphs, its shape filled with a solid colour), the blocks are drawn (as an export draws them,
// without the given blocks' own strokes) into a transparent raster with a
// one-pixel margin, and the drawn pixels are traced. Nothing in the scene
// is changed for it beyond the scene passes' offscreen pass (drawn into a
// one-pixel canvas) that brings it up to date and starts pending loads.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/path.h"

namespace qor::render::PathUtils {

// The budget of render pixels of one extraction (2^28) and the side limit
// used when the compute context names none.
inline constexpr double kPixelBudget = 268435456.0;
inline constexpr float kDefaultSideLimit = 16382.0f;

// The render ratio actually used for bounds of w x h scene pixels: the
// requested one (1 when not above 0), lowered so that the raster stays
// within `maxTextureSize` (minus the margin; 0 for none) and the pixel
// budget; 1 for an empty or inverted extent.
float effectiveRenderRatio(float w, float h, float renderRatio, int maxTextureSize);

// The outline of everything `blocks` draw, in design units, relative to the
// top-left corner of the union of their world bounds. `tolerance` is the
// tracing tolerance (a squared distance in render pixels; 2 when not above
// 0). Empty when nothing is drawn or the raster cannot be allocated.
gfx::Path extractContour(core::ServiceRegistry& services, std::vector<ecs::Entity> blocks, float tolerance,
                         float renderRatio);

// The outline of the text and shape blocks below `root`, in world
// coordinates: text by its glyph outlines where they exist, a block that
// is its shape filled with a solid colour by that shape (solid_fill_area.h),
// everything else traced from what it draws.
gfx::Path extractHierarchyContour(core::ServiceRegistry& services, ecs::Entity root, float tolerance,
                                  float renderRatio);

// The areas whose union extractHierarchyContour gives, in world
// coordinates (less the world translation of `origin`, as
// scene::worldFromOrigin places blocks, where it is set): each text's
// glyphs, each solid shape, and what is traced (one area), for a caller
// that unites them in a way of its own.
std::vector<gfx::Path> extractHierarchyAreas(core::ServiceRegistry& services, ecs::Entity root, float tolerance,
                                             float renderRatio, ecs::Entity origin = ecs::nullEntity);

// The resolution scale (gfx::pathOp's) at which those areas are united:
// their curves within a quarter of a render pixel at `renderRatio`.
float areaResolution(core::ServiceRegistry& services, ecs::Entity root, float renderRatio);

}  // namespace qor::render::PathUtils
