// The inside of the event subscription service: its subscriber tables, the
// changes collected since the last delivery, the collectors that record
// them and the per-type registration of collectors. Used by the service,
// its start-up wiring and delivery, and tests.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/entity_events.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/events/collected_blocks.h"
#include "engine/events/event_subscription_service.h"
#include "engine/events/event_types.h"

namespace qor::logger {
class ILoggerService;
}

namespace qor::events {

struct EventSubscriptionService::Impl : std::enable_shared_from_this<Impl> {
  using Entity = entities::Entity;
  template <typename Value>
  using Table = std::unordered_map<Subscription, Value>;

  Impl(entities::MainEntitiesService& main, entities::SceneEntitiesService& scene)
      : mainEntities(&main), sceneEntities(&scene) {}

  // The next id of the process: 1 first, never reused; past the last one
  // types::IdsUsedUpError (types/id_counter.h), before anything is kept.
  static Subscription nextSubscription();

  entities::MainEntitiesService* mainEntities;
  entities::SceneEntitiesService* sceneEntities;
  // Where diagnostics go; none until the collectors are connected.
  logger::ILoggerService* logger = nullptr;

  Table<BlockEventSubscriber> blockEventSubscribers;
  Table<NotificationCallback> editorStateSubscribers;
  Table<NotificationCallback> settingsSubscribers;
  Table<RoleCallback> roleSubscribers;
  Table<NotificationCallback> zoomLevelSubscribers;
  Table<NotificationCallback> selectionSubscribers;
  Table<BlockIdCallback> blockClickedSubscribers;
  Table<HistoryCallback> historySubscribers;
  Table<NotificationCallback> activeSceneSubscribers;
  Table<AssetSourceCallback> assetSourceAddedSubscribers;
  Table<AssetSourceCallback> assetSourceRemovedSubscribers;
  Table<AssetSourceCallback> assetSourceUpdatedSubscribers;
  Table<BlockStateSubscriber> blockStateSubscribers;
  Table<BlockIdCallback> carouselPageSubscribers;
  Table<ErrorCallback> audioDeviceFailureSubscribers;

  // Collected since the last delivery.
  CollectedBlocks createdBlocks;
  CollectedBlocks updatedBlocks;
  // The block markBlockUpdated put into updatedBlocks last (null once they
  // were taken out): a block that is in them already need not be looked up.
  Entity lastUpdatedBlock = ecs::nullEntity;
  CollectedBlocks destroyedBlocks;
  // The block changes already collected when a block-event subscription
  // was made: that subscriber does not hear them. A block changed again
  // after the subscription leaves the set; all entries go at the next
  // delivery.
  struct EarlierBlockChanges {
    CollectedBlocks created;
    CollectedBlocks updated;
    CollectedBlocks destroyed;
  };
  Table<EarlierBlockChanges> earlierBlockChanges;
  bool editorStateChanged = false;
  bool settingsChanged = false;
  bool zoomLevelChanged = false;
  bool selectionChanged = false;
  bool historyChanged = false;
  bool historyActivated = false;
  bool activeSceneChanged = false;
  // While true, the next scene added may count as a change of the active
  // scene; the delivery of such a change sets it again.
  bool activeSceneCheckArmed = true;
  std::vector<std::string> addedAssetSources;
  std::vector<std::string> removedAssetSources;
  std::set<std::string> updatedAssetSources;
  std::set<Entity> blockStateChangedBlocks;
  // The UUID text of the scene block seen last.
  std::string activeSceneUUID;
  std::vector<Entity> clickedBlocks;
  Entity carouselPage{0};
  bool carouselPageChanged = false;
  std::vector<Error> audioDeviceFailures;

  // --- collectors ------------------------------------------------------

  // Records a block as updated, unless the engine is preparing an export or
  // rendering thumbnails, or the entity is not a live, non-generated design
  // block.
  void markBlockUpdated(Entity e);
  void onDesignBlockAdded(Entity e);
  void onGeneratedBlockAdded(Entity e);
  void onEntityDestroyed(Entity e);
  void onAssetSourceAdded(const std::string& id);
  void onAssetSourceRemoved(const std::string& id);
  void onAssetSourceContentsChanged(const std::string& id);
  void onEditorStateChanged();
  void onSettingsChanged();
  // Calls every role subscriber at once.
  void onRoleChanged(core::EditorRole role);
  void onCameraUpdated();
  void onSelectionChanged();
  void onHistoryChanged();
  void onHistoryActivated();
  void onScenePropsAdded(Entity e);
  void onErrorStateAdded(Entity e);
  void onBlockStateChanged(Entity e);

  // True while the engine prepares a block for export or renders page
  // thumbnails: block and camera changes are not reported then.
  bool engineBusy() const;

  // --- listeners -------------------------------------------------------

  // A listener that calls `method` with the entity while this Impl lives.
  // For methods that only record and call no code of others, which
  // therefore cannot end this Impl while they run.
  EntityListener entityCall(void (Impl::*method)(Entity));
  // The same for a method that calls out (to the logger), holding a share of
  // this Impl while it runs.
  EntityListener entityCallHolding(void (Impl::*method)(Entity));
  // A listener of Event that calls `method` with the event's entity while
  // this Impl lives.
  template <typename Event>
  std::function<void(const Event&)> entityListener(void (Impl::*method)(Entity)) {
    return [call = entityCall(method)](const Event& event) { call(event.entity); };
  }
  // A listener of Event that calls `method` while this Impl lives; the
  // event is not read.
  template <typename Event>
  std::function<void(const Event&)> flagListener(void (Impl::*method)()) {
    return [weak = weak_from_this(), method](const Event&) {
      if (std::shared_ptr<Impl> self = weak.lock()) (self.get()->*method)();
    };
  }

  // markBlockUpdated for every update of a T component, at once.
  template <typename T>
  entities::ConnectionDisposable registerForComponentUpdate(EventDispatcherService& dispatchers) {
    return dispatchers.addImmediateEntityListener<entities::ComponentUpdatedEvent<T>>(
        entityCall(&Impl::markBlockUpdated));
  }
  // markBlockUpdated for every addition and removal of a T tag, at once;
  // appends the two connections (addition first) to `out`.
  template <typename T>
  void registerForTagUpdate(EventDispatcherService& dispatchers, std::vector<entities::ConnectionDisposable>& out) {
    out.push_back(dispatchers.addImmediateEntityListener<entities::ComponentAddedEvent<T>>(
        entityCall(&Impl::markBlockUpdated)));
    out.push_back(dispatchers.addImmediateEntityListener<entities::ComponentRemovedEvent<T>>(
        entityCall(&Impl::markBlockUpdated)));
  }

  // --- delivery --------------------------------------------------------

  // Hands the kept failures of the audio output device to their
  // subscribers, once each, before the passes.
  void deliverAudioDeviceFailures();
  // One delivery pass; false when it found nothing to deliver.
  bool deliverPass();
  // True when nothing was collected since the last pass, so that a pass
  // would only take out empty containers.
  bool nothingCollected() const;
};

}  // namespace qor::events
