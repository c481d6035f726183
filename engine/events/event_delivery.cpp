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
  // The snapshot fixes who is called: a subscriber removed by an earlier callback of this round is
  // still called, and one added meanwhile is not.
  for (const auto& [id, callback] : snapshot) {
    if (callback) callback(args...);
  }
}

std::uint32_t blockId(Entity e) { return ecs::toIntegral(e); }

// The newest scene marked as root, or the null entity.
Entity findRootScene(ecs::Registry& scene) {
  auto* roots = scene.findStorage<scene::RootSceneTag>();
  if (roots == nullptr || roots->empty()) return entities::nullEntity;
  // The storage is read by position and its last entry is taken: with three tagged entities that
  // is position 2. The empty check above keeps size() - 1 from wrapping round.
  return roots->at(roots->size() - 1);
}

void appendEvents(std::vector<EntityEvent>& out, const CollectedBlocks& blocks, const std::set<Entity>& filter,
                  EntityEventType type) {
  auto add = [&out, type](Entity e) { out.push_back(EntityEvent{e, type}); };
  if (filter.empty()) {
    // Whichever of begin() and end() is evaluated first settles the array; the other then changes
    // nothing, so both iterators stay valid.
    std::for_each(blocks.begin(), blocks.end(), add);
    return;
  }
  std::vector<Entity> common;
  // Needs both ranges ascending, which the settled blocks and the std::set are. Blocks {2, 5, 9}
  // with the filter {5, 7} give one event, for 5.
  std::set_intersection(blocks.begin(), blocks.end(), filter.begin(), filter.end(), std::back_inserter(common));
  std::for_each(common.begin(), common.end(), add);
}

// The blocks of `blocks` that are not in `earlier`.
CollectedBlocks withoutEarlier(const CollectedBlocks& blocks, const CollectedBlocks& earlier) {
  std::vector<Entity> kept;
  std::set_difference(blocks.begin(), blocks.end(), earlier.begin(), earlier.end(), std::back_inserter(kept));
  CollectedBlocks out;
  // The kept blocks come in ascending order, so the new collection stays marked as sorted and is
  // not sorted again when read.
  for (const Entity e : kept) out.insert(e);
  return out;
}

using SubscriptionImpl = EventSubscriptionService::Impl;

// What one pass takes out of the collected changes.
struct TakenChanges {
  CollectedBlocks created;
  CollectedBlocks updated;
  CollectedBlocks destroyed;
  // Keyed by subscriber id: the changes that were already collected when that subscriber came. A
  // block changed again later is erased from its entry by the collectors, so the later change is
  // heard.
  SubscriptionImpl::Table<SubscriptionImpl::EarlierBlockChanges> earlier;
  std::set<Entity> blockStates;
  std::vector<std::string> added;
  std::vector<std::string> removed;
  std::set<std::string> contents;
  std::vector<Entity> clicks;
  // Empty when no page change was collected.
  std::optional<Entity> page;
  bool editorState = false;
  bool settings = false;
  bool zoomLevel = false;
  bool selection = false;
  bool history = false;
  bool historyActive = false;
  bool activeScene = false;

  // True when none but the active scene's change is there to deliver.
  bool emptyBesidesActiveScene() const {
    // The earlier changes are left out on purpose: they only hide other changes from a subscriber
    // and are nothing to deliver by themselves.
    return created.empty() && updated.empty() && destroyed.empty() && blockStates.empty() && added.empty() &&
           removed.empty() && contents.empty() && clicks.empty() && !page && !editorState && !settings &&
           !zoomLevel && !selection && !history && !historyActive;
  }
};

// Clicks and page changes are consumed every frame, so that none is
// reported late to a subscriber that comes afterwards.
void consumeClicksAndPageChange(SubscriptionImpl& impl) {
  ecs::Registry& scene = impl.sceneEntities->registry;
  if (auto* clicked = scene.findStorage<selection::ClickedTag>(); clicked != nullptr && !clicked->empty()) {
    if (!impl.blockClickedSubscribers.empty()) {
      for (Entity e : *clicked) impl.clickedBlocks.push_back(e);
    }
    // The tags are cleared whether or not anyone subscribed, and only after the loop, which still
    // reads their storage.
    scene.clear<selection::ClickedTag>();
  }
  if (const Entity root = findRootScene(scene); scene.valid(root)) {
    const auto* current = scene.tryGet<editor::CameraCurrentPage>(root);
    if (current != nullptr && current->changed) {
      if (!impl.carouselPageSubscribers.empty()) {
        impl.carouselPage = current->page;
        impl.carouselPageChanged = true;
      }
      // Without this reset the same page would be reported again in each following pass.
      scene.patch<editor::CameraCurrentPage>(root, [](editor::CameraCurrentPage& c) { c.changed = false; });
    }
  }
}

// Takes everything out: what the callbacks cause is collected afresh.
TakenChanges takeCollected(SubscriptionImpl& impl) {
  TakenChanges taken;
  taken.created = std::exchange(impl.createdBlocks, {});
  taken.updated = std::exchange(impl.updatedBlocks, {});
  // Must be reset together with updatedBlocks. markBlockUpdated returns early for the block it
  // marked last, so if block 7 was marked last and a callback changed it again, that change would
  // be lost.
  impl.lastUpdatedBlock = ecs::nullEntity;
  taken.destroyed = std::exchange(impl.destroyedBlocks, {});
  taken.earlier = std::exchange(impl.earlierBlockChanges, {});
  taken.blockStates = std::exchange(impl.blockStateChangedBlocks, {});
  taken.added = std::exchange(impl.addedAssetSources, {});
  taken.removed = std::exchange(impl.removedAssetSources, {});
  taken.contents = std::exchange(impl.updatedAssetSources, {});
  taken.clicks = std::exchange(impl.clickedBlocks, {});
  // The flag tells whether the page is news; the stored page itself stays, and of several changes
  // before a pass only the latest is reported.
  if (std::exchange(impl.carouselPageChanged, false)) taken.page = impl.carouselPage;
  taken.editorState = std::exchange(impl.editorStateChanged, false);
  taken.settings = std::exchange(impl.settingsChanged, false);
  taken.zoomLevel = std::exchange(impl.zoomLevelChanged, false);
  taken.selection = std::exchange(impl.selectionChanged, false);
  taken.history = std::exchange(impl.historyChanged, false);
  taken.historyActive = std::exchange(impl.historyActivated, false);
  taken.activeScene = std::exchange(impl.activeSceneChanged, false);
  return taken;
}

// Each block-event subscriber hears the changes of its blocks, less those
// collected before it subscribed.
void deliverBlockEvents(const SubscriptionImpl::Table<BlockEventSubscriber>& subscribers, const TakenChanges& taken) {
  if (taken.created.empty() && taken.updated.empty() && taken.destroyed.empty()) return;
  const SubscriptionImpl::Table<BlockEventSubscriber> snapshot = subscribers;
  for (const auto& [id, subscriber] : snapshot) {
    // One call per subscriber carries its events, grouped as created, updated, destroyed. A block
    // that was both made and changed appears once in each group.
    std::vector<EntityEvent> events;
    const auto before = taken.earlier.find(id);
    if (before == taken.earlier.end()) {
      appendEvents(events, taken.created, subscriber.blocks, EntityEventType::Created);
      appendEvents(events, taken.updated, subscriber.blocks, EntityEventType::Updated);
      appendEvents(events, taken.destroyed, subscriber.blocks, EntityEventType::Destroyed);
    } else {
      // The earlier changes are taken off before the filter is applied. With created {3, 8} and
      // earlier created {3}, the subscriber hears 8 if it named 8 or named no blocks.
      appendEvents(events, withoutEarlier(taken.created, before->second.created), subscriber.blocks,
                   EntityEventType::Created);
      appendEvents(events, withoutEarlier(taken.updated, before->second.updated), subscriber.blocks,
                   EntityEventType::Updated);
      appendEvents(events, withoutEarlier(taken.destroyed, before->second.destroyed), subscriber.blocks,
                   EntityEventType::Destroyed);
    }
    if (!events.empty() && subscriber.callback) subscriber.callback(events);
  }
}

void deliverClicks(const SubscriptionImpl::Table<BlockIdCallback>& subscribers, const std::vector<Entity>& clicks) {
  if (clicks.empty()) return;
  const SubscriptionImpl::Table<BlockIdCallback> snapshot = subscribers;
  // Clicks form the outer loop, so each subscriber hears the first click before anyone hears the
  // second. One snapshot serves the whole list.
  for (Entity e : clicks) {
    for (const auto& [id, callback] : snapshot) {
      if (callback) callback(blockId(e));
    }
  }
}

// Each block-state subscriber hears the changed blocks among its own, or
// all of them when it named none.
void deliverBlockStates(const SubscriptionImpl::Table<BlockStateSubscriber>& subscribers,
                        const std::set<Entity>& blockStates) {
  if (blockStates.empty()) return;
  const std::vector<Entity> all(blockStates.begin(), blockStates.end());
  const SubscriptionImpl::Table<BlockStateSubscriber> snapshot = subscribers;
  for (const auto& [id, subscriber] : snapshot) {
    if (!subscriber.callback) continue;
    if (subscriber.blocks.empty()) {
      subscriber.callback(all);
      continue;
    }
    std::vector<Entity> common;
    // Both ranges must be ascending: the vector was filled from a std::set and keeps its order. A
    // subscriber with no block in common is not called.
    std::set_intersection(all.begin(), all.end(), subscriber.blocks.begin(), subscriber.blocks.end(),
                          std::back_inserter(common));
    if (!common.empty()) subscriber.callback(common);
  }
}

}  // namespace

// Returns true when something was delivered, which asks deliverEvents for another pass to pick up
// what the callbacks caused.
bool EventSubscriptionService::Impl::deliverPass() {
  // Comes before the check for nothing collected, because it may itself add clicks or a page
  // change.
  consumeClicksAndPageChange(*this);
  if (nothingCollected()) return false;

  const TakenChanges taken = takeCollected(*this);
  if (taken.activeScene) {
    callAll(activeSceneSubscribers);
    // onScenePropsAdded disarms the check when it notes a new scene, so several switches before a
    // delivery make one report. It is armed again only after the callbacks: scene props added
    // inside them just update the remembered UUID.
    activeSceneCheckArmed = true;
  } else if (taken.emptyBesidesActiveScene()) {
    // Reached when only earlier changes were left. They have been taken out with nothing to hide,
    // and the passes end here.
    return false;
  }

  deliverBlockEvents(blockEventSubscribers, taken);
  if (taken.editorState) callAll(editorStateSubscribers);
  if (taken.settings) callAll(settingsSubscribers);
  if (taken.zoomLevel) callAll(zoomLevelSubscribers);
  if (taken.selection) callAll(selectionSubscribers);
  deliverClicks(blockClickedSubscribers, taken.clicks);
  if (taken.page) callAll(carouselPageSubscribers, blockId(*taken.page));
  if (taken.history) callAll(historySubscribers, editor::HistoryUpdate::Changed);
  if (taken.historyActive) callAll(historySubscribers, editor::HistoryUpdate::Activated);
  deliverBlockStates(blockStateSubscribers, taken.blockStates);
  // A fresh copy per source id: callbacks may change the table in between.
  for (const std::string& id : taken.added) callAll(assetSourceAddedSubscribers, id);
  for (const std::string& id : taken.removed) callAll(assetSourceRemovedSubscribers, id);
  // The contents are a set, so a source changed five times is told once; the added and removed
  // lists keep repeats and their order of arrival.
  for (const std::string& id : taken.contents) callAll(assetSourceUpdatedSubscribers, id);
  return true;
}

void EventSubscriptionService::Impl::deliverAudioDeviceFailures() {
  // The list is emptied before the first call, so a failure reported by a callback waits for the
  // next deliverEvents; failures are not part of the repeated passes.
  for (const Error& error : std::exchange(audioDeviceFailures, {})) callAll(audioDeviceFailureSubscribers, error);
}

bool EventSubscriptionService::Impl::nothingCollected() const {
  // Has to cover each member that takeCollected empties: a change missing here would wait until
  // some other change lets a pass through. The earlier changes count too, so that leftovers are
  // cleared.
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
    // A change made by a callback in the first pass is delivered in the second, in the same frame.
    // A callback that changes a block each time it is called runs ten times, and its last change
    // waits for the next frame.
    if (!impl_->deliverPass()) break;
  }
}

}  // namespace qor::events
