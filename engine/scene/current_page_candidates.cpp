/*
 * Answers which page lies nearest to the viewport centre from a short list of candidates instead
 * of a walk over the blocks. Registry signals only note entities in changed; the work waits until
 * nearest calls refresh, which hands the noted entities to place. There the old entry is dropped,
 * the block is tested again and its world box stored. candidates_ is a dense array, slots_ leads
 * from an entity index into it and found_ remembers the last answer, so the three have to change
 * together.
 */
#include "engine/scene/current_page_candidates.h"

#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::scene {

namespace db = designblocks;

namespace {

// Shared by the filter below and the fallback walk in nearest, so that both look for the same
// type.
constexpr std::string_view kCandidatePageKey = "//velmar.qor/page";

// Whether the block is one nearestToViewportCenter of the page type takes,
// whatever its scene and its box.
bool qualifies(const ecs::Registry& reg, const db::LaidOutScene& laidOut, ecs::Entity e) {
  if (!reg.allOf<db::DesignBlockTag, SceneRef, db::DesignBlockType, db::DesignBlockKind>(e) || !laidOut.laidOut(e)) {
    return false;
  }
  if (reg.anyOf<db::HiddenTag, db::ExcludedInCurrentPlaybackFrameTag, db::GeneratedDesignBlockTag>(e)) return false;
  return std::string_view(reg.get<db::DesignBlockType>(e).key) == kCandidatePageKey;
}

// Strict on both axes: a box from (0, 0) to (100, 0) is refused, and so is one with a NaN in a
// corner, since such comparisons are false.
bool boxHasArea(const db::BoundingBox& box) { return box.max.x > box.min.x && box.max.y > box.min.y; }

}  // namespace

CurrentPageCandidates::~CurrentPageCandidates() { disconnect(); }

void CurrentPageCandidates::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  // Entities of the old registry mean nothing in the new one, so its listeners and what was kept
  // of it go first.
  disconnect();
  registry_ = &registry;
  using Self = CurrentPageCandidates;
  // A component that qualifies or place newly reads needs a line here too, as a change to it would
  // otherwise leave the old candidate standing.
  ecs::listenToChanges<db::DesignBlockTag, &Self::changed>(registry, *this, connections_);
  ecs::listenToChanges<SceneRef, &Self::changed>(registry, *this, connections_);
  ecs::listenToChanges<db::DesignBlockType, &Self::changed>(registry, *this, connections_);
  ecs::listenToChanges<db::DesignBlockKind, &Self::changed>(registry, *this, connections_);
  ecs::listenToChanges<db::DesignBlockFrame, &Self::changed>(registry, *this, connections_);
  ecs::listenToChanges<LocalToWorld, &Self::changed>(registry, *this, connections_);
  ecs::listenToChanges<db::Page, &Self::changed>(registry, *this, connections_);
  ecs::listenToChanges<db::HiddenTag, &Self::changed>(registry, *this, connections_);
  ecs::listenToChanges<db::ExcludedInCurrentPlaybackFrameTag, &Self::changed>(registry, *this, connections_);
  ecs::listenToChanges<db::GeneratedDesignBlockTag, &Self::changed>(registry, *this, connections_);
  // Everything before the connection is unknown.
  everything_ = true;
}

void CurrentPageCandidates::disconnect() {
  connections_.clear();
  // Without a registry, nearest falls back to the full walk until the next connect.
  registry_ = nullptr;
  candidates_.clear();
  slots_.clear();
  changes_.clear();
  everything_ = true;
  found_ = Found{};
}

void CurrentPageCandidates::changed(ecs::Registry& /*registry*/, ecs::Entity entity) {
  if (everything_) return;
  // With 4096 entries noted, the next change gives up the list for one look at the tagged blocks.
  // An entity that changes twice is noted twice and counts twice.
  if (changes_.size() >= kMostChanges) {
    everything_ = true;
    changes_.clear();
    return;
  }
  changes_.push_back(entity);
}

// Fills the gap with the last candidate, so candidates_ keeps no order. With A, B and C stored,
// dropping A moves C to position 0 and sets C's slot to 1. An index without a candidate is
// ignored.
void CurrentPageCandidates::drop(std::uint32_t index) {
  const std::uint32_t slot = index < slots_.size() ? slots_[index] : 0;
  if (slot == 0) return;
  // Has to look before the entry is overwritten. Once the last answer is gone, only a comparison
  // of the remaining candidates finds the next; losing another page leaves the answer standing.
  if (candidates_[slot - 1].page == found_.page) found_.known = false;
  slots_[index] = 0;
  const std::size_t at = slot - 1;
  if (at + 1 != candidates_.size()) {
    candidates_[at] = candidates_.back();
    slots_[ecs::entityIndex(candidates_[at].page)] = slot;
  }
  candidates_.pop_back();
}

void CurrentPageCandidates::place(const entities::SceneEntitiesService& entities,
                                  const designblocks::LaidOutScene& laidOut, ecs::Entity entity) {
  const auto& reg = entities.registry;
  const std::uint32_t index = ecs::entityIndex(entity);
  // A slot belongs to an index, which entities of different versions use in turn. If version 2 of
  // index 7 is noted while version 3 is alive and stored, the entry of version 3 stays.
  if (const std::uint32_t slot = index < slots_.size() ? slots_[index] : 0; slot != 0) {
    const ecs::Entity kept = candidates_[slot - 1].page;
    // Another version of the index that lives tells its own changes.
    if (kept != entity && reg.valid(kept)) return;
    drop(index);
  }
  if (!reg.valid(entity) || !qualifies(reg, laidOut, entity)) return;
  const db::BoundingBox box = db::DesignBlockUtils::getGlobalBoundingBox(laidOut, entity, entities, false, true);
  if (!boxHasArea(box)) return;
  // At least doubles, so that rising indices seldom resize: from 10 slots, index 12 gives 20 and
  // index 50 gives 51. New slots are 0, meaning no candidate.
  if (index >= slots_.size()) slots_.resize(std::max<std::size_t>(index + 1, slots_.size() * 2), 0);
  candidates_.push_back(Candidate{entity, reg.get<SceneRef>(entity).value, box});
  slots_[index] = static_cast<std::uint32_t>(candidates_.size());
  // Keeps a known answer right without a new search: the newcomer is measured from the remembered
  // centre against the page found. During a full refresh known is false and this is skipped.
  if (found_.known && candidates_.back().scene == found_.scene) {
    const float distance = distanceToBox(found_.centre, box);
    if (isNullId(found_.page) || nearerToCentre(distance, entity, found_.distance, found_.page)) {
      found_.page = entity;
      found_.distance = distance;
    }
  }
}

void CurrentPageCandidates::refresh(const entities::SceneEntitiesService& entities,
                                    const designblocks::LaidOutScene& laidOut) {
  if (everything_) {
    found_ = Found{};
    candidates_.clear();
    slots_.clear();
    changes_.clear();
    everything_ = false;
    if (const auto* tags = entities.registry.findStorage<db::DesignBlockTag>()) {
      for (const ecs::Entity e : *tags) place(entities, laidOut, e);
    }
    return;
  }
  // For an entity noted twice, the second place drops the entry the first one made and stores it
  // again.
  for (const ecs::Entity e : changes_) place(entities, laidOut, e);
  changes_.clear();
}

ecs::Entity CurrentPageCandidates::nearest(const entities::SceneEntitiesService& entities,
                                           const designblocks::LaidOutScene& laidOut, ecs::Entity scene,
                                           const types::OuterMargin2D& insets) {
  const auto& reg = entities.registry;
  if (registry_ != &reg) {
    return nearestToViewportCenter(entities, laidOut, scene, std::nullopt, std::string(kCandidatePageKey), insets);
  }
  const ecs::Entity camera = findCameraOfScene(entities, scene);
  if (isNullId(camera) || !reg.valid(camera)) return ecs::nullEntity;
  const glm::vec2 centre = viewportCenterOf(entities, camera, insets);
  // Runs before found_ is read, since a change can clear known or put a nearer page in.
  refresh(entities, laidOut);
  // A centre that is not a number equals none: it is looked for anew.
  if (found_.known && found_.scene == scene && found_.centre == centre) return found_.page;
  // Known even if no candidate turns up, so a scene without pages is answered from here too. The
  // distance 0 is not compared while page is null.
  found_ = Found{true, scene, centre, ecs::nullEntity, 0.0f};
  for (const Candidate& c : candidates_) {
    if (c.scene != scene) continue;
    const float distance = distanceToBox(centre, c.box);
    if (isNullId(found_.page) || nearerToCentre(distance, c.page, found_.distance, found_.page)) {
      found_.page = c.page;
      found_.distance = distance;
    }
  }
  return found_.page;
}

}  // namespace qor::scene
