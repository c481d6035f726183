/*
 * Reads and writes the media of a video fill, which is spread over two records: VideoFill holds
 * what the host set, VideoFillSource the URIs currently in use. Each write runs checkWrite first,
 * then its own tests on the value, and only then patches, so a refused write leaves both records
 * unchanged. Reads go through videoFillOf and return copies from VideoFill alone.
 */
#include "api/fills_effects/qor_video_fill.h"

#include <utility>

#include "api/base/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {

using designblocks::VideoFill;
using designblocks::VideoFillSource;


std::optional<Error> checkWrite(const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return error;
  // Both records are required because the writes may patch both, and patching a record the entity
  // lacks is not allowed. An invalid block has already been answered with its own error.
  if (!entities.registry.allOf<VideoFill, VideoFillSource>(toEntity(block))) {
    return Error(ErrorId::BLOCK_TARGET_NOT_A_VIDEO_FILL);
  }
  return std::nullopt;
}

// Reads make no validity test of their own: a block id that names nothing
// simply has no VideoFill.
const VideoFill* videoFillOf(const entities::SceneEntitiesService& entities, Block block) {
  // The registry may only be asked for a record of a live entity, so a dead id becomes null here
  // and the reads report it as not being a video fill.
  if (!entities.registry.valid(toEntity(block))) return nullptr;
  return entities.registry.tryGet<VideoFill>(toEntity(block));
}

// Expects an entity that has VideoFillSource, which checkWrite establishes. Both URIs change in a
// single patch, so they are not seen pointing at different media.
void pointSourceAt(ecs::Registry& registry, ecs::Entity e, const std::string& uri) {
  registry.patch<VideoFillSource>(e, [&uri](VideoFillSource& source) {
    source.currentURI = uri;
    source.thumbnailURI = uri;
  });
}

}  // namespace

QORResult<std::string> getVideoFillFileURI(QOR& qor, Block block) {
  const auto* fill = videoFillOf(sceneOf(qor), block);
  if (fill == nullptr) return Error(ErrorId::BLOCK_TARGET_NOT_A_VIDEO_FILL);
  return fill->fileURI;
}

QORResult<void> setVideoFillFileURI(QOR& qor, Block block, const std::string& uri) {
  auto& entities = sceneOf(qor);
  if (auto error = checkWrite(entities, block)) return std::move(*error);
  const auto& settings = settings::getSettings(servicesOf(qor).get<entities::MainEntitiesService>().registry);
  if (auto error = settings::checkUriLength(settings, uri)) return std::move(*error);
  auto& registry = entities.registry;
  const ecs::Entity e = toEntity(block);
  // The file URI is stored even while a source set is present; in that case only this field
  // changes and the current and thumbnail URIs stay on the set's source.
  registry.patch<VideoFill>(e, [&uri](VideoFill& fill) { fill.fileURI = uri; });
  // A source set keeps deciding what is played.
  if (registry.get<VideoFill>(e).sourceSet.empty()) pointSourceAt(registry, e, uri);
  return {};
}

QORResult<types::SourceSet> getVideoFillSourceSet(QOR& qor, Block block) {
  const auto* fill = videoFillOf(sceneOf(qor), block);
  if (fill == nullptr) return Error(ErrorId::BLOCK_TARGET_NOT_A_VIDEO_FILL);
  return fill->sourceSet;
}

QORResult<void> setVideoFillSourceSet(QOR& qor, Block block, types::SourceSet sourceSet) {
  auto& entities = sceneOf(qor);
  if (auto error = checkWrite(entities, block)) return std::move(*error);
  // This test also protects the later use of begin(), which needs at least one source.
  if (sourceSet.empty()) return Error(ErrorId::BLOCK_SOURCE_SET_EMPTY);
  if (auto refused = checkListLength(qor, "fill/video/sourceSet", sourceSet.size())) return std::move(*refused);
  auto& registry = entities.registry;
  const ecs::Entity e = toEntity(block);
  // Must come before the next patch, which moves the set out of the parameter and would leave no
  // first source to read.
  pointSourceAt(registry, e, sourceSet.begin()->uri);
  registry.patch<VideoFill>(e, [&sourceSet](VideoFill& fill) { fill.sourceSet = std::move(sourceSet); });
  return {};
}

}  // namespace qor
