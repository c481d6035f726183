/*
 * Works out when the children of a track start and how long the track lasts, and stores the
 * track's offset setting. On each update the durations and offsets of the children are collected
 * into a plain list, sequenceTrackChildren places them there without knowing the registry, and the
 * results that differ are written back. A track without a Track component counts as one with
 * automatic offsets, both in update and when saved.
 */
#include <cmath>

#include <cereal/archives/json.hpp>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/design/timeline_blocks.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

namespace {

double finiteSecondsOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// With automatic offsets, durations 2 and 3 start at 0 and 2 and the track lasts 5; an offset
// later than its turn is pulled back. With manual offsets a child is moved only when it would
// start too early: after a first child at 1 lasting 4, a second one at 3 goes to 5, while one at 8
// stays. No timed children give 0.
double sequenceTrackChildren(std::vector<TrackChildTiming>& children, bool automaticOffsets) {
  // Negative means that no timed child has been placed yet, so the first one starts at 0 or, with
  // manual offsets, at its own offset.
  double next = -1.0;
  double end = 0.0;
  for (auto& child : children) {
    // A child without a duration takes up no time and keeps its offset.
    if (!child.duration) continue;
    const double d = std::max(0.0, finiteSecondsOr(*child.duration, 0.0));
    double t = child.offset ? finiteSecondsOr(*child.offset, 0.0) : -1.0;
    const double start = next >= 0.0 ? next : (automaticOffsets ? 0.0 : t);
    if (t < start || (automaticOffsets && t != start)) {
      child.offset = start;
      t = start;
    } else if (child.offset && !std::isfinite(*child.offset)) {
      // A start that is not a number is stored as the start it counted as.
      child.offset = t;
    }
    end = t + d;
    next = start + d;
  }
  return end;
}

Entity TrackBlock::initializeEntity(const std::string& typeKey, core::ServiceRegistry& services,
                                    const core::EditorRole& role, Entity entity, bool withRenderBlocks) const {
  DesignBlockBase::initializeEntity(typeKey, services, role, entity, withRenderBlocks);
  // After the base call, so that nothing set up there leaves a blend mode behind.
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
  return entity;
}

// Tags, offset and duration that already exist are kept, so running this again does not reset the
// timing; kind and handle behavior are written anew.
void TrackBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<DesignBlockKind>(entity, DesignBlockKind{"group"});
  registry.emplaceOrReplace<editor::CornerHandleBehavior>(entity, editor::CornerHandleBehavior{0});
  registry.emplaceOrReplace<editor::EdgeHandleBehavior>(entity, editor::EdgeHandleBehavior{4, 4, false});
  registry.getOrEmplace<hittest::HitTestChildrenOnlyTag>(entity);
  registry.getOrEmplace<layout::DoNotLayoutTag>(entity);
  registry.getOrEmplace<TimeOffset>(entity, TimeOffset{0.0});
  // Only a starting value: the first update replaces it with the end of the last timed child,
  // which is 0 for an empty track.
  registry.getOrEmplace<Duration>(entity, Duration{5.0});
  // The type must be on the entity before this runs, or a caption track gets no Track with manual
  // offsets here and is treated as automatic.
  const auto* type = std::as_const(registry).tryGet<DesignBlockType>(entity);
  if (type != nullptr && type->key == kCaptionTrackTypeKey) {
    registry.emplaceOrReplace<Track>(entity, Track{.automaticallyManageBlockOffsets = false});
  }
}

// Adds no points, so a track offers nothing of its own to snap to.
void TrackBlock::collectSnapPoints(SceneEntitiesService& /*entities*/, Entity /*entity*/,
                                   const glm::mat4& /*transform*/, std::vector<snapping::SnapPoint>& /*points*/) const {}

void TrackBlock::update(core::ServiceRegistry& services, Entity entity, DesignBlockContext& /*context*/) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  const auto* track = std::as_const(registry).tryGet<Track>(entity);
  const bool automaticOffsets = track == nullptr || track->automaticallyManageBlockOffsets;
  std::vector<Entity> children;
  // A copy of the list, so that the component writes below cannot disturb it.
  if (const auto* list = std::as_const(registry).tryGet<scene::Children>(entity)) children = list->value;

  std::vector<TrackChildTiming> timings;
  timings.reserve(children.size());
  for (const Entity child : children) {
    TrackChildTiming timing;
    if (registry.valid(child)) {
      if (const auto* d = std::as_const(registry).tryGet<Duration>(child)) timing.duration = d->value;
      if (const auto* t = std::as_const(registry).tryGet<TimeOffset>(child)) timing.offset = t->value;
    }
    // Invalid children get an empty entry too, which keeps both lists at the same indexes; having
    // no duration, they are skipped in the sequence and get no offset written.
    timings.push_back(timing);
  }
  // The sequence changes the offsets in place, so the old ones are kept to tell which need
  // writing.
  const std::vector<TrackChildTiming> before = timings;
  const double end = sequenceTrackChildren(timings, automaticOffsets);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto& now = timings[i].offset;
    const auto& was = before[i].offset;
    if (now && (!was || !(*was == *now))) registry.emplaceOrReplace<TimeOffset>(children[i], TimeOffset{*now});
  }
  const auto* duration = std::as_const(registry).tryGet<Duration>(entity);
  // Written as a negated equality so that a stored NaN, which equals nothing, is replaced as well.
  // An unchanged duration is not written again.
  if (duration == nullptr || !(duration->value == end)) registry.emplaceOrReplace<Duration>(entity, Duration{end});
}

void TrackBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const {
  const auto* track = services.get<SceneEntitiesService>().registry.tryGet<Track>(entity);
  types::jsonfields::writeVersion(archive, 2);
  types::jsonfields::writeBool(archive, "automaticallyManageBlockOffsets",
                       track == nullptr || track->automaticallyManageBlockOffsets);
}

void TrackBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  const std::int16_t version = types::jsonfields::readVersion(archive);
  // Read into a local first, so that a failing read leaves the Track component alone.
  const bool automatic = types::jsonfields::readBool(archive, "automaticallyManageBlockOffsets");
  registry.getOrEmplace<Track>(entity);
  registry.patch<Track>(entity, [&](Track& track) { track.automaticallyManageBlockOffsets = automatic; });
  // Entries of version 1 and below are marked for later handling; a newer entry does not take an
  // existing mark away.
  if (version <= 1 && !registry.allOf<NeedsLegacyPageDurationSourceTag>(entity)) {
    registry.emplace<NeedsLegacyPageDurationSourceTag>(entity);
  }
}

void TrackBlock::postDeserialize(core::ServiceRegistry& services, Entity entity) const {
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
}

}  // namespace qor::designblocks
