// The area an export covers and the output it becomes: the block's frame
// (or a scene's content), with `allowTextOverhang` grown to what sticks out
// of it (the ink of a text block's glyphs, the bounds of a block's
// descendants), widened by margins and an outer stroke, placed in the
// world, and scaled by the scene's design unit and DPI or to a target size.
// PDF sizes come out in points.
#pragma once

#include <cstdint>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/up_to_date.h"
#include "engine/gfx/core/matrix.h"
#include "engine/result/result.h"
#include "engine/types/mime_type.h"
#include "engine/types/value_types.h"

namespace qor::exports {

struct ExportOptions;

struct ExportArea {
  types::Size2 exact;         // output size before rounding
  std::int32_t width = 0;     // rounded half away from zero, at least 1
  std::int32_t height = 0;
  // World coordinates to output pixels (points for PDF): onto the rounded
  // size for rasters, the exact size for SVG and PDF.
  gfx::Matrix worldToOutput;
  // The block relative to whose origin the drawing takes world coordinates
  // (scene::worldOriginFor), and the same mapping from those coordinates:
  // what the block is drawn with, the same wherever it lies in the world.
  ecs::Entity worldOrigin = ecs::nullEntity;
  gfx::Matrix originToOutput;
};

// Pixels per point of the PDF pages of `scene`: its DPI over 72, or 1
// without a usable DPI. A PDF page's pictures are drawn at this density.
float pdfPixelsPerPoint(core::ServiceRegistry& services, ecs::Entity scene);

// A PDF page and an SVG document have the exact size however small; a
// raster side below half a pixel is one pixel, the area drawn at its size
// within it. Errors: "ENCODE.BLOCK_SIZE_ZERO" for an area or output side
// that is zero, negative or not finite, and for a target size below one
// pixel on both sides, naming the block and what it measures in its
// context (a scene without content measures 0 x 0); "ENCODE.OUTPUT_SIZE_EXCEEDS_MAX" for an output side above
// `maxSide` (no limit when `maxSide` is 0) or beyond 32-bit integers. For PDF, `maxSide` limits
// the page as it is rasterised at the scene's DPI
// ("ENCODE.PDF_RENDER_SIZE_EXCEEDS_MAX"). The block's frame is read in the
// scene that `fresh` proves laid out.
Result<ExportArea> measureExportArea(core::ServiceRegistry& services, const entities::UpToDate& fresh,
                                     ecs::Entity block, ecs::Entity scene, types::MimeType mimeType,
                                     const ExportOptions& options, std::int32_t maxSide);

// Whether `block` covers an area at all: false where its frame (with the
// overhang the options allow) or its area in the world has a side of 0, or
// one that is not a number, which measureExportArea refuses.
bool hasExportExtent(core::ServiceRegistry& services, const entities::UpToDate& fresh, ecs::Entity block,
                     const ExportOptions& options);

}  // namespace qor::exports
