// Image fill file URI and the crop refresh after a fill's sources change.
#include "api/fills_effects/qor_fill_sources.h"

#include <utility>

#include "api/base/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/operations/block_crop.h"
#include "engine/settings/settings_access.h"
#include "engine/types/enums.h"

namespace qor {

// Reads and writes the file URI of an image fill, and refits the blocks that show a fill. The two
// parts are separate: storing a URI does not refit anything here, so a caller that needs new crops
// calls one of the refit functions itself. The getter returns a copy of the text, or an error for
// an invalid block or one without ImageFill.
QORResult<std::string> getFillImageFileURI(QOR& qor, Block block) {
  const auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* fill = entities.registry.tryGet<designblocks::ImageFill>(toEntity(block));
  if (fill == nullptr) return Error(ErrorId::BLOCK_IMAGE_FILL_UNSUPPORTED);
  return fill->imageFileURI;
}

QORResult<void> setFillImageFileURI(QOR& qor, Block block, const std::string& uri) {
  auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (!entities.registry.allOf<designblocks::ImageFill>(toEntity(block))) {
    return Error(ErrorId::BLOCK_IMAGE_FILL_UNSUPPORTED);
  }
  // Settings live in the registry of the main entities, not in the scene registry that holds the
  // fill.
  const auto& settings = settings::getSettings(servicesOf(qor).get<entities::MainEntitiesService>().registry);
  // The length is tested before the patch, so a refused URI leaves the old one in place.
  if (auto error = settings::checkUriLength(settings, uri)) return std::move(*error);
  entities.registry.patch<designblocks::ImageFill>(toEntity(block),
                                                   [&uri](designblocks::ImageFill& fill) { fill.imageFileURI = uri; });
  return {};
}

namespace {

// Fits every croppable design block that shows `fill` in the mode that
// `modeOf` gives for it.
template <typename ModeOf>
void fitConnectedBlocks(core::ServiceRegistry& services, Block fill, ModeOf modeOf) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto* connections = entities.registry.tryGet<designblocks::RenderBlockConnections>(toEntity(fill));
  // Without a connections component there is no block to fit, which is not an error.
  if (connections == nullptr) return;
  // A copy: the update may change the connections.
  const auto blocks = connections->connections;
  for (const ecs::Entity block : blocks) {
    // The list is a copy, so an entity in it may have been destroyed by an earlier fit; validity
    // is tested before isCroppable looks at the block. A failed fit is ignored and the loop goes
    // on with the next block.
    if (!entities.registry.valid(block) || !designblocks::DesignBlockUtils::isCroppable(entities, block)) continue;
    // Each fit reads the frame in its own pass; nothing derived is read after it.
    (void)operations::fitContentFill(services, block, modeOf(entities.registry, block), false, false);
  }
}

}  // namespace

void applyContentFillModeToConnectedBlocks(core::ServiceRegistry& services, Block fill, types::ContentFillMode mode) {
  // The same mode applies to each block, so the lambda ignores its arguments.
  fitConnectedBlocks(services, fill, [mode](const ecs::Registry&, ecs::Entity) { return mode; });
}

void refitConnectedBlocks(core::ServiceRegistry& services, Block fill) {
  // The mode is looked up when the block's turn comes, so it reflects changes made by earlier
  // fits.
  fitConnectedBlocks(services, fill, [](const ecs::Registry& registry, ecs::Entity block) {
    const auto* mode = registry.tryGet<types::ContentFillMode>(block);
    return mode != nullptr ? *mode : types::ContentFillMode::Crop;
  });
}

}  // namespace qor
