// The checks of an audio export and its targets: a page is exported as it
// is; a track, group or other block through its page narrowed to the page
// child that holds it, over the target's time window.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/descendant_walk.h"
#include "engine/entities/entities_service.h"
#include "engine/export/audio_direct_extraction.h"
#include "engine/export/audio_encode_service.h"
#include "engine/export/export_readiness.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::encode {

namespace {

// The errors whose wording depends on the kind of target, picked once so that track, group and
// block can share the checks that use them.
struct TargetErrors {
  ErrorId notPartOfPage;
  ErrorId notInHierarchy;
};

// Climbs the parents until it meets a page or a block with a page reference. A missing parent or a
// stale entity on the way ends the climb with the null entity.
ecs::Entity pageOf(const ecs::Registry& registry, ecs::Entity block) {
  for (ecs::Entity e = block; registry.valid(e);) {
    if (registry.allOf<designblocks::Page>(e)) return e;
    // The reference is handed back unchecked and may name a page that is gone, so the caller has
    // to test the result.
    if (const auto* ref = registry.tryGet<designblocks::PageRef>(e)) return ref->value;
    const auto* parent = registry.tryGet<scene::Parent>(e);
    if (parent == nullptr) break;
    e = parent->value;
  }
  return ecs::nullEntity;
}

// Whether the target is the branch, a block below it or the fill of one.
bool holds(const ecs::Registry& registry, ecs::Entity branch, ecs::Entity target) {
  // The fill is compared as well because a target can be a fill entity, which is found through the
  // block that refers to it.
  auto isTarget = [&](ecs::Entity e) {
    if (e == target) return true;
    const auto* fill = registry.tryGet<designblocks::Fill>(e);
    return fill != nullptr && fill->value == target;
  };
  if (!registry.valid(branch)) return false;
  if (isTarget(branch)) return true;
  bool found = false;
  // `found` carries the answer out of the walk; after a hit, further calls return at once and
  // cannot overwrite it.
  designblocks::walkDescendants(registry, branch, [&](ecs::Entity child) {
    if (found || !registry.valid(child)) return false;
    found = isTarget(child);
    return !found;
  });
  return found;
}

double offsetOf(const ecs::Registry& registry, ecs::Entity e) {
  const auto* offset = registry.tryGet<designblocks::TimeOffset>(e);
  return offset != nullptr ? offset->value : 0.0;
}

// This is the duration of the whole container, not of its audio alone. An empty URI or a missing
// container gives 0.
double mediaDuration(core::ServiceRegistry& services, const std::string& uri) {
  if (uri.empty()) return 0.0;
  const auto loaded = compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced);
  return loaded.value ? loaded.value->getDuration() : 0.0;
}

// How long a block is visible: its duration cut at the end of its parent,
// as the playback frame cuts it, so an endless block (an audio block's
// default duration) lasts to the end of its parent.
double visibleLength(const ecs::Registry& registry, ecs::Entity e) {
  auto ownLength = [&](ecs::Entity block) {
    const auto* duration = registry.tryGet<designblocks::Duration>(block);
    return duration != nullptr ? duration->value : std::numeric_limits<double>::infinity();
  };
  // The block and its ancestors, the block first; each is cut at the end of
  // the one above it.
  std::vector<ecs::Entity> chain{e};
  // The number of living entities bounds the climb, so parents that form a loop cannot keep it
  // running forever.
  for (std::size_t steps = registry.alive(); steps > 0; --steps) {
    const auto* parent = registry.tryGet<scene::Parent>(chain.back());
    if (parent == nullptr || !registry.valid(parent->value)) break;
    chain.push_back(parent->value);
  }
  // Works from the topmost ancestor down. With a page of 10 seconds, a group of 5 seconds at
  // offset 2 and an endless clip at offset 1 in it, the length goes from 10 to min(5, 8) = 5 and
  // then to 4.
  double length = ownLength(chain.back());
  for (std::size_t i = chain.size() - 1; i > 0; --i) {
    const ecs::Entity block = chain[i - 1];
    // A negative offset counts as 0, so it cannot lengthen what is left of the parent. A block
    // that starts after its parent's end gives a negative length, which windowOf raises to 0.
    length = std::min(ownLength(block), length - std::max(offsetOf(registry, block), 0.0));
  }
  return length;
}

// The target's window: its start on the page and its length (0: the page's).
std::pair<double, double> windowOf(core::ServiceRegistry& services, const ecs::Registry& registry, ecs::Entity target) {
  double start = offsetOf(registry, target);
  const bool container = registry.anyOf<designblocks::Track, designblocks::Group>(target);
  if (container) {
    // A track or group begins with its earliest child, not at its own offset: with offset 1 and
    // children at 3 and 2, the start is 3.
    double earliest = std::numeric_limits<double>::infinity();
    if (const auto* children = registry.tryGet<scene::Children>(target)) {
      for (const ecs::Entity child : children->value) {
        if (registry.valid(child)) earliest = std::min(earliest, start + offsetOf(registry, child));
      }
    }
    // Without a valid child the minimum is still infinite, and the container's own offset remains
    // the start.
    if (std::isfinite(earliest)) start = earliest;
  }
  if (const auto* duration = registry.tryGet<designblocks::Duration>(target)) {
    // A finite duration is used as it is; only an endless one has to be measured against the
    // ancestors.
    if (!std::isinf(duration->value)) return {start, duration->value};
    const double length = visibleLength(registry, target);
    // When the ancestors are endless too, no finite length comes out and 0 is returned in its
    // place.
    return {start, std::isfinite(length) ? std::max(length, 0.0) : 0.0};
  }
  // Only targets without a duration component get here, so their length has to come from the
  // medium they play.
  if (const auto* source = registry.tryGet<designblocks::VideoFillSource>(target)) {
    return {start, mediaDuration(services, source->currentURI)};
  }
  if (const auto* audio = registry.tryGet<designblocks::Audio>(target)) {
    return {start, mediaDuration(services, audio->fileURI)};
  }
  return {start, 0.0};
}

}  // namespace

// Options are checked first, then the direct copy is tried, and only then the page export, because
// the direct copy must stay possible while a page export runs.
void AudioEncodeService::encodeAudio(core::ServiceRegistry& services, ecs::Entity block,
                                     const AudioEncodeOptions& options, AudioProgress progress, AudioDone done) {
  if (options.mimeType != types::MimeType::AudioMp4 && options.mimeType != types::MimeType::AudioWav) {
    return done(Error(ErrorId::ENCODE_AUDIO_MIME_TYPE_INVALID));
  }
  if (options.sampleRate != 48000) {
    return done(Error(ErrorId::ENCODE_AUDIO_SAMPLE_RATE_INVALID, {{"expected", std::int64_t(48000)}}));
  }
  if (options.numberOfChannels != 2) {
    return done(Error(ErrorId::ENCODE_AUDIO_CHANNEL_COUNT_INVALID, {{"expected", std::int64_t(2)}}));
  }
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(block)) return done(Error(ErrorId::ENCODE_ENTITY_INVALID));
  // A direct copy changes nothing in the scene, so it may run beside a
  // page export.
  if (!registry.anyOf<designblocks::Page, designblocks::Track, designblocks::Group>(block) &&
      canExtractAudioDirectly(services, block, options)) {
    // The direct copy does not pass through startPageExport, so failed blocks have to be looked
    // for here.
    if (auto failure = exports::hierarchyFailure(services, block)) return done(std::move(*failure));
    return extractAudioDirectly(services, block, options, std::move(progress), std::move(done));
  }
  // One page export at a time: a second one would overwrite the first.
  if (isExporting()) return done(Error(ErrorId::ENCODE_VIDEO_CONCURRENT_ENCODING));
  if (registry.allOf<designblocks::Page>(block)) {
    return encodeAudioFromPage(services, block, options, std::move(progress), std::move(done));
  }
  encodeAudioFromBranch(services, block, options, std::move(progress), std::move(done));
}

// Narrows the page to one child and exports it over the target's window. The checks in this method
// come before its first change to the scene, so their early returns have nothing to put back.
void AudioEncodeService::encodeAudioFromBranch(core::ServiceRegistry& services, ecs::Entity target,
                                               const AudioEncodeOptions& options, AudioProgress progress,
                                               AudioDone done) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const bool track = registry.allOf<designblocks::Track>(target);
  const bool group = !track && registry.allOf<designblocks::Group>(target);
  const TargetErrors errors = track   ? TargetErrors{ErrorId::ENCODE_TRACK_NOT_PART_OF_PAGE,
                                                     ErrorId::ENCODE_TRACK_NOT_IN_PAGE_HIERARCHY}
                              : group ? TargetErrors{ErrorId::ENCODE_GROUP_NOT_PART_OF_PAGE,
                                                     ErrorId::ENCODE_GROUP_NOT_IN_PAGE_HIERARCHY}
                                      : TargetErrors{ErrorId::ENCODE_ENTITY_NOT_PART_OF_PAGE,
                                                     ErrorId::ENCODE_TARGET_NOT_IN_PAGE_HIERARCHY};
  if (track || group) {
    const auto* children = registry.tryGet<scene::Children>(target);
    if (children == nullptr || children->value.empty()) {
      return done(Error(track ? ErrorId::ENCODE_TRACK_NO_CHILDREN : ErrorId::ENCODE_GROUP_NO_CHILDREN));
    }
  }
  const ecs::Entity page = pageOf(registry, target);
  if (!registry.valid(page)) return done(Error(errors.notPartOfPage));
  const auto* pageChildren = registry.tryGet<scene::Children>(page);
  if (pageChildren == nullptr) return done(Error(ErrorId::ENCODE_PAGE_NO_CHILDREN));
  // This has to be a copy: the patch below replaces the list that `pageChildren` points to, and
  // this one is needed to restore it.
  const std::vector<ecs::Entity> saved = pageChildren->value;
  // A track must be a direct child of the page. Other targets may lie at any depth below a child,
  // or be the fill of a block there.
  auto kept = std::find_if(saved.begin(), saved.end(), [&](ecs::Entity child) {
    return track ? child == target && registry.valid(child) : holds(registry, child, target);
  });
  if (kept == saved.end()) return done(Error(errors.notInHierarchy));
  registry.getOrEmplace<designblocks::InExportHierarchyTag>(target);
  if (track || group) {
    for (const ecs::Entity child : registry.get<scene::Children>(target).value) {
      if (registry.valid(child)) registry.getOrEmplace<designblocks::InExportHierarchyTag>(child);
    }
  }
  // Stored before the page is narrowed, so the state holds the full list of children in their
  // order.
  restorationState_ = std::make_shared<PageRestorationState>(PageRestorationState{page, saved});
  const ecs::Entity keep = *kept;
  // Only the page's list changes here; the siblings are taken out of it, not destroyed.
  registry.patch<scene::Children>(page, [keep](scene::Children& children) { children.value = {keep}; });
  AudioEncodeOptions narrowed = options;
  const auto [start, length] = windowOf(services, registry, target);
  narrowed.timeOffset = start;
  // A positive duration from the caller wins over the target's own length. NaN is also not
  // positive, so it is excluded by name and passed on as it is instead of being replaced
  // unnoticed.
  if (!(options.duration > 0.0) && !std::isnan(options.duration)) narrowed.duration = length;
  startPageExport(services, page, target, narrowed, std::move(progress), std::move(done));
}

}  // namespace qor::encode
