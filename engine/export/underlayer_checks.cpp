/*
 * Decides from the options and the pages' bounds alone whether an underlayer export must be
 * refused, without tracing anything. Both checks pass at once when no underlayer is asked for. The
 * cost check turns each page's box from design units into render pixels and stops at the first
 * page over the limit.
 */
#include "engine/export/underlayer_checks.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/export/export_options.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/types/design_unit_factor.h"

namespace qor::exports {

namespace {

// Only names the setting in the error; the limit itself is read from the settings struct, so the
// two must stay in step.
constexpr const char* kLimitSetting = "pdfExport/maxUnderlayerPixels";

// Scene pixels per design unit of the page's scene.
double pixelsPerUnit(const entities::SceneEntitiesService& entities, ecs::Entity page) {
  // A page whose scene has no SceneProps counts one pixel per design unit.
  const ecs::Entity scene = designblocks::DesignBlockUtils::getSceneOfBlock(entities, page);
  const auto* props = entities.registry.tryGet<designblocks::SceneProps>(scene);
  if (props == nullptr) return 1.0;
  return double(types::designUnitFactor(props->designUnit, types::DesignUnit::Pixel, props->dpi));
}

// A count of pixels as an error reports it: at most the largest integer.
std::int64_t reported(double pixels) {
  constexpr double kLargest = double(std::numeric_limits<std::int64_t>::max());
  // Rounded up, so that 100.2 pixels against a limit of 100 are reported as 101 and not as the
  // limit itself. The negated comparison also sends NaN to the largest integer, as converting it
  // would be undefined.
  return !(pixels < kLargest) ? std::numeric_limits<std::int64_t>::max() : std::int64_t(std::ceil(pixels));
}

}  // namespace

std::optional<Error> underlayerNameError(const ExportOptions& options) {
  if (!options.exportPdfWithUnderlayer || !options.underlayerSpotColorName.empty()) return std::nullopt;
  return Error(ErrorId::ENCODE_UNDERLAYER_SPOT_COLOR_NAME_EMPTY);
}

std::optional<Error> underlayerCostError(core::ServiceRegistry& services, const std::vector<ecs::Entity>& pages,
                                         const ExportOptions& options) {
  if (!options.exportPdfWithUnderlayer) return std::nullopt;
  const int limit = settings::getSettings(services.get<entities::MainEntitiesService>().registry)
                        .pdfExport.maxUnderlayerPixels;
  // A limit of zero or below switches the check off.
  if (limit <= 0) return std::nullopt;
  const double ratio = options.underlayerRenderRatio > 0.0f ? double(options.underlayerRenderRatio) : 1.0;
  const auto& entities = services.get<entities::SceneEntitiesService>();
  for (const ecs::Entity page : pages) {
    const auto box = designblocks::DesignBlockUtils::getGlobalBoundingBox(page, entities, false, true);
    const double width = std::abs(double(box.max.x) - double(box.min.x));
    const double height = std::abs(double(box.max.y) - double(box.min.y));
    // A page without finite bounds has no area to compare and is passed over; the pages after it
    // are still checked.
    if (!std::isfinite(width) || !std::isfinite(height)) continue;
    const double scale = pixelsPerUnit(entities, page) * ratio;
    // The scale counts once for each side, so the cost grows with the square of the ratio: at one
    // pixel per unit, a page of 1000 x 500 at ratio 2 takes 2000 x 1000 = 2,000,000 render pixels.
    const double pixels = width * scale * height * scale;
    if (!(pixels > double(limit))) continue;
    return settings::checkSettingLimit(
        limit, kLimitSetting,
        fmt::format("Render pixels of the underlayer (a page of {:g} x {:g} scene pixels at underlayerRenderRatio {:g})",
                    width * scale / ratio, height * scale / ratio, ratio),
        reported(pixels));
  }
  return std::nullopt;
}

}  // namespace qor::exports
