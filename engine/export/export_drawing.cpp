/*
 * Turns an export area and its drawing options into one frame request and has the scene passes
 * draw it into the caller's canvas. A refusal met while drawing is the return value.
 */
#include "engine/export/export_drawing.h"

#include "engine/core/service_registry.h"
#include "engine/entities/frame_request.h"
#include "engine/entities/scene_passes.h"
#include "engine/export/export_area.h"

namespace qor::exports {

std::optional<Error> drawExportedBlock(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block,
                                       const ExportArea& area, const ExportDrawing& drawing) {
  std::optional<Error> refusal;
  entities::FrameRequest request;
  request.canvas = &canvas;
  request.block = block;
  // This matrix takes coordinates relative to `worldOrigin`, so both come from the same area. With
  // `worldToOutput` here, the block would land in the wrong place.
  request.worldToDevice = area.originToOutput;
  request.worldOrigin = area.worldOrigin;
  request.exportContext.exporting = true;
  request.exportContext.maskedColor = drawing.maskedColor;
  request.rasterDensity = drawing.pdfPixelsPerPoint;
  request.rasterizeFills = drawing.pdfRasterizesFills;
  request.pdfPage = drawing.pdfPage;
  request.deviceCMYK = drawing.pdfDeviceCMYK;
  request.fullResolutionPictures = drawing.fullResolutionPictures;
  // Points at the local above, so it is read only after `drawFrame` has returned.
  request.exportContext.refusal = &refusal;
  services.get<entities::ScenePasses>().drawFrame(services, request);
  return refusal;
}

}  // namespace qor::exports
