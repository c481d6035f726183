/*
 * Checks that a block can be exported as video and hands it to VideoEncodeService; refusals go to
 * the same callback as the result.
 */
#include "engine/export/video_export.h"

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/scene/block_checks.h"

namespace qor::exports {

void exportVideo(core::ServiceRegistry& services, ecs::Entity block, std::string_view mimeText,
                 encode::VideoEncodeOptions options, encode::VideoProgress progress, encode::VideoDone done) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  // Comes first, since the tag lookup below needs a block that exists.
  if (auto error = scene::unknownBlockError(entities, block)) return done(std::move(*error));
  if (!entities.registry.allOf<designblocks::PageTag>(block)) return done(Error(ErrorId::ENCODE_BLOCK_MUST_BE_PAGE));
  if (auto error = scene::notAttachedToSceneError(entities, block)) return done(std::move(*error));
  // Replaces whatever type the options carried. The match is exact: "VIDEO/MP4" becomes Unknown,
  // which encode refuses.
  options.mimeType = mimeText == "video/mp4" ? types::MimeType::VideoMp4 : types::MimeType::Unknown;
  services.get<encode::VideoEncodeService>().encode(services, block, options, std::move(progress), std::move(done));
}

}  // namespace qor::exports
