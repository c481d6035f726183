/*
 * Runs an audio export in render mode 1 and puts the earlier mode back when the result comes. The
 * mode has to outlast this call, since the service may deliver in a later update pass, so
 * restoring it is wrapped around `done` and travels with it.
 */
#include "engine/export/audio_export.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/export/render_mode.h"
#include "engine/model/scene/scene_components.h"

namespace qor::exports {

namespace {

types::MimeType audioMimeType(std::string_view text) {
  if (text == "audio/mp4" || text == "audio/x-m4a") return types::MimeType::AudioMp4;
  if (text == "audio/wav") return types::MimeType::AudioWav;
  return types::MimeType::Unknown;
}

}  // namespace

void exportAudio(core::ServiceRegistry& services, ecs::Entity block, std::string_view mimeText,
                 encode::AudioEncodeOptions options, encode::AudioProgress progress, encode::AudioDone done) {
  const std::uint32_t previousMode = renderMode(services);
  setRenderMode(services, 1);
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (entities.registry.allOf<scene::SceneTag>(block)) {
    const auto pages = designblocks::DesignBlockUtils::getPagesOfScene(block, entities);
    if (pages.empty()) {
      // The restoring wrapper does not exist yet, so this early return puts the mode back itself.
      setRenderMode(services, previousMode);
      return done(Error(ErrorId::SCENE_NO_PAGES_FOR_AUDIO_EXPORT));
    }
    block = pages.front();
  }
  options.mimeType = audioMimeType(mimeText);
  // The mode goes back before `done` runs, so an export started from that callback saves the mode
  // from before this one.
  auto restoring = [&services, previousMode, done = std::move(done)](Result<types::Data> result) {
    setRenderMode(services, previousMode);
    done(std::move(result));
  };
  services.get<encode::AudioEncodeService>().encodeAudio(services, block, options, std::move(progress),
                                                         std::move(restoring));
}

}  // namespace qor::exports
