#include "engine/export/export_pass.h"

#include <optional>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/export/document_export.h"
#include "engine/export/export_area.h"
#include "engine/export/export_job.h"
#include "engine/export/export_marks.h"
#include "engine/export/export_readiness.h"
#include "engine/export/raster_export.h"
#include "engine/export/underlayer.h"
#include "engine/render/image_fill_loading.h"

namespace qor::exports {

namespace {

// The underlayer of a page for the time of one PDF page: destroyed when the
// pass ends, however it ends.
class UnderlayerScope {
 public:
  UnderlayerScope(core::ServiceRegistry& services, ecs::Entity page, const ExportOptions& options)
      : services_(services), underlayer_(createUnderlayerForPage(services, page, options)) {}
  // The new blocks get their frames and places before the page is drawn:
  // the witness of that pass, nothing when there is no underlayer to lay
  // out.
  Result<std::optional<entities::UpToDate>> layOut() {
    if (underlayer_ == ecs::nullEntity) return std::optional<entities::UpToDate>();
    QOR_TRY(entities::UpToDate fresh, entities::bringSceneUpToDate(services_, true));
    return std::optional<entities::UpToDate>(std::move(fresh));
  }
  ~UnderlayerScope() {
    auto& registry = services_.get<entities::SceneEntitiesService>().registry;
    if (underlayer_ != ecs::nullEntity && registry.valid(underlayer_)) {
      designblocks::DesignBlockActions::destroyBlock(services_, underlayer_);
    }
  }
  UnderlayerScope(const UnderlayerScope&) = delete;
  UnderlayerScope& operator=(const UnderlayerScope&) = delete;

 private:
  core::ServiceRegistry& services_;
  ecs::Entity underlayer_;
};

// The largest side the format may have; 0 for none.
std::int32_t sideLimit(core::ServiceRegistry& services, types::MimeType mimeType) {
  if (mimeType == types::MimeType::Pdf) return pdfRenderLimit(services);
  if (mimeType == types::MimeType::ImageSvg) return 0;
  return rasterSideLimit(services);
}

// The failure of a block of the hierarchy that refuses the export, unless
// the job draws such blocks as they stand.
std::optional<Error> refusedFailure(core::ServiceRegistry& services, ecs::Entity block, const ExportJob& job) {
  if (job.drawBlocksInError) return std::nullopt;
  return hierarchyFailure(services, block);
}

// The pass once the scene is brought up to date (`fresh`) and its loads
// started, with the marks of the export in place.
PassOutcome exportLaidOut(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene,
                          types::MimeType mimeType, const ExportJob& job,
                          const entities::UpToDate& fresh) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (designblocks::DesignBlockStateService::isBlockPending(entities, block) || isHierarchyLoading(entities, block)) {
    return Pending{};
  }
  if (auto failure = refusedFailure(services, block, job)) return Result<ExportedFile>(std::move(*failure));
  std::optional<UnderlayerScope> underlayer;
  // Laid out again with the underlayer, the page is measured in that pass.
  std::optional<entities::UpToDate> relaidOut;
  if (mimeType == types::MimeType::Pdf && job.exportPdfWithUnderlayer) {
    auto laidOut = underlayer.emplace(services, block, job).layOut();
    if (!laidOut.hasValue()) return Result<ExportedFile>(laidOut.error());
    relaidOut = std::move(laidOut).value();
  }
  const entities::UpToDate& current = relaidOut ? *relaidOut : fresh;
  auto area = measureExportArea(services, current, block, scene, mimeType, job, sideLimit(services, mimeType));
  if (!area.hasValue()) return Result<ExportedFile>(area.error());
  if (auto refused = rasterFormatRefusal(mimeType, area.value())) return Result<ExportedFile>(std::move(*refused));
  // The source of a source set that fits the size the fill is exported at.
  const bool rasterFile = mimeType != types::MimeType::Pdf && mimeType != types::MimeType::ImageSvg;
  render::loadImageFills(services, block, area.value().worldToOutput,
                         rasterFile ? render::FillPictures::DecodeForOutput : render::FillPictures::FullDecode,
                         gfx::Rect{0.0f, 0.0f, float(area.value().width), float(area.value().height)});
  if (isHierarchyLoading(entities, block)) return Pending{};
  if (auto failure = refusedFailure(services, block, job)) return Result<ExportedFile>(std::move(*failure));
  if (mimeType == types::MimeType::ImageSvg) return exportSvg(services, block, area.value());
  if (mimeType == types::MimeType::Pdf) return exportPdfPage(services, block, scene, job, area.value());
  return exportRaster(services, block, mimeType, job, area.value());
}

}  // namespace

PassOutcome exportPass(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene, types::MimeType mimeType,
                       const ExportJob& job) {
  ExportMarks marks(services.get<entities::SceneEntitiesService>(), block, scene);
  // Raster files decode their pictures for the size they draw them at; a
  // PDF page or an SVG file holds the pictures' own pixels.
  const bool rasterFile = mimeType != types::MimeType::Pdf && mimeType != types::MimeType::ImageSvg;
  const auto pictures = rasterFile ? render::FillPictures::LoadOnly : render::FillPictures::FullDecode;
  auto prepared = prepareHierarchy(services, block, scene, mimeType, pictures);
  if (!prepared.hasValue()) return Result<ExportedFile>(prepared.error());
  return exportLaidOut(services, block, scene, mimeType, job, prepared.value());
}

PassOutcome exportPreparedPass(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene,
                               types::MimeType mimeType, const ExportJob& job,
                               const entities::UpToDate& fresh) {
  ExportMarks marks(services.get<entities::SceneEntitiesService>(), block, scene);
  return exportLaidOut(services, block, scene, mimeType, job, fresh);
}

}  // namespace qor::exports
