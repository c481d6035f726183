/*
 * Draws blocks into document writers and turns the finished bytes into the data an export
 * delivers. An SVG export makes, fills and closes its own writer in one call. PDF pages are added
 * one call at a time to the writer the job holds, and closePdfDocument closes it once they are all
 * in.
 */
#include "engine/export/document_export.h"

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/export/export_area.h"
#include "engine/export/export_drawing.h"
#include "engine/export/export_encoding.h"
#include "engine/export/export_job.h"
#include "engine/gfx/cairo/document_writer.h"
#include "engine/logger/logger_service.h"

namespace qor::exports {

namespace {

// An error of the document writer's, saying why in its context.
Error writerError(ErrorId id, std::string why) {
  Error error(id);
  // Writes into the first entry, so it relies on an Error made from an id alone already having
  // one.
  error.entries()[0].context = std::move(why);
  return error;
}

}  // namespace

Result<ExportedFile> exportSvg(core::ServiceRegistry& services, ecs::Entity block, const ExportArea& area) {
  auto document = gfx::DocumentWriter::make(gfx::DocumentWriter::Kind::SVG);
  // Takes the exact size, not the whole-pixel one: a block 100.4 wide keeps 100.4 here, while
  // `area.width` would be 100.
  gfx::Canvas* canvas = document->beginPage(area.exact.width, area.exact.height);
  if (canvas == nullptr) return writerError(ErrorId::ENCODE_SVG_CANVAS_CREATE_FAILED, document->failure());
  // A refusal is held until the page has ended, so each page that begins is also ended, even when
  // drawing fails.
  const std::optional<Error> refused = drawExportedBlock(services, *canvas, block, area);
  document->endPage();
  if (refused) return *refused;
  auto bytes = document->close();
  if (!bytes) return writerError(ErrorId::ENCODE_SVG_NO_DATA, bytes.error());
  if (bytes->empty()) return Error(ErrorId::ENCODE_SVG_NO_DATA);
  auto data = copyToData(bytes->data(), bytes->size());
  if (!data.hasValue()) return Error(ErrorId::ENCODE_SVG_MEMORY_ALLOC_FAILED);
  return ExportedFile{std::move(data).value(), std::nullopt, area.exact};
}

Result<ExportedFile> exportPdfPage(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene,
                                   const ExportJob& job, const ExportArea& area) {
  gfx::Canvas* canvas = job.pdfDocument->beginPage(area.exact.width, area.exact.height);
  if (canvas == nullptr) return writerError(ErrorId::ENCODE_PDF_CREATE_FAILED, job.pdfDocument->failure());
  ExportDrawing drawing;
  // The scene's DPI over 72: at 300 DPI a point spans about 4.17 pixels, and without a usable DPI
  // exactly one.
  drawing.pdfPixelsPerPoint = pdfPixelsPerPoint(services, scene);
  drawing.pdfRasterizesFills = job.exportPdfWithHighCompatibility;
  drawing.pdfPage = true;
  drawing.pdfDeviceCMYK = job.exportPdfWithDeviceCMYK;
  // Printed and zoomed at any size: the page's size in points says nothing
  // of the pixels its pictures need.
  drawing.fullResolutionPictures = true;
  const std::optional<Error> refused = drawExportedBlock(services, *canvas, block, area, drawing);
  job.pdfDocument->endPage();
  if (refused) return *refused;
  // The bytes stay in the job's document until it is closed; only the page's size is reported
  // here.
  return ExportedFile{types::Data{}, std::nullopt, area.exact};
}

std::int32_t pdfRenderLimit(core::ServiceRegistry& services) {
  auto* compute = services.getService<compute::SkiaComputeService>();
  // The checks run from left to right, so the backend is asked for only once both the service and
  // its context are known to exist. A limit of 0 fits measureExportArea, which tests a largest
  // side only when it is above 0.
  if (compute == nullptr || !compute->context() || compute->context()->getBackend() == compute::ComputeBackend::CPU) {
    return 0;
  }
  return compute->context()->getMaxTextureSize().value_or(0);
}

Result<types::Data> closePdfDocument(core::ServiceRegistry& services, gfx::DocumentWriter& document) {
  // The logger is optional: without one the document closes just the same, with no warnings. They
  // are logged before closing, so they appear even when the close then fails.
  if (auto* logger = services.getService<logger::ILoggerService>()) {
    for (const std::string& uri : document.unembeddedFonts()) {
      logger->log(logger::LogLevel::Warning,
                  "The font '{}' cannot be embedded in the PDF: its text is drawn as outlines.", uri);
    }
  }
  auto bytes = document.close();
  if (!bytes) return writerError(ErrorId::ENCODE_PDF_CREATE_FAILED, bytes.error());
  auto data = copyToData(bytes->data(), bytes->size());
  if (!data.hasValue()) return Error(ErrorId::ENCODE_PDF_CREATE_FAILED_RESOURCES);
  return data;
}

}  // namespace qor::exports
