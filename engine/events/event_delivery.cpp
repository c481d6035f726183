// The per-frame delivery of the collected changes to the subscribers.
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/events/event_subscription_impl.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::events {

namespace {

using Entity = entities::Entity;

// Passes per frame; a feedback loop of callbacks is cut off after these.
constexpr int kMaxPasses = 10;

template <typename Table, typename... Args>
void callAll(const Table& table, const Args&... args) {
  // A copy, so that callbacks may subscribe and unsubscribe meanwhile.
  const Table snapshot = table;
  for (const auto& [id, callback] : snapshot) {
    if (callback) callback(args...);
  }
}

std::uint32_t blockId(Entity e) { return ecs::toIntegral(e); }

// The newest scene marked as root, or the null entity.
Entity findRootScene(ecs::Registry& scene) {
  auto* roots = scene.findStorage<scene::RootSceneTag>();
  if (roots == nullptr || roots->empty()) return entities::nullEntity;
  return roots->at(roots->size() - 1);
}

void appendEvents(std::vector<EntityEvent>& out, const CollectedBlocks& blocks, const std::set<Entity>& filter,
                  EntityEventType type) {
  auto add = [&out, type](Entity e) { out.push_back(EntityEvent{e, type}); };
  if (filter.empty()) {
    std::for_each(blocks.begin(), blocks.end(), add);
    return;
  }
  std::vector<Entity> common;
  std::set_intersection(blocks.begin(), blocks.end(), filter.begin(), filter.end(), std::back_inserter(common));
  std::for_each(common.begin(), common.end(), add);
}

// The blocks of `blocks` that are not in `earlier`.
CollectedBlocks withoutEarlier(const CollectedBlocks& blocks, const CollectedBlocks& earlier) {
  std::vector<Entity> kept;
  std::set_difference(blocks.begin(), blocks.end(), earlier.begin(), earlier.end(), std::back_inserter(kept));
  CollectedBlocks out;
  for (const Entity e : kept) out.insert(e);
  return out;
}

}  // namespace

bool EventSubscriptionService::Impl::deliverPass() {
  ecs::Registry& scene = sceneEntities->registry;

  // Clicks and page changes are consumed every frame, so that none is
  // reported late to a subscriber that comes afterwards.
  if (auto* clicked = scene.findStorage<selection::ClickedTag>(); clicked != nullptr && !clicked->empty()) {
    if (!blockClickedSubscribers.empty()) {
      for (Entity e : *clicked) clickedBlocks.push_back(e);
    }
    scene.clear<selection::ClickedTag>();
  }
  if (const Entity root = findRootScene(scene); scene.valid(root)) {
    const auto* current = scene.tryGet<editor::CameraCurrentPage>(root);
    if (current != nullptr && current->changed) {
      if (!carouselPageSubscribers.empty()) {
        carouselPage = current->page;
        carouselPageChanged = true;
      }
      scene.patch<editor::CameraCurrentPage>(root, [](editor::CameraCurrentPage& c) { c.changed = false; });
    }
  }

  if (nothingCollected()) return false;

  // Take everything out: what the callbacks cause is collected afresh.
  const CollectedBlocks created = std::exchange(createdBlocks, {});
  const CollectedBlocks updated = std::exchange(updatedBlocks, {});
  lastUpdatedBlock = ecs::nullEntity;
  const CollectedBlocks destroyed = std::exchange(destroyedBlocks, {});
  const Table<EarlierBlockChanges> earlier = std::exchange(earlierBlockChanges, {});
  const std::set<Entity> blockStates = std::exchange(blockStateChangedBlocks, {});
  const std::vector<std::string> added = std::exchange(addedAssetSources, {});
  const std::vector<std::string> removed = std::exchange(removedAssetSources, {});
  const std::set<std::string> contents = std::exchange(updatedAssetSources, {});
  const std::vector<Entity> clicks = std::exchange(clickedBlocks, {});
  std::optional<Entity> page;
  if (std::exchange(carouselPageChanged, false)) page = carouselPage;
  const bool editorState = std::exchange(editorStateChanged, false);
  const bool settings = std::exchange(settingsChanged, false);
  const bool zoomLevel = std::exchange(zoomLevelChanged, false);
  const bool selection = std::exchange(selectionChanged, false);
  const bool history = std::exchange(historyChanged, false);
  const bool historyActive = std::exchange(historyActivated, false);
  const bool activeScene = std::exchange(activeSceneChanged, false);

  if (activeScene) {
    callAll(activeSceneSubscribers);
    activeSceneCheckArmed = true;
  } else if (created.empty() && updated.empty() && destroyed.empty() && blockStates.empty() && added.empty() &&
             removed.empty() && contents.empty() && clicks.empty() && !page && !editorState && !settings &&
             !zoomLevel && !selection && !history && !historyActive) {
    return false;
  }

  if (!created.empty() || !updated.empty() || !destroyed.empty()) {
    const Table<BlockEventSubscriber> snapshot = blockEventSubscribers;
    for (const auto& [id, subscriber] : snapshot) {
      std::vector<EntityEvent> events;
      const auto before = earlier.find(id);
      if (before == earlier.end()) {
        appendEvents(events, created, subscriber.blocks, EntityEventType::Created);
        appendEvents(events, updated, subscriber.blocks, EntityEventType::Updated);
        appendEvents(events, destroyed, subscriber.blocks, EntityEventType::Destroyed);
      } else {
        appendEvents(events, withoutEarlier(created, before->second.created), subscriber.blocks,
                     EntityEventType::Created);
        appendEvents(events, withoutEarlier(updated, before->second.updated), subscriber.blocks,
                     EntityEventType::Updated);
        appendEvents(events, withoutEarlier(destroyed, before->second.destroyed), subscriber.blocks,
                     EntityEventType::Destroyed);
      }
      if (!events.empty() && subscriber.callback) subscriber.callback(events);
    }
  }
  if (editorState) callAll(editorStateSubscribers);
  if (settings) callAll(settingsSubscribers);
  if (zoomLevel) callAll(zoomLevelSubscribers);
  if (selection) callAll(selectionSubscribers);
  if (!clicks.empty()) {
    const Table<BlockIdCallback> snapshot = blockClickedSubscribers;
    for (Entity e : clicks) {
      for (const auto& [id, callback] : snapshot) {
        if (callback) callback(blockId(e));
      }
    }
  }
  if (page) callAll(carouselPageSubscribers, blockId(*page));
  if (history) callAll(historySubscribers, editor::HistoryUpdate::Changed);
  if (historyActive) callAll(historySubscribers, editor::HistoryUpdate::Activated);
  if (!blockStates.empty()) {
    const std::vector<Entity> all(blockStates.begin(), blockStates.end());
    const Table<BlockStateSubscriber> snapshot = blockStateSubscribers;
    for (const auto& [id, subscriber] : snapshot) {
      if (!subscriber.callback) continue;
      if (subscriber.blocks.empty()) {
        subscriber.callback(all);
        continue;
      }
      std::vector<Entity> common;
      std::set_intersection(all.begin(), all.end(), subscriber.blocks.begin(), subscriber.blocks.end(),
                            std::back_inserter(common));
      if (!common.empty()) subscriber.callback(common);
    }
  }
  // A fresh copy per source id: callbacks may change the table in between.
  for (const std::string& id : added) callAll(assetSourceAddedSubscribers, id);
  for (const std::string& id : removed) callAll(assetSourceRemovedSubscribers, id);
  for (const std::string& id : contents) callAll(assetSourceUpdatedSubscribers, id);
  return true;
}

void EventSubscriptionService::Impl::deliverAudioDeviceFailures() {
  for (const Error& error : std::exchange(audioDeviceFailures, {})) callAll(audioDeviceFailureSubscribers, error);
}

bool EventSubscriptionService::Impl::nothingCollected() const {
  return createdBlocks.empty() && updatedBlocks.empty() && destroyedBlocks.empty() && earlierBlockChanges.empty() &&
         blockStateChangedBlocks.empty() && addedAssetSources.empty() && removedAssetSources.empty() &&
         updatedAssetSources.empty() && clickedBlocks.empty() && !carouselPageChanged && !editorStateChanged &&
         !settingsChanged && !zoomLevelChanged && !selectionChanged && !historyChanged && !historyActivated &&
         !activeSceneChanged;
}

void EventSubscriptionService::deliverEvents() {
  impl_->deliverAudioDeviceFailures();
  // What the last pass collects stays for the next frame.
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (!impl_->deliverPass()) break;
  }
}

}  // namespace qor::events
