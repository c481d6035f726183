#include "engine/runtime/idle_pass.h"

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/editor/modes/auto_transform_mode_system.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_generator_service.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/compute/audio_sample_request.h"
#include "engine/model/compute/video_fill_image_request.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/resources/resource_registry.h"
#include "engine/runtime/schedule.h"
#include "engine/tracking/tracking_service.h"

namespace qor::runtime {

namespace {

using schedule::registryHas;

// Commands and data that arrive from elsewhere: batches queued for this
// update (of entities made earlier), resource loads, blocks waiting for
// their content, thumbnails, archive saves and loads and the other work of
// services with hooks, where the pass runs them.
bool arrivingWorkPending(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, GatedPasses passes) {
  const auto* queue = services.getService<commands::CommandQueue>();
  if (queue != nullptr && (!queue->batches.empty() || !queue->nextUpdateBatches.empty())) return true;
  if (registryHas<designblocks::PendingState>(scene) || registryHas<designblocks::ExternalPendingState>(scene)) {
    return true;
  }
  const auto* resources = services.getService<resource::ResourceRegistry>();
  if (resources != nullptr && resources->hasPendingLoads()) return true;
  const auto* thumbnails = services.getService<media::ThumbnailGeneratorService>();
  if (thumbnails != nullptr && thumbnails->hasPendingRequests()) return true;
  return passes == GatedPasses::update && services.hooksHaveWork();
}

// Work that the clock or a decoder moves on: playback, video fills and
// audio blocks (where the pass follows their decoders), frame and sample
// requests, camera animations, asset look-up deadlines, the playback
// mode's grace period and the usage tracker.
bool timedWorkPending(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, GatedPasses passes) {
  if (registryHas<designblocks::IsPlayingTag>(scene)) return true;
  if (passes == GatedPasses::update &&
      (registryHas<designblocks::VideoFill>(scene) || registryHas<designblocks::Audio>(scene))) {
    return true;
  }
  if (registryHas<compute::VideoFillImageRequest>(scene) || registryHas<compute::AudioSampleRequest>(scene)) {
    return true;
  }
  if (registryHas<editor::CameraAnimationRequest>(scene) || registryHas<editor::CameraPageAnimationRequest>(scene)) {
    return true;
  }
  if (registryHas<assets::LegacyAssetLookupTimeout>(scene)) return true;
  if (editor::AutoTransformModeSystem::awaitsGracePeriod(scene.registry)) return true;
  return schedule::serviceIsBusy(services.getService<tracking::TrackingService>());
}

}  // namespace

bool outsideWorkPending(core::ServiceRegistry& services, GatedPasses passes) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  return arrivingWorkPending(services, scene, passes) || timedWorkPending(services, scene, passes);
}

bool IdlePassGate::maySkip(core::ServiceRegistry& services, const ChangeCounts& now) const {
  return quiet_ && now == atEnd_ && !outsideWorkPending(services, passes_);
}

}  // namespace qor::runtime
