// Cut-out blocks: made from SVG path data, from a path operation over other
// cut-outs, or from the outlines of any blocks. Outlines traced from what a
// block draws come from the caller (the drawing layer), so that this area
// needs no drawing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/types/component_values.h"
#include "engine/result/result.h"

namespace qor::gfx {
class Path;
}

namespace qor::operations {

// The contour traced from what the blocks draw (tracing tolerance, render
// ratio), placed at the top-left corner of their world bounds.
using ContourTraceFn = gfx::Path (*)(core::ServiceRegistry& services, std::vector<ecs::Entity> blocks, float tolerance,
                                     float renderRatio);

// A cut-out with the path, sized to its bounds; the path is parsed first, so
// a refused text ("BLOCK.SVG_PATH_PARSE_FAILED") leaves no block behind.
Result<ecs::Entity> createCutoutFromPath(core::ServiceRegistry& services, const std::string& path);

// A cut-out from the outlines of two or more laid-out cut-outs (after the
// systems ran) folded with the operation, of the first one's cut-out type,
// placed at the result's box.
Result<ecs::Entity> createCutoutFromOperation(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                                              types::CutoutOperation operation);

// A cut-out whose outline is the union of the blocks' outlines (groups
// expanded, cut-outs left out): from shape data where the type allows and
// `useShapeData` asks, else traced (text keeps its traced outline, the rest
// is refitted with curves at `curveFitTolerance` pixels). Refused: tolerances
// that are not finite, no block left, blocks still loading, an empty result.
Result<ecs::Entity> createCutoutFromBlocks(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                                           float contourTolerance, float curveFitTolerance, bool useShapeData,
                                           ContourTraceFn traceContour);

}  // namespace qor::operations
