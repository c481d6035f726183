#include "engine/designblocks/base/timing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/media/video_load_service.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks {

namespace {

template <typename T>
double valueOr0(const ecs::Registry& registry, ecs::Entity e) {
  const auto* component = std::as_const(registry).tryGet<T>(e);
  return component ? component->value : 0.0;
}

}  // namespace

namespace DesignBlockUtils {

double computePageDuration(const entities::SceneEntitiesService& entities, ecs::Entity page) {
  const ecs::Registry& registry = entities.registry;
  if (!registry.valid(page) || !registry.allOf<Page>(page)) return 0.0;
  ecs::Entity source = ecs::nullEntity;
  if (registry.allOf<PageDurationSourceTag>(page)) {
    source = page;
  } else if (const auto* tagged = registry.findStorage<PageDurationSourceTag>()) {
    for (ecs::Entity e : *tagged) {
      const auto* ref = std::as_const(registry).tryGet<PageRef>(e);
      if (registry.valid(e) && ref && ref->value == page) {
        source = e;
        break;
      }
    }
  }
  if (source != ecs::nullEntity) {
    const double end = valueOr0<Duration>(registry, source) + valueOr0<TimeOffset>(registry, source);
    return std::isinf(end) ? 0.0 : end;
  }
  double result = 0.0;
  const auto* children = std::as_const(registry).tryGet<scene::Children>(page);
  if (!children) return result;
  for (ecs::Entity child : children->value) {
    if (!registry.valid(child) || registry.allOf<GeneratedDesignBlockTag>(child)) continue;
    if (!registry.anyOf<Duration, TimeOffset>(child)) continue;
    const double d = valueOr0<Duration>(registry, child);
    if (std::isinf(d)) continue;
    result = std::max(result, d + valueOr0<TimeOffset>(registry, child));
  }
  return result;
}

double collectTimedMediaBlocks(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Registry& registry = entities.registry;
  if (!registry.valid(block)) return 0.0;
  if (registry.allOf<Page>(block)) return computePageDuration(entities, block);
  if (registry.allOf<scene::SceneTag>(block)) {
    double total = 0.0;
    for (ecs::Entity page : getPagesOfScene(block, entities)) total += computePageDuration(entities, page);
    return total;
  }
  if (const auto* duration = std::as_const(registry).tryGet<Duration>(block)) return duration->value;
  if (const auto* source = std::as_const(registry).tryGet<VideoFillSource>(block)) {
    const auto video = compute::getVideoContainer(services, source->currentURI, resource::ResourceLifetime::Referenced);
    return video.value ? video.value->getDuration() : 0.0;
  }
  return 0.0;
}

SourceTime mapToSourceTime(const entities::SceneEntitiesService& entities, ecs::Entity block, double time,
                           double sourceDuration) {
  const ecs::Registry& registry = entities.registry;
  if (!registry.valid(block)) return {};
  if (!std::isfinite(time)) time = 0.0;
  if (!std::isfinite(sourceDuration) || sourceDuration < 0.0) sourceDuration = 0.0;

  double t = time;
  const auto* control = std::as_const(registry).tryGet<PlaybackControl>(block);
  if (control && std::isfinite(control->speed) && control->speed > 0.0f) t *= control->speed;

  double start = 0.0;
  double length = sourceDuration;
  if (const auto* trim = std::as_const(registry).tryGet<Trim>(block);
      trim && std::isfinite(trim->offset) && std::isfinite(trim->length)) {
    start = trim->offset * sourceDuration;
    // A negative trim length plays nothing rather than running backwards.
    length = std::max(trim->length, 0.0) * sourceDuration;
  }
  double position = t + start;
  const bool looping = !control || control->looping;
  // A loop needs a positive length to wrap around.
  if (looping && length > 0.0 && position > start + length) {
    const float wrapped = std::fmod(static_cast<float>(position - start), static_cast<float>(length));
    position = static_cast<double>(wrapped) + start;
  }
  const double end = std::min(start + length, sourceDuration);
  SourceTime result;
  result.ended = !looping && position >= end;
  result.sourceTime = position < 0.0 ? 0.0 : std::max(std::min(position, end), 0.0);
  if (!std::isfinite(result.sourceTime)) result.sourceTime = 0.0;
  return result;
}

bool isAnimationActive(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  const auto* animations = std::as_const(registry).tryGet<animation::BlockAnimations>(block);
  const auto* local = std::as_const(registry).tryGet<LocalPlaybackTime>(block);
  if (!animations || !local) return false;
  const double t = local->value;
  if (registry.valid(animations->loop)) return true;
  if (registry.valid(animations->in)) {
    const auto* d = std::as_const(registry).tryGet<Duration>(animations->in);
    if (d && d->value > t) return true;
  }
  if (registry.valid(animations->out)) {
    const auto* blockDuration = std::as_const(registry).tryGet<Duration>(block);
    const auto* outDuration = std::as_const(registry).tryGet<Duration>(animations->out);
    if (blockDuration && outDuration && t >= blockDuration->value - outDuration->value) return true;
  }
  return false;
}

bool isAnySelectedBlockAnimating(const entities::SceneEntitiesService& entities) {
  const auto* selected = entities.registry.findStorage<selection::SelectedTag>();
  if (!selected) return false;
  for (ecs::Entity e : *selected) {
    if (isAnimationActive(entities, e)) return true;
  }
  return false;
}

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
