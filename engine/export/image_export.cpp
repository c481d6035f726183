#include "engine/export/image_export.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/entities/entities_service.h"
#include "engine/export/document_export.h"
#include "engine/export/export_area.h"
#include "engine/export/export_job.h"
#include "engine/export/export_marks.h"
#include "engine/export/export_pass.h"
#include "engine/export/export_readiness.h"
#include "engine/export/running_work_wait.h"
#include "engine/export/scene_replacement_watch.h"
#include "engine/export/underlayer_checks.h"
#include "engine/gfx/cairo/document_writer.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/scene/block_checks.h"
#include "engine/scene/scene_queries.h"
#include "engine/scene/scene_replacement.h"
#include "engine/tracking/tracking_service.h"

namespace qor::exports {

namespace {

using entities::SceneEntitiesService;
using ExportCompletion = std::function<void(const Result<ExportedFile>&)>;

void attemptExport(core::ServiceRegistry& services, ecs::Entity block, types::MimeType mimeType,
                   ExportCompletion completion, const ExportJob& job);

// The pages a scene's PDF holds: its visible pages that are included in
// export, in the order they are stacked in the document. A page left out
// of export is left out of the document, as the scene's other exports
// leave it out of their picture.
std::vector<ecs::Entity> exportablePages(const SceneEntitiesService& entities, ecs::Entity sceneBlock) {
  std::vector<ecs::Entity> pages;
  const auto& registry = entities.registry;
  scene::visitHierarchy(entities, sceneBlock, [&](ecs::Entity, ecs::Entity entity) {
    if (!registry.allOf<designblocks::PageTag>(entity)) return;
    if (registry.allOf<designblocks::HiddenTag>(entity) ||
        registry.allOf<designblocks::ExcludedInCurrentPlaybackFrameTag>(entity)) {
      return;
    }
    if (const auto* common = registry.tryGet<designblocks::CommonDesignBlockProps>(entity);
        common != nullptr && !common->exportable) {
      return;
    }
    const auto* ref = registry.tryGet<scene::SceneRef>(entity);
    if (ref != nullptr && ref->value == sceneBlock) pages.push_back(entity);
  });
  return pages;
}

// Reports a finished export to usage tracking: the output size rounded to
// whole pixels, the page count and the format's MIME text (the one text of
// the table for it, which is the text the caller passed).
void recordImageExport(core::ServiceRegistry& services, types::Size2 size, std::int32_t pageCount,
                       types::MimeType mimeType) {
  auto* tracking = services.getService<tracking::TrackingService>();
  if (tracking == nullptr) return;
  const auto pixels = [](float value) {
    const float rounded = std::round(value);
    return rounded >= 0.0f && rounded <= 2147483520.0f ? std::int32_t(rounded) : 0;
  };
  tracking->trackImageExport(pixels(size.width), pixels(size.height), pageCount, types::mimeTypeToString(mimeType));
}

// Tries the export again in the next update, in a command of its own; the
// command holds the completion, so an engine destroyed before it runs drops
// the completion unanswered. While its blocks wait only on pictures that
// are still decoding or resources that are still loading, it waits on to
// the next update without an attempt.
void deferExport(core::ServiceRegistry& services, ecs::Entity block, types::MimeType mimeType,
                 ExportCompletion completion, const ExportJob& job) {
  services.get<commands::CommandQueue>().defer(
      commands::ExecuteFunction{[&services, block, mimeType, completion = std::move(completion), job]() mutable {
        // A block of the new scene may have the id: it is not the one asked for.
        if (scene::sceneReplacementCount(services) != job.sceneReplacements) {
          return completion(replacedSceneError(block));
        }
        if (waitsOnlyOnRunningWork(services, block)) {
          return deferExport(services, block, mimeType, std::move(completion), job);
        }
        attemptExport(services, block, mimeType, std::move(completion), job);
      }},
      services.get<entities::MainEntitiesService>());
}

// Every page of a scene, or the block alone, into one PDF document. The
// scene is brought up to date once for all pages (their texts resolved and
// laid out once); the whole export waits while anything it covers is
// loading.
void exportPdf(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene, ExportCompletion completion,
               const ExportJob& job) {
  if (auto refused = underlayerNameError(job)) return completion(std::move(*refused));
  auto& entities = services.get<SceneEntitiesService>();
  // The pages are measured in the scene as this pass laid it out.
  std::optional<entities::UpToDate> fresh;
  {
    ExportMarks marks(entities, block, scene);
    auto prepared = prepareHierarchy(services, block, scene, types::MimeType::Pdf, render::FillPictures::FullDecode);
    if (!prepared.hasValue()) return completion(prepared.error());
    fresh = std::move(prepared).value();
    if (isHierarchyLoading(entities, block)) {
      return deferExport(services, block, types::MimeType::Pdf, std::move(completion), job);
    }
  }
  const std::vector<ecs::Entity> pages =
      entities.registry.allOf<scene::SceneTag>(block) ? exportablePages(entities, block) : std::vector{block};
  if (auto refused = underlayerCostError(services, pages, job)) return completion(std::move(*refused));
  ExportJob pageJob = job;
  pageJob.pdfDocument = gfx::DocumentWriter::make(gfx::DocumentWriter::Kind::PDF);
  if (const auto* common = entities.registry.tryGet<designblocks::CommonDesignBlockProps>(block)) {
    pageJob.pdfDocument->setInfo(common->name, "VELMAR");
  } else {
    pageJob.pdfDocument->setInfo({}, "VELMAR");
  }
  // A scene without a page to show is the document without pages.
  if (pages.empty()) {
    auto document = closePdfDocument(services, *pageJob.pdfDocument);
    if (!document.hasValue()) return completion(document.error());
    return completion(ExportedFile{std::move(document).value(), std::nullopt, types::Size2{}});
  }
  // The largest page by area, for usage tracking.
  types::Size2 largest;
  std::int32_t written = 0;
  for (const ecs::Entity page : pages) {
    // A page of a scene that covers no area (a side of 0) is no page of
    // its PDF, where its own export refuses it; a thin one is a page.
    if (page != block && !hasExportExtent(services, *fresh, page, pageJob)) continue;
    ++written;
    auto outcome = exportPreparedPass(services, page, scene, types::MimeType::Pdf, pageJob, *fresh);
    if (std::holds_alternative<Pending>(outcome)) {
      return deferExport(services, block, types::MimeType::Pdf, std::move(completion), job);
    }
    const auto& result = std::get<Result<ExportedFile>>(outcome);
    if (!result.hasValue()) return completion(result.error());
    const types::Size2 size = result.value().size;
    if (size.width * size.height > largest.width * largest.height) largest = size;
  }
  auto document = closePdfDocument(services, *pageJob.pdfDocument);
  if (!document.hasValue()) return completion(document.error());
  // As for a scene without a page to show, a document without pages is no
  // export of a page.
  if (written > 0) recordImageExport(services, largest, written, types::MimeType::Pdf);
  completion(ExportedFile{std::move(document).value(), std::nullopt, types::Size2{}});
}

// The checks of the block and the mask, then one pass for a file of one
// block, the pages for a PDF.
void attemptExport(core::ServiceRegistry& services, ecs::Entity block, types::MimeType mimeType,
                   ExportCompletion completion, const ExportJob& job) {
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return completion(*error);
  if (auto error = scene::notAttachedToSceneError(entities, block)) return completion(*error);
  if (mimeType == types::MimeType::ImageSvg && job.maskColor) {
    return completion(Error(ErrorId::ENCODE_SVG_COLOR_MASK_UNSUPPORTED));
  }
  if (job.maskColor && *job.maskColor == types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f)) {
    return completion(Error(ErrorId::ENCODE_COLOR_MASK_DISABLED));
  }
  const ecs::Entity scene = designblocks::DesignBlockUtils::getSceneOfBlock(entities, block);
  if (mimeType == types::MimeType::Pdf) return exportPdf(services, block, scene, std::move(completion), job);
  auto outcome = exportPass(services, block, scene, mimeType, job);
  if (std::holds_alternative<Pending>(outcome)) {
    return deferExport(services, block, mimeType, std::move(completion), job);
  }
  const auto& result = std::get<Result<ExportedFile>>(outcome);
  if (result.hasValue()) recordImageExport(services, result.value().size, 1, mimeType);
  completion(result);
}

// The format of the MIME text an export is asked for; Unknown for a text
// without a row of the table (the pass refuses it).
types::MimeType exportFormat(const std::string& mimeText) {
  return types::mimeTypeFromString(mimeText).value_or(types::MimeType::Unknown);
}

}  // namespace

void exportBlock(core::ServiceRegistry& services, ecs::Entity block, const std::string& mimeType,
                 const ExportOptions& options, ExportCallback callback) {
  ExportJob job;
  static_cast<ExportOptions&>(job) = options;
  job.sceneReplacements = scene::sceneReplacementCount(services);
  attemptExport(services, block, exportFormat(mimeType),
              [callback = std::move(callback)](const Result<ExportedFile>& result) {
                if (!result.hasValue()) return callback(result.error());
                callback(result.value().data);
              },
              job);
}

void exportBlockWithColorMask(core::ServiceRegistry& services, ecs::Entity block, const std::string& mimeType,
                              const types::Color& maskColor, const ExportOptions& options,
                              MaskedExportCallback callback) {
  ExportJob job;
  static_cast<ExportOptions&>(job) = options;
  job.maskColor = maskColor;
  job.sceneReplacements = scene::sceneReplacementCount(services);
  attemptExport(
      services, block, exportFormat(mimeType),
      [callback = std::move(callback)](const Result<ExportedFile>& result) {
        if (!result.hasValue()) return callback(result.error(), result.error());
        if (!result.value().mask) {
          return callback(Error(ErrorId::ENCODE_COLOR_MASK_DATA_FAILED), Error(ErrorId::ENCODE_COLOR_MASK_DATA_FAILED));
        }
        callback(result.value().data, *result.value().mask);
      },
      job);
}

}  // namespace qor::exports
