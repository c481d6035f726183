// The content fill mode of a block (Crop keeps the crop as edited, Cover and
// Contain let the engine compute it after layout) and the two alignments of
// the content in Cover and Contain. The components are added by the block
// types that have them; nothing here adds one.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/operations/block_crop.h"
#include "engine/types/enums.h"

namespace qor {

namespace {

// The block check, the scope "layer/crop", then the alignment component.
template <typename T>
QORResult<void> writeAlignment(QOR& api, Block block, T value) {
  auto& entities = servicesOf(api).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(api, block, "layer/crop")) return std::move(*error);
  if (!entities.registry.allOf<T>(toEntity(block))) return Error(ErrorId::BLOCK_CONTENT_FILL_ALIGNMENT_UNSUPPORTED);
  entities.registry.patch<T>(toEntity(block), [value](T& stored) { stored = value; });
  return {};
}

}  // namespace

QORResult<bool> QORCropApi::supportsContentFillMode(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<types::ContentFillMode>(toEntity(block));
}

QORResult<types::ContentFillMode> QORCropApi::getContentFillMode(Block block) {
  return getComponent<types::ContentFillMode>(servicesOf(facade()).get<entities::SceneEntitiesService>(), block);
}

QORResult<types::HorizontalContentFillAlignment> QORCropApi::getContentFillHorizontalAlignment(Block block) {
  return getComponent<types::HorizontalContentFillAlignment>(servicesOf(facade()).get<entities::SceneEntitiesService>(),
                                                             block);
}

QORResult<types::VerticalContentFillAlignment> QORCropApi::getContentFillVerticalAlignment(Block block) {
  return getComponent<types::VerticalContentFillAlignment>(servicesOf(facade()).get<entities::SceneEntitiesService>(),
                                                           block);
}

QORResult<void> QORCropApi::setContentFillMode(Block block, types::ContentFillMode mode) {
  auto& services = servicesOf(facade());
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(facade(), block, "layer/crop")) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  const auto* current = entities.registry.tryGet<types::ContentFillMode>(e);
  if (current == nullptr) return Error(ErrorId::BLOCK_CONTENT_FILL_MODE_UNSUPPORTED);
  if (mode != types::ContentFillMode::Crop || *current == types::ContentFillMode::Crop) {
    entities.registry.patch<types::ContentFillMode>(e, [mode](types::ContentFillMode& stored) { stored = mode; });
    return {};
  }
  // Leaving Cover or Contain: the computed placement becomes the crop,
  // mirroring and rotation kept.
  if (auto fitted = operations::fitContentFill(services, e, types::ContentFillMode::Crop, true, true); !fitted) {
    return std::move(fitted).error();
  }
  return {};
}

QORResult<void> QORCropApi::setContentFillHorizontalAlignment(Block block,
                                                              types::HorizontalContentFillAlignment alignment) {
  return writeAlignment(facade(), block, alignment);
}

QORResult<void> QORCropApi::setContentFillVerticalAlignment(Block block,
                                                            types::VerticalContentFillAlignment alignment) {
  return writeAlignment(facade(), block, alignment);
}

}  // namespace qor
