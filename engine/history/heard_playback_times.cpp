#include "engine/history/heard_playback_times.h"

#include <algorithm>
#include <utility>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/playback_components.h"

namespace qor::editor {

namespace db = designblocks;

HeardPlaybackTimes::HeardPlaybackTimes(entities::BaseEntitiesService& scene)
    : registry_(scene.registry), hearsAll_(!scene.registry.signalsHeld()) {
  // Connected last, each is told first: a removed block still holds what it
  // held when its announcement comes.
  removals_ = ecs::Sink{scene.getEntityDestroyedSignal()}.connect<&HeardPlaybackTimes::heardRemoved>(*this);
  makings_ = scene.registry.onCreate().connect<&HeardPlaybackTimes::heardMade>(*this);
}

void HeardPlaybackTimes::heardRemoved(const entities::EntityDestroyedEvent& event) {
  const ecs::Registry& registry = registry_;
  if (!registry.valid(event.entity)) return;
  const auto* uuid = registry.tryGet<db::UUID>(event.entity);
  const auto* time = registry.tryGet<db::PlaybackTime>(event.entity);
  if (uuid == nullptr || time == nullptr) return;
  removed_.push_back({event.entity, uuid->value, time->value});
}

void HeardPlaybackTimes::heardMade(ecs::Registry&, ecs::Entity made) { made_.push_back(made); }

const HeardPlaybackTimes::Removed* HeardPlaybackTimes::removedOf(ecs::Entity block, const std::string& uuid) {
  if (const auto at = byBlock_.find(block); at != byBlock_.end() && removed_[at->second].uuid == uuid) {
    return &removed_[at->second];
  }
  // The UUID went with another entity. The strings stay where they are: the
  // list no longer grows.
  if (byUuid_.empty()) {
    for (std::size_t at = 0; at < removed_.size(); ++at) byUuid_[removed_[at].uuid] = at;
  }
  const auto at = byUuid_.find(uuid);
  return at == byUuid_.end() ? nullptr : &removed_[at->second];
}

void HeardPlaybackTimes::putBack() {
  removals_.release();
  makings_.release();
  if (removed_.empty()) return;
  for (std::size_t at = 0; at < removed_.size(); ++at) byBlock_[removed_[at].block] = at;
  // An entity made twice (a scratch one whose id a block took again) is
  // looked at once.
  std::sort(made_.begin(), made_.end());
  made_.erase(std::unique(made_.begin(), made_.end()), made_.end());
  for (const ecs::Entity block : made_) {
    if (!registry_.valid(block)) continue;
    const auto* uuid = std::as_const(registry_).tryGet<db::UUID>(block);
    const auto* time = std::as_const(registry_).tryGet<db::PlaybackTime>(block);
    if (uuid == nullptr || time == nullptr) continue;
    const Removed* removed = removedOf(block, uuid->value);
    if (removed == nullptr || removed->time == time->value) continue;
    const double value = removed->time;
    registry_.patch<db::PlaybackTime>(block, [&](db::PlaybackTime& kept) { kept.value = value; });
  }
}

}  // namespace qor::editor
