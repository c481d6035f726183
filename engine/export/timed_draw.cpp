/*
 * Puts the playback time on the page, runs a playback frame in export mode and then makes one
 * export pass, in that order, so that the pass draws from state already moved to the time.
 */
#include "engine/export/timed_draw.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/playback/playback_frame.h"
#include "engine/entities/entities_service.h"
#include "engine/export/export_job.h"
#include "engine/model/designblocks/playback_components.h"

namespace qor::exports {

PassOutcome drawAtTime(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity block, ecs::Entity scene,
                       double time, const ExportJob& job) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  entities.registry.emplaceOrReplace<designblocks::PlaybackTime>(page, designblocks::PlaybackTime{time});
  designblocks::PlaybackFrameOptions frame;
  frame.exporting = true;
  // Keeps the playback frame from writing a clamped time over the one just set.
  frame.writeBackClampedTime = false;
  designblocks::updatePlaybackFrame(entities, frame);
  // The pass prepares the scene at the time: its offscreen pass runs every
  // system once.
  return exportPass(services, block, scene, types::MimeType::OctetStream, job);
}

}  // namespace qor::exports
