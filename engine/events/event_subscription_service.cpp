/*
 * Keeps the callbacks of everyone who wants to hear about engine changes, one table per kind of
 * change, and hands out the ids that cancel them. Each subscribe method stores its callback under
 * a fresh id from a counter shared by the whole process, and unsubscribe searches the tables for
 * that id. The tables live in the shared Impl, where the collectors record changes for a later
 * delivery. Block-event subscriptions also note what was already collected, so that they do not
 * hear of older changes.
 */
#include "engine/events/event_subscription_service.h"

#include <utility>

#include "engine/events/event_subscription_impl.h"
#include "engine/types/id_counter.h"

namespace qor::events {

namespace {

// Shared by every engine of the process, so that an id names one
// subscription only, and never again once it is cancelled.
types::IdCounter<Subscription> subscriptionCounter;

// Takes the id before touching the table, so that running out of ids throws with the table
// unchanged. Since ids are never reused, the emplace cannot meet an existing key.
template <typename Value>
Subscription insertInto(EventSubscriptionService::Impl::Table<Value>& table, Value value) {
  const Subscription id = EventSubscriptionService::Impl::nextSubscription();
  table.emplace(id, std::move(value));
  return id;
}

// Order and repeats are lost: a list of blocks 7, 3, 7 becomes a set of two.
std::set<entities::Entity> toBlockSet(const std::vector<entities::Entity>& blocks) {
  return std::set<entities::Entity>(blocks.begin(), blocks.end());
}

}  // namespace

Subscription EventSubscriptionService::Impl::nextSubscription() {
  // 0 names no subscription; past the last id a subscription fails.
  return types::takeIdOrThrow(subscriptionCounter, "subscription");
}

// The Impl must be owned by a shared_ptr: the listeners use weak_from_this, which would otherwise
// give an expired pointer and turn them all into no-ops.
EventSubscriptionService::EventSubscriptionService(entities::MainEntitiesService& mainEntities,
                                                   entities::SceneEntitiesService& sceneEntities)
    : impl_(std::make_shared<Impl>(mainEntities, sceneEntities)) {}

// Gives up the service's share of the Impl. A listener that holds a locked share at that moment
// keeps the Impl alive until it returns.
EventSubscriptionService::~EventSubscriptionService() = default;

Subscription EventSubscriptionService::subscribe(const std::vector<entities::Entity>& blocks,
                                                 BlockEventCallback callback) {
  const Subscription id =
      insertInto(impl_->blockEventSubscribers, BlockEventSubscriber{toBlockSet(blocks), std::move(callback)});
  // A new subscriber hears only what changes from now on.
  Impl& impl = *impl_;
  // If block 5 was updated before this call, it is copied into this id's entry and stays unheard
  // unless it changes again. Copies are needed because the collected sets keep growing. With
  // nothing collected no entry is made, so a missing entry means nothing to hold back.
  if (!impl.createdBlocks.empty() || !impl.updatedBlocks.empty() || !impl.destroyedBlocks.empty()) {
    impl.earlierBlockChanges.emplace(id, Impl::EarlierBlockChanges{impl.createdBlocks, impl.updatedBlocks,
                                                                   impl.destroyedBlocks});
  }
  return id;
}

// Unlike subscribe, this takes no note of the block states already collected; nor do the simpler
// subscriptions below.
Subscription EventSubscriptionService::subscribeToBlockState(const std::vector<entities::Entity>& blocks,
                                                             BlockStateCallback callback) {
  return insertInto(impl_->blockStateSubscribers, BlockStateSubscriber{toBlockSet(blocks), std::move(callback)});
}

Subscription EventSubscriptionService::subscribeToEditorState(NotificationCallback callback) {
  return insertInto(impl_->editorStateSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToSettings(NotificationCallback callback) {
  return insertInto(impl_->settingsSubscribers, std::move(callback));
}

// These callbacks run inside the role change itself, not at the end of the frame.
Subscription EventSubscriptionService::subscribeToRoleChange(RoleCallback callback) {
  return insertInto(impl_->roleSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToZoomLevel(NotificationCallback callback) {
  return insertInto(impl_->zoomLevelSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToSelectionChange(NotificationCallback callback) {
  return insertInto(impl_->selectionSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToBlockClicked(BlockIdCallback callback) {
  return insertInto(impl_->blockClickedSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToHistoryWithKind(HistoryCallback callback) {
  return insertInto(impl_->historySubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToActiveSceneChange(NotificationCallback callback) {
  return insertInto(impl_->activeSceneSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToAssetSourceAdded(AssetSourceCallback callback) {
  return insertInto(impl_->assetSourceAddedSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToAssetSourceRemoved(AssetSourceCallback callback) {
  return insertInto(impl_->assetSourceRemovedSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToAssetSourceUpdated(AssetSourceCallback callback) {
  return insertInto(impl_->assetSourceUpdatedSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToCarouselPageChange(BlockIdCallback callback) {
  return insertInto(impl_->carouselPageSubscribers, std::move(callback));
}

Subscription EventSubscriptionService::subscribeToAudioDeviceFailure(ErrorCallback callback) {
  return insertInto(impl_->audioDeviceFailureSubscribers, std::move(callback));
}

// The error is copied and waits for the next delivery. Without a subscriber it is dropped, so
// someone who subscribes later does not hear of it.
void EventSubscriptionService::reportAudioDeviceFailure(const Error& error) {
  if (!impl_->audioDeviceFailureSubscribers.empty()) impl_->audioDeviceFailures.push_back(error);
}

Result<void> EventSubscriptionService::unsubscribe(Subscription subscription) {
  Impl& impl = *impl_;
  // Ids are unique across kinds: at most one table holds the id.
  impl.earlierBlockChanges.erase(subscription);
  // The chain stops at the first table that held the id. A new kind of subscription must add its
  // table here, or its ids could not be cancelled.
  const bool erased = impl.blockEventSubscribers.erase(subscription) > 0 ||
                      impl.editorStateSubscribers.erase(subscription) > 0 ||
                      impl.settingsSubscribers.erase(subscription) > 0 ||
                      impl.roleSubscribers.erase(subscription) > 0 ||
                      impl.zoomLevelSubscribers.erase(subscription) > 0 ||
                      impl.selectionSubscribers.erase(subscription) > 0 ||
                      impl.blockClickedSubscribers.erase(subscription) > 0 ||
                      impl.historySubscribers.erase(subscription) > 0 ||
                      impl.activeSceneSubscribers.erase(subscription) > 0 ||
                      impl.assetSourceAddedSubscribers.erase(subscription) > 0 ||
                      impl.assetSourceRemovedSubscribers.erase(subscription) > 0 ||
                      impl.assetSourceUpdatedSubscribers.erase(subscription) > 0 ||
                      impl.blockStateSubscribers.erase(subscription) > 0 ||
                      impl.carouselPageSubscribers.erase(subscription) > 0 ||
                      impl.audioDeviceFailureSubscribers.erase(subscription) > 0;
  // Reached for 0, for an unknown id and for one cancelled before; the subscriber tables are then
  // unchanged.
  if (!erased) return makeError(ErrorId::EVENT_SUBSCRIPTION_NOT_FOUND);
  return {};
}

// Only the remembered UUID goes. A scene change already collected stays collected, and
// activeSceneCheckArmed keeps its value.
void EventSubscriptionService::forgetActiveScene() { impl_->activeSceneUUID.clear(); }

}  // namespace qor::events
