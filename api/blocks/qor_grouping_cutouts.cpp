// Cut-out blocks from SVG path data, from a path operation over other
// cut-outs, or from the outlines of any blocks. The facade hands the
// engine's cut-out operations the drawing layer's contour tracing.
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/cutouts.h"
#include "engine/render/contour_extraction.h"

namespace qor {

QORResult<Block> QORGroupingApi::createCutoutFromPath(const std::string& path) {
  return toBlockResult(operations::createCutoutFromPath(servicesOf(facade()), path));
}

QORResult<Block> QORGroupingApi::createCutoutFromOperation(const std::vector<Block>& blocks,
                                                           types::CutoutOperation operation) {
  return toBlockResult(operations::createCutoutFromOperation(servicesOf(facade()), toEntities(blocks), operation));
}

QORResult<Block> QORGroupingApi::createCutoutFromBlocks(const std::vector<Block>& blocks, float contourTolerance,
                                                        float curveFitTolerance, bool useShapeData) {
  return toBlockResult(operations::createCutoutFromBlocks(servicesOf(facade()), toEntities(blocks), contourTolerance,
                                                          curveFitTolerance, useShapeData,
                                                          &render::PathUtils::extractContour));
}

}  // namespace qor
