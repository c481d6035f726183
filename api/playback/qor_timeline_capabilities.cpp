// Which timing properties a block carries: duration, time offset, trim,
// playback time and playback control. The answers only look at the block's
// components, so they hold before the timeline is played.
#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"

namespace qor {

namespace {

// Shared body of the four checks that take the entities. Validity is tested first, so the registry
// is only asked about a block that passed it; a valid block without the component gives false, not
// an error.
template <typename Component>
QORResult<bool> carries(const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<Component>(toEntity(block));
}

}  // namespace

QORResult<bool> QORTimelineApi::supportsDuration(const entities::SceneEntitiesService& entities, Block block) {
  return carries<designblocks::Duration>(entities, block);
}

QORResult<bool> QORTimelineApi::supportsTimeOffset(const entities::SceneEntitiesService& entities, Block block) {
  return carries<designblocks::TimeOffset>(entities, block);
}

QORResult<bool> QORTimelineApi::supportsTrim(const entities::SceneEntitiesService& entities, Block block) {
  return carries<designblocks::Trim>(entities, block);
}

QORResult<bool> QORTimelineApi::supportsPlaybackTime(const entities::SceneEntitiesService& entities, Block block) {
  return carries<designblocks::PlaybackTime>(entities, block);
}

// The overloads that take only a block fetch the scene's entities from the facade and hand over to
// the ones above, so both forms answer alike.
QORResult<bool> QORTimelineApi::supportsDuration(Block block) { return supportsDuration(sceneOf(facade()), block); }

QORResult<bool> QORTimelineApi::supportsTimeOffset(Block block) { return supportsTimeOffset(sceneOf(facade()), block); }

QORResult<bool> QORTimelineApi::supportsTrim(Block block) { return supportsTrim(sceneOf(facade()), block); }

QORResult<bool> QORTimelineApi::supportsPlaybackTime(Block block) {
  return supportsPlaybackTime(sceneOf(facade()), block);
}

// Unlike the checks above, this one has no overload that takes the entities and does not go
// through carries.
QORResult<bool> QORTimelineApi::supportsPlaybackControl(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  // Whatever isInvalid reports is replaced here by a plain BLOCK_NOT_VALID, whereas carries passes
  // the reported error on. Code that compares errors between the checks has to allow for that.
  if (isInvalid(entities, block)) return makeError(ErrorId::BLOCK_NOT_VALID);
  return entities.registry.allOf<designblocks::PlaybackControl>(toEntity(block));
}

}  // namespace qor
