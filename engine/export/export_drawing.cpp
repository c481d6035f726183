#include "engine/export/export_drawing.h"

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/export/export_area.h"
#include "engine/render/block_drawing.h"

namespace qor::exports {

namespace {

// Leaves the canvas installed as the compute service's external canvas for
// the time of one draw.
class ExternalCanvasScope {
 public:
  ExternalCanvasScope(compute::SkiaComputeService* compute, gfx::Canvas* canvas) : compute_(compute) {
    if (compute_ != nullptr) compute_->externalCanvas = canvas;
  }
  ~ExternalCanvasScope() {
    if (compute_ != nullptr) compute_->externalCanvas = nullptr;
  }
  ExternalCanvasScope(const ExternalCanvasScope&) = delete;
  ExternalCanvasScope& operator=(const ExternalCanvasScope&) = delete;

 private:
  compute::SkiaComputeService* compute_;
};

}  // namespace

void drawExportedBlock(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block,
                       const ExportArea& area, const ExportDrawing& drawing) {
  ExternalCanvasScope scope(services.getService<compute::SkiaComputeService>(), &canvas);
  render::BlockDrawOptions options;
  options.worldToDevice = area.worldToOutput;
  options.exporting = true;
  options.maskedColor = drawing.maskedColor;
  options.rasterDensity = drawing.pdfPixelsPerPoint;
  options.rasterizeFills = drawing.pdfRasterizesFills;
  options.pdfPage = drawing.pdfPage;
  render::drawBlockTree(services, canvas, block, options);
}

}  // namespace qor::exports
