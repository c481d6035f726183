// The service through which the host learns what changed in the engine.
// It keeps the subscribers of every kind of notification and the changes
// collected since the last delivery; listeners connected at start-up
// (initEventCallbacks) collect the changes, and the event delivery system
// hands them to the subscribers once per frame (deliverEvents).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/events/event_types.h"
#include "engine/result/result.h"
#include "engine/types/enums.h"

namespace qor::utils {
class LifeTime;
}
namespace qor::entities {
struct TMainRegistry;
struct TSceneRegistry;
template <typename Tag>
class EntitiesService;
}  // namespace qor::entities

namespace qor::events {

using RoleCallback = std::function<void(core::EditorRole)>;

class EventSubscriptionService final : public core::Service<EventSubscriptionService> {
 public:
  // The subscriber tables and the changes collected since the last
  // delivery (event_subscription_impl.h).
  struct Impl;

  // Both services must outlive this one.
  EventSubscriptionService(entities::EntitiesService<entities::TMainRegistry>& mainEntities,
                           entities::EntitiesService<entities::TSceneRegistry>& sceneEntities);
  ~EventSubscriptionService() override;
  EventSubscriptionService(const EventSubscriptionService&) = delete;
  EventSubscriptionService& operator=(const EventSubscriptionService&) = delete;

  // Each subscribe* gives an id of the process that no other subscription
  // had or will have; once the ids are used up it throws
  // types::IdsUsedUpError ("UTILS.IDS_USED_UP", types/id_counter.h) and
  // keeps nothing.
  //
  // Block events of the listed blocks (of every block for an empty list).
  Subscription subscribe(const std::vector<entities::Entity>& blocks, BlockEventCallback callback);
  // Changes of the error or pending state of the listed blocks (of every
  // block for an empty list).
  Subscription subscribeToBlockState(const std::vector<entities::Entity>& blocks, BlockStateCallback callback);
  Subscription subscribeToEditorState(NotificationCallback callback);
  Subscription subscribeToSettings(NotificationCallback callback);
  // Called at once, inside the operation that changed the role.
  Subscription subscribeToRoleChange(RoleCallback callback);
  Subscription subscribeToZoomLevel(NotificationCallback callback);
  Subscription subscribeToSelectionChange(NotificationCallback callback);
  // Called once per clicked block, with the block id.
  Subscription subscribeToBlockClicked(BlockIdCallback callback);
  Subscription subscribeToHistoryWithKind(HistoryCallback callback);
  Subscription subscribeToActiveSceneChange(NotificationCallback callback);
  Subscription subscribeToAssetSourceAdded(AssetSourceCallback callback);
  Subscription subscribeToAssetSourceRemoved(AssetSourceCallback callback);
  Subscription subscribeToAssetSourceUpdated(AssetSourceCallback callback);
  // Called with the page the carousel camera now shows.
  Subscription subscribeToCarouselPageChange(BlockIdCallback callback);
  // Called with each failure of the audio output device that
  // reportAudioDeviceFailure kept.
  Subscription subscribeToAudioDeviceFailure(ErrorCallback callback);

  // Keeps a failure of the audio output device for the next delivery; it
  // is dropped while no one subscribes to such failures.
  void reportAudioDeviceFailure(const Error& error);

  // Removes a subscription of any kind. Fails with
  // "EVENT.SUBSCRIPTION_NOT_FOUND" for an id that this service does not
  // hold (never issued, issued by another engine, or removed already).
  Result<void> unsubscribe(Subscription subscription);

  // Forgets the scene last seen, so that the next scene added counts as a
  // change of the active scene even when it is the same scene again. Called
  // at the start of every scene load.
  void forgetActiveScene();

  // Connects the collectors to every source of change: the two dispatchers
  // of the event dispatcher service, the scene registry's entity-destroyed
  // signal and, when one is registered, the asset registry. The
  // connections belong to `lifeTime`. Called once per engine, after the
  // component events are wired and all reflection data is registered. A
  // missing event dispatcher service or scene entities service ends the
  // process.
  void initEventCallbacks(core::ServiceRegistry& registry, utils::LifeTime& lifeTime);

  // Hands the collected changes to the subscribers, in passes until one
  // finds nothing new (at most ten per frame). Called by the event
  // delivery system once per frame.
  void deliverEvents();

  Impl& impl() { return *impl_; }

 private:
  // Shared with the collectors, which hold it weakly: a collector that
  // outlives the service does nothing.
  std::shared_ptr<Impl> impl_;
};

}  // namespace qor::events
