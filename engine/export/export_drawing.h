// Drawing an exported block: its hierarchy as the renderer draws it for
// exports, mapped by the export area into the output's canvas, drawn by the
// scene passes as a frame request with that canvas.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/result/result.h"
#include "engine/types/color.h"

namespace qor::exports {

struct ExportArea;

struct ExportDrawing {
  // The second pass of a colour-mask export: this colour is painted white.
  std::optional<types::Color> maskedColor;
  // Pixels per point at which a PDF page's pictures are drawn (fills with
  // effects or a blur, drop shadows): its resolution.
  float pdfPixelsPerPoint = 1.0f;
  // PDF pages for simple viewers: fills other than solid colours become
  // pictures too.
  bool pdfRasterizesFills = false;
  bool pdfPage = false;
  // PDF pages print CMYK colours in device CMYK.
  bool pdfDeviceCMYK = false;
  // Pictures go in from their full decode (PDF pages).
  bool fullResolutionPictures = false;
};

// Nothing once drawn, else the budget the drawing could not keep, which
// the export fails with (what was drawn goes with it).
[[nodiscard]] std::optional<Error> drawExportedBlock(core::ServiceRegistry& services, gfx::Canvas& canvas,
                                                     ecs::Entity block, const ExportArea& area,
                                                     const ExportDrawing& drawing = {});

}  // namespace qor::exports
