// The export pipeline and the facade's image and document export. A pass
// unhides the block, marks the scene for export, brings the scene up to
// date, waits for loading blocks, refuses failed ones, measures the output
// and draws the block's hierarchy into a raster surface, an SVG document
// or a page of a PDF document. Everything a pass changes is put back before
// its result is delivered, on every way out.
#include "api/qor_export.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "api/qor_documents.h"
#include "api/qor_export_area.h"
#include "api/qor_export_encoding.h"
#include "api/qor_export_memory.h"
#include "api/qor_export_underlayer.h"
#include "api/qor_helpers.h"
#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_tracking.h"
#include "engine/designblocks/model/block_state_service.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_service.h"
#include "engine/gfx/canvas.h"
#include "engine/gfx/document_writer.h"
#include "engine/gfx/icc_profile.h"
#include "engine/gfx/pixmap.h"
#include "engine/gfx/surface.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/platform/platform_service.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/render/block_drawing.h"
#include "engine/render/color_resolution.h"
#include "engine/render/effect_image_lookup.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_access.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/render/image_fill_loading.h"
#include "engine/scene/scene_queries.h"
#include "engine/tracking/tracking_service.h"
#include "engine/types/mime_type.h"

namespace qor {

namespace {

using entities::SceneEntitiesService;

// Puts back what a pass changed: the block's hidden flag, the scene's
// export mark and the marks of the exported hierarchy (all of them go).
class PassRestore {
 public:
  PassRestore(SceneEntitiesService& entities, ecs::Entity block, ecs::Entity scene)
      : entities_(entities), block_(block), scene_(scene) {
    auto& registry = entities_.registry;
    wasHidden_ = registry.allOf<designblocks::HiddenTag>(block_);
    if (wasHidden_) registry.remove<designblocks::HiddenTag>(block_);
    if (registry.valid(scene_) && !registry.allOf<scene::ExportSceneTag>(scene_)) {
      registry.emplace<scene::ExportSceneTag>(scene_);
      addedExportTag_ = true;
    }
    markExportHierarchy(registry, block_);
  }
  ~PassRestore() {
    auto& registry = entities_.registry;
    registry.clear<designblocks::InExportHierarchyTag>();
    if (addedExportTag_ && registry.valid(scene_)) registry.remove<scene::ExportSceneTag>(scene_);
    if (wasHidden_ && registry.valid(block_) && !registry.allOf<designblocks::HiddenTag>(block_)) {
      registry.emplace<designblocks::HiddenTag>(block_);
    }
  }
  PassRestore(const PassRestore&) = delete;
  PassRestore& operator=(const PassRestore&) = delete;

 private:
  // The block and every block below it, each visited once (so a malformed
  // tree with a cycle ends).
  static void markExportHierarchy(ecs::Registry& registry, ecs::Entity root) {
    std::vector<ecs::Entity> pending{root};
    std::unordered_set<ecs::Entity> visited;
    while (!pending.empty()) {
      const ecs::Entity e = pending.back();
      pending.pop_back();
      if (!registry.valid(e) || !visited.insert(e).second) continue;
      registry.getOrEmplace<designblocks::InExportHierarchyTag>(e);
      if (const auto* children = registry.tryGet<scene::Children>(e)) {
        pending.insert(pending.end(), children->value.begin(), children->value.end());
      }
    }
  }

  SceneEntitiesService& entities_;
  ecs::Entity block_;
  ecs::Entity scene_;
  bool wasHidden_ = false;
  bool addedExportTag_ = false;
};

// Names the format of the running export in the engine state for the time
// of one pass, and Unknown again afterwards; update listeners see both
// changes.
class ExportMimeScope {
 public:
  ExportMimeScope(ecs::Registry& main, types::MimeType mimeType) : main_(main) { set(mimeType); }
  ~ExportMimeScope() { set(types::MimeType::Unknown); }
  ExportMimeScope(const ExportMimeScope&) = delete;
  ExportMimeScope& operator=(const ExportMimeScope&) = delete;

 private:
  void set(types::MimeType value) {
    getSingletonComponent<EngineState>(main_);
    const auto& storage = main_.storage<EngineState>();
    main_.patch<EngineState>(storage.at(storage.size() - 1),
                             [value](EngineState& state) { state.exportMimeType = value; });
  }

  ecs::Registry& main_;
};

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

// The state service's offscreen update of the export's scene at the
// export's pixel ratio: the scene's DPI over 72 for a PDF (its pages are
// drawn at that DPI), 1 for every other format. An engine without a
// compute context has no canvas to draw into and only runs its systems.
// Pixels per point of the scene's PDF pages: its DPI over 72, or 1 without
// a usable DPI.
float pdfPixelsPerPoint(core::ServiceRegistry& services, ecs::Entity scene) {
  const auto* props = services.get<SceneEntitiesService>().registry.tryGet<designblocks::SceneProps>(scene);
  return props != nullptr && props->dpi > 0.0f && std::isfinite(props->dpi) ? props->dpi / 72.0f : 1.0f;
}

void runOffscreenUpdate(core::ServiceRegistry& services, ecs::Entity scene, types::MimeType mimeType) {
  auto& systems = services.get<entities::SystemService>();
  auto* compute = services.getService<compute::SkiaComputeService>();
  if (compute == nullptr) return systems.runSystems(services);
  const float scale = mimeType == types::MimeType::Pdf ? pdfPixelsPerPoint(services, scene) : 1.0f;
  services.get<designblocks::DesignBlockStateService>().runOffscreenUpdate(
      services, services.get<SceneEntitiesService>(), scene, *compute, systems, scale);
}

struct Pending {};
using PassOutcome = std::variant<Pending, Result<InternalExportResult>>;

void drawInto(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block, const ExportArea& area,
              const std::optional<types::Color>& maskedColor = std::nullopt, float pdfRasterScale = 0.0f,
              bool pdfPage = false) {
  ExternalCanvasScope scope(services.getService<compute::SkiaComputeService>(), &canvas);
  render::BlockDrawOptions options;
  options.worldToDevice = area.worldToOutput;
  options.exporting = true;
  options.maskedColor = maskedColor;
  options.pdfRasterScale = pdfRasterScale;
  options.pdfPage = pdfPage;
  render::drawBlockTree(services, canvas, block, options);
}

std::shared_ptr<gfx::Surface> makeRasterSurface(core::ServiceRegistry& services, std::int32_t width,
                                                std::int32_t height) {
  if (auto* compute = services.getService<compute::SkiaComputeService>(); compute && compute->context()) {
    return compute->context()->createOffscreenSurface(width, height, compute->workingColorSpace);
  }
  return gfx::Surface::makeRaster(width, height);
}

std::int32_t rasterSideLimit(core::ServiceRegistry& services) {
  if (auto* compute = services.getService<compute::SkiaComputeService>(); compute && compute->context()) {
    if (const auto limit = compute->context()->getMaxTextureSize()) return *limit;
  }
  return gfx::Surface::kMaxSide;
}

// The largest side a PDF page may rasterise to: the texture limit of a GPU
// compute context; none (0) on the CPU, whose PDF pictures are sized and
// capped one by one, or when the context names no limit.
std::int32_t pdfRenderLimit(core::ServiceRegistry& services) {
  auto* compute = services.getService<compute::SkiaComputeService>();
  if (compute == nullptr || !compute->context() || compute->context()->getBackend() == compute::ComputeBackend::CPU) {
    return 0;
  }
  return compute->context()->getMaxTextureSize().value_or(0);
}

// Pixels of one pass as unpremultiplied RGBA without row gaps.
struct PixelBuffer {
  std::unique_ptr<std::byte[]> bytes;
  gfx::Pixmap pixmap;
};

// The platform's available memory in bytes; 0 or less when unknown.
std::int64_t availableMemory(core::ServiceRegistry& services) {
  auto* platform = services.getService<platform::IPlatformService>();
  return platform != nullptr ? platform->getAvailableMemory() : 0;
}

bool rendersOnCpu(core::ServiceRegistry& services) {
  auto* compute = services.getService<compute::SkiaComputeService>();
  return compute != nullptr && compute->context() && compute->context()->getBackend() == compute::ComputeBackend::CPU;
}

// `buffers`: how many buffers of the pass's size must fit together.
Result<PixelBuffer> drawPass(core::ServiceRegistry& services, ecs::Entity block, const ExportArea& area,
                             const std::optional<types::Color>& maskedColor, ErrorId readFailure,
                             std::int32_t buffers) {
  const std::shared_ptr<gfx::Surface> surface = makeRasterSurface(services, area.width, area.height);
  if (!surface || surface->getCanvas() == nullptr) return Error(ErrorId::ENCODE_OFFSCREEN_CANVAS_CREATE_FAILED);
  drawInto(services, *surface->getCanvas(), block, area, maskedColor);
  const gfx::ImageInfo info =
      gfx::ImageInfo::make(surface->width(), surface->height(), gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul);
  if (auto error = checkPixelBufferMemory(availableMemory(services), info.width, info.height, 4, buffers)) {
    return *error;
  }
  const std::size_t size = info.computeByteSize(info.minRowBytes());
  PixelBuffer buffer;
  buffer.bytes.reset(size == SIZE_MAX ? nullptr : new (std::nothrow) std::byte[size]);
  if (!buffer.bytes) {
    return Error(ErrorId::ENCODE_OUTPUT_SIZE_INSUFFICIENT_RESOURCES,
                 {{"width", std::int64_t(info.width)}, {"height", std::int64_t(info.height)}});
  }
  buffer.pixmap = gfx::Pixmap(info, buffer.bytes.get(), info.minRowBytes());
  if (!surface->readPixels(buffer.pixmap)) return Error(readFailure);
  return buffer;
}

// Sets the engine's mask pass flag as a change settings observers see.
void setSecondPass(core::ServiceRegistry& services, bool value) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  settings::getSettings(main).colorMaskingSettings.secondPass = value;
  settings::notifySettingsChanged(main);
}

// The mask from the two passes: white where both passes agree, the mask
// colour where the second pass painted the masked colour white; the first
// pass's alpha stays. Both buffers are unpremultiplied, so the mask is too.
void deriveMask(const gfx::Pixmap& first, const gfx::Pixmap& second, const gfx::Color4f& maskColor) {
  auto* a = static_cast<std::uint8_t*>(first.writableAddr());
  const auto* b = static_cast<const std::uint8_t*>(second.addr());
  const std::size_t size = first.rowBytes() * std::size_t(first.height());
  const std::uint8_t mask[3] = {std::uint8_t(std::lround(maskColor.r * 255.0f)),
                                std::uint8_t(std::lround(maskColor.g * 255.0f)),
                                std::uint8_t(std::lround(maskColor.b * 255.0f))};
  for (std::size_t i = 0; i + 3 < size; i += 4) {
    const bool same = a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2];
    for (int c = 0; c < 3; ++c) a[i + c] = same ? 255 : mask[c];
  }
}

// The profile of the pixels: Display P3 when the working colour space is
// switched to it and the device draws in it; none (sRGB) otherwise.
std::span<const std::uint8_t> exportColorProfile(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  if (!settings::getSettings(main).features.p3WorkingColorSpace) return {};
  auto* compute = services.getService<compute::SkiaComputeService>();
  if (compute == nullptr) return {};
  const auto supported = compute->supportsWorkingColorSpace(compute::WorkingColorSpace::DisplayP3);
  if (!supported.hasValue() || !supported.value()) return {};
  return gfx::displayP3IccProfile();
}

Result<InternalExportResult> renderRaster(core::ServiceRegistry& services, ecs::Entity block,
                                          types::MimeType mimeType, const std::string& mimeText,
                                          const InternalExportOptions& options, const ExportArea& area) {
  const std::span<const std::uint8_t> profile = exportColorProfile(services);
  if (auto error = checkCanvasMemory(availableMemory(services), rendersOnCpu(services), area.width, area.height)) {
    return *error;
  }
  const bool compressed = mimeType == types::MimeType::ImagePng || mimeType == types::MimeType::ImageJpeg ||
                          mimeType == types::MimeType::ImageWebp;
  if (!options.exportWithColorMask && compressed) {
    // The compressing encoders convert pixels row by row themselves: they
    // read the surface's own pixels, without a converted copy.
    const std::shared_ptr<gfx::Surface> surface = makeRasterSurface(services, area.width, area.height);
    if (!surface || surface->getCanvas() == nullptr) return Error(ErrorId::ENCODE_OFFSCREEN_CANVAS_CREATE_FAILED);
    drawInto(services, *surface->getCanvas(), block, area);
    if (auto error = checkPixelBufferMemory(availableMemory(services), surface->width(), surface->height(), 4, 2)) {
      return *error;
    }
    auto encoded = encodeExportPixels(surface->peekPixels(), mimeType, mimeText, options, profile);
    if (!encoded.hasValue()) return encoded.error();
    return InternalExportResult{std::move(encoded).value(), std::nullopt, area.exact};
  }
  auto first = drawPass(services, block, area, std::nullopt, ErrorId::ENCODE_RESULT_BUFFER_FAILED,
                        options.exportWithColorMask ? 3 : 2);
  if (!first.hasValue()) return first.error();
  if (!options.exportWithColorMask) {
    auto encoded = encodeExportPixels(first.value().pixmap, mimeType, mimeText, options, profile);
    if (!encoded.hasValue()) return encoded.error();
    return InternalExportResult{std::move(encoded).value(), std::nullopt, area.exact};
  }
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const types::Color maskColor = settings::getSettings(main).colorMaskingSettings.maskColor;
  // Blocks resolve their masked colours in their update (text blocks mask
  // their fill and background there), so each change of the pass flag is
  // followed by one.
  setSecondPass(services, true);
  documents::runSystemsPass(services);
  auto second = drawPass(services, block, area, maskColor, ErrorId::ENCODE_MASK_BUFFER_FAILED, 1);
  setSecondPass(services, false);
  documents::runSystemsPass(services);
  if (!second.hasValue()) return second.error();
  deriveMask(first.value().pixmap, second.value().pixmap,
             render::resolveColor(maskColor, services.getService<scene::SpotColorRegistry>()));
  auto image = encodeExportPixels(second.value().pixmap, mimeType, mimeText, options, profile);
  if (!image.hasValue()) return image.error();
  InternalExportResult result{std::move(image).value(), std::nullopt, area.exact};
  // A mask that does not encode is left out; the caller reports it.
  if (auto mask = encodeExportPixels(first.value().pixmap, mimeType, mimeText, options, profile); mask.hasValue()) {
    result.mask = std::move(mask).value();
  }
  return result;
}

Result<InternalExportResult> renderSvg(core::ServiceRegistry& services, ecs::Entity block, const ExportArea& area) {
  auto document = gfx::DocumentWriter::make(gfx::DocumentWriter::Kind::SVG);
  gfx::Canvas* canvas = document->beginPage(area.exact.width, area.exact.height);
  if (canvas == nullptr) return Error(ErrorId::ENCODE_SVG_CANVAS_CREATE_FAILED);
  drawInto(services, *canvas, block, area);
  document->endPage();
  auto bytes = document->close();
  if (!bytes || bytes->empty()) return Error(ErrorId::ENCODE_SVG_NO_DATA);
  auto data = copyToData(bytes->data(), bytes->size());
  if (!data.hasValue()) return Error(ErrorId::ENCODE_SVG_MEMORY_ALLOC_FAILED);
  return InternalExportResult{std::move(data).value(), std::nullopt, area.exact};
}

// With high compatibility, fills other than solid colours are drawn as
// pictures at the scene's DPI (72 when it has none).
Result<InternalExportResult> renderPdfPage(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene,
                                           gfx::DocumentWriter& document, const ExportArea& area,
                                           const InternalExportOptions& options) {
  gfx::Canvas* canvas = document.beginPage(area.exact.width, area.exact.height);
  if (canvas == nullptr) return Error(ErrorId::ENCODE_PDF_CREATE_FAILED);
  const float rasterScale = options.exportPdfWithHighCompatibility ? pdfPixelsPerPoint(services, scene) : 0.0f;
  drawInto(services, *canvas, block, area, std::nullopt, rasterScale, true);
  document.endPage();
  return InternalExportResult{types::Data{}, std::nullopt, area.exact};
}

// The underlayer of a page for the time of one PDF page: destroyed when the
// pass ends, however it ends.
class UnderlayerScope {
 public:
  UnderlayerScope(QOR& api, ecs::Entity page, const InternalExportOptions& options)
      : api_(api), block_(createUnderlayerBlockForPage(api, toBlock(page), options)) {
    // The new block gets its frame and place before the page is drawn.
    if (block_ != toBlock(ecs::nullEntity)) documents::runSystemsPass(api_.getServices());
  }
  ~UnderlayerScope() {
    if (block_ != toBlock(ecs::nullEntity)) (void)api_.destroy(block_);
  }
  UnderlayerScope(const UnderlayerScope&) = delete;
  UnderlayerScope& operator=(const UnderlayerScope&) = delete;

 private:
  QOR& api_;
  Block block_;
};

// One pass over one block: the raster or SVG file, or one page of the PDF
// document in the options; Pending while something in the hierarchy loads.
PassOutcome exportPass(QOR& api, ecs::Entity block, ecs::Entity scene, types::MimeType mimeType,
                       const std::string& mimeText, const InternalExportOptions& options) {
  auto& services = api.getServices();
  auto& entities = services.get<SceneEntitiesService>();
  PassRestore restore(entities, block, scene);
  ExportMimeScope exportMime(services.get<entities::MainEntitiesService>().registry, mimeType);
  runOffscreenUpdate(services, scene, mimeType);
  render::loadImageFills(services, block);
  render::loadEffectResources(services, block);
  auto& states = services.get<designblocks::DesignBlockStateService>();
  if (designblocks::DesignBlockStateService::isBlockPending(entities, block) ||
      designblocks::DesignBlockStateService::hasPendingBlocksInHierarchy(entities, block, true, true)) {
    return Pending{};
  }
  if (const ecs::Entity failed = states.getFirstBlockWithErrorStateInHierarchy(entities, block);
      entities.registry.valid(failed)) {
    return Result<InternalExportResult>(
        Error(ErrorId::ENCODE_CANCELLED_BY_BLOCK_ERROR,
              {{"block", std::int64_t(toBlock(failed))},
               {"reason", designblocks::collectBlockErrorReasons(entities, failed)}}));
  }
  std::optional<UnderlayerScope> underlayer;
  if (mimeType == types::MimeType::Pdf && options.exportPdfWithUnderlayer) underlayer.emplace(api, block, options);
  const bool raster = mimeType != types::MimeType::Pdf && mimeType != types::MimeType::ImageSvg;
  const std::int32_t sideLimit = raster                                ? rasterSideLimit(services)
                                 : mimeType == types::MimeType::Pdf ? pdfRenderLimit(services)
                                                                    : 0;
  auto area = measureExportArea(services, block, scene, mimeType, options, sideLimit);
  if (!area.hasValue()) return Result<InternalExportResult>(area.error());
  if (mimeType == types::MimeType::ImageSvg) return renderSvg(services, block, area.value());
  if (mimeType == types::MimeType::Pdf) return renderPdfPage(services, block, scene, *options.pdfDocument, area.value(), options);
  return renderRaster(services, block, mimeType, mimeText, options, area.value());
}

// The pages a scene's PDF holds: its visible pages in the order they are
// stacked in the document.
std::vector<ecs::Entity> exportablePages(const SceneEntitiesService& entities, ecs::Entity sceneBlock) {
  std::vector<ecs::Entity> pages;
  const auto& registry = entities.registry;
  scene::visitHierarchy(entities, sceneBlock, [&](ecs::Entity, ecs::Entity entity) {
    if (!registry.allOf<designblocks::PageTag>(entity)) return;
    if (registry.allOf<designblocks::HiddenTag>(entity) ||
        registry.allOf<designblocks::ExcludedInCurrentPlaybackFrameTag>(entity)) {
      return;
    }
    const auto* ref = registry.tryGet<scene::SceneRef>(entity);
    if (ref != nullptr && ref->value == sceneBlock) pages.push_back(entity);
  });
  return pages;
}

// `delivered` runs just before the completion receives the document.
void deliverDocument(gfx::DocumentWriter& document, const InternalExportCompletion& completion,
                     const std::function<void()>& delivered) {
  auto bytes = document.close();
  if (!bytes) {
    completion(Error(ErrorId::ENCODE_PDF_CREATE_FAILED));
    return;
  }
  auto data = copyToData(bytes->data(), bytes->size());
  if (!data.hasValue()) {
    completion(Error(ErrorId::ENCODE_PDF_CREATE_FAILED_RESOURCES));
    return;
  }
  delivered();
  completion(InternalExportResult{std::move(data).value(), std::nullopt, types::Size2{}});
}

// Reports a finished export to usage tracking: the output size rounded to
// whole pixels, the page count and the MIME text the caller passed.
void recordImageExport(core::ServiceRegistry& services, types::Size2 size, std::int32_t pageCount,
                       const std::string& mimeText) {
  auto* tracking = services.getService<tracking::TrackingService>();
  if (tracking == nullptr) return;
  const auto pixels = [](float value) {
    const float rounded = std::round(value);
    return rounded >= 0.0f && rounded <= 2147483520.0f ? std::int32_t(rounded) : 0;
  };
  tracking->trackImageExport(pixels(size.width), pixels(size.height), pageCount, mimeText);
}

// Tries the export again in the next update, in a command of its own; the
// command holds the completion, so an engine destroyed before it runs drops
// the completion unanswered.
void deferExport(core::ServiceRegistry& services, QOR& api, Block block, const std::string& mimeType,
                 InternalExportCompletion completion, const InternalExportOptions& options) {
  services.get<commands::CommandQueue>().defer(
      commands::ExecuteFunction{[&api, block, mimeType, completion = std::move(completion), options]() mutable {
        internalExport(api, block, mimeType, std::move(completion), options);
      }},
      services.get<entities::MainEntitiesService>());
}

}  // namespace

void internalExport(QOR& api, Block block, const std::string& mimeText, InternalExportCompletion completion,
                    const InternalExportOptions& options) {
  auto& services = api.getServices();
  auto& entities = services.get<SceneEntitiesService>();
  const types::MimeType mimeType = types::mimeTypeFromString(mimeText).value_or(types::MimeType::Unknown);
  if (auto error = isInvalid(entities, block)) return completion(*error);
  if (auto error = isNotAttachedToScene(entities, block)) return completion(*error);
  if (mimeType == types::MimeType::ImageSvg && options.exportWithColorMask) {
    return completion(Error(ErrorId::ENCODE_SVG_COLOR_MASK_UNSUPPORTED));
  }
  if (options.exportWithColorMask) {
    const auto& maskColor = settings::getSettings(services.get<entities::MainEntitiesService>().registry)
                                .colorMaskingSettings.maskColor;
    if (maskColor == types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f)) {
      return completion(Error(ErrorId::ENCODE_COLOR_MASK_DISABLED));
    }
  }
  const ecs::Entity entity = toEntity(block);
  const ecs::Entity scene = designblocks::DesignBlockUtils::getSceneOfBlock(entities, entity);

  if (mimeType != types::MimeType::Pdf) {
    auto outcome = exportPass(api, entity, scene, mimeType, mimeText, options);
    if (std::holds_alternative<Pending>(outcome)) {
      return deferExport(services, api, block, mimeText, std::move(completion), options);
    }
    const auto& result = std::get<Result<InternalExportResult>>(outcome);
    if (result.hasValue()) recordImageExport(services, result.value().size, options.pageCount, mimeText);
    return completion(result);
  }

  // PDF: every page of a scene, or the block alone, into one document. The
  // whole export waits while anything it covers is loading.
  {
    PassRestore restore(entities, entity, scene);
    runOffscreenUpdate(services, scene, mimeType);
    render::loadImageFills(services, entity);
    render::loadEffectResources(services, entity);
    if (designblocks::DesignBlockStateService::hasPendingBlocksInHierarchy(entities, entity, true, true)) {
      return deferExport(services, api, block, mimeText, std::move(completion), options);
    }
  }
  const std::vector<ecs::Entity> pages =
      entities.registry.allOf<scene::SceneTag>(entity) ? exportablePages(entities, entity) : std::vector{entity};
  InternalExportOptions pageOptions = options;
  pageOptions.pdfDocument = gfx::DocumentWriter::make(gfx::DocumentWriter::Kind::PDF);
  if (const auto* common = entities.registry.tryGet<designblocks::CommonDesignBlockProps>(entity)) {
    pageOptions.pdfDocument->setInfo(common->name, "VELMAR");
  } else {
    pageOptions.pdfDocument->setInfo({}, "VELMAR");
  }
  if (pages.empty()) return completion(InternalExportResult{});
  // The largest page by area, for usage tracking.
  types::Size2 largest;
  for (const ecs::Entity page : pages) {
    auto outcome = exportPass(api, page, scene, mimeType, mimeText, pageOptions);
    if (std::holds_alternative<Pending>(outcome)) {
      return deferExport(services, api, block, mimeText, std::move(completion), options);
    }
    const auto& result = std::get<Result<InternalExportResult>>(outcome);
    if (!result.hasValue()) return completion(result.error());
    const types::Size2 size = result.value().size;
    if (size.width * size.height > largest.width * largest.height) largest = size;
    ++pageOptions.pageCount;
  }
  deliverDocument(*pageOptions.pdfDocument, completion, [&] {
    recordImageExport(services, largest, std::int32_t(pages.size()), mimeText);
  });
}

void QOR::exportToBuffer(Block block, const std::string& mimeType, std::function<void(QORResult<types::Data>)> callback,
                         const ExportOptions& options) {
  InternalExportOptions internal;
  static_cast<ExportOptions&>(internal) = options;
  internal.exportWithColorMask = false;
  documents::runSystemsPass(getServices());
  internalExport(*this, block, mimeType,
                 [callback = std::move(callback)](const Result<InternalExportResult>& result) {
                   if (!result.hasValue()) return callback(result.error());
                   callback(result.value().data);
                 },
                 internal);
}

namespace {

// +0, -0 and every value in (0, 1]; NaN and infinities fail.
bool isMaskComponent(float value) { return value >= 0.0f && value <= 1.0f; }

void writeMaskColor(core::ServiceRegistry& services, const types::Color& color) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  auto& masking = settings::getSettings(main).colorMaskingSettings;
  masking.maskColor = color;
  masking.secondPass = false;
  settings::notifySettingsChanged(main);
}

}  // namespace

void QOR::exportWithColorMaskToBuffer(Block block, const std::string& mimeType, float maskColorR, float maskColorG,
                                      float maskColorB,
                                      std::function<void(QORResult<types::Data>, QORResult<types::Data>)> callback,
                                      const ExportOptions& options) {
  InternalExportOptions internal;
  static_cast<ExportOptions&>(internal) = options;
  internal.exportWithColorMask = true;
  if (!isMaskComponent(maskColorR) || !isMaskComponent(maskColorG) || !isMaskComponent(maskColorB)) {
    return callback(Error(ErrorId::ENCODE_MASK_COLOR_OUT_OF_RANGE), Error(ErrorId::ENCODE_MASK_COLOR_OUT_OF_RANGE));
  }
  auto& services = getServices();
  const types::Color saved =
      settings::getSettings(services.get<entities::MainEntitiesService>().registry).colorMaskingSettings.maskColor;
  writeMaskColor(services, types::makeSRGBColor(maskColorR, maskColorG, maskColorB, 1.0f));
  documents::runSystemsPass(services);
  internalExport(
      *this, block, mimeType,
      [services = &services, saved, callback = std::move(callback)](const Result<InternalExportResult>& result) {
        // The caller's colour goes back first, on every path.
        writeMaskColor(*services, saved);
        if (!result.hasValue()) return callback(result.error(), result.error());
        if (!result.value().mask) {
          return callback(Error(ErrorId::ENCODE_COLOR_MASK_DATA_FAILED), Error(ErrorId::ENCODE_COLOR_MASK_DATA_FAILED));
        }
        callback(result.value().data, *result.value().mask);
      },
      internal);
}

}  // namespace qor
