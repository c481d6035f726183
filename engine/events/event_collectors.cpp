// The collectors: listeners that record what changed in the subscription
// service's collected-change members. Only the role-change collector calls
// subscribers itself.
#include <string_view>

#include "engine/assets/asset_registry.h"
#include "engine/events/event_subscription_impl.h"
#include "engine/logger/logger_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::events {

namespace {

constexpr std::string_view kErrorStateDiagnostic = "EventSubscriptionService::initEventCallbacks errorStateChanged";

}  // namespace

EntityListener EventSubscriptionService::Impl::entityCall(void (Impl::*method)(Entity)) {
  // Taking a share of the state and giving it back are two atomic steps on
  // every component change (a load makes tens of thousands); a look at
  // whether the state is still there costs a read.
  return [weak = weak_from_this(), self = this, method](Entity e) {
    if (!weak.expired()) (self->*method)(e);
  };
}

EntityListener EventSubscriptionService::Impl::entityCallHolding(void (Impl::*method)(Entity)) {
  return [weak = weak_from_this(), method](Entity e) {
    if (std::shared_ptr<Impl> self = weak.lock()) (self.get()->*method)(e);
  };
}

bool EventSubscriptionService::Impl::engineBusy() const {
  // A missing state is the default one: ordinary work.
  const auto* states = mainEntities->registry.findStorage<EngineState>();
  if (states == nullptr || states->empty()) return false;
  const std::uint32_t mode = states->get(states->at(0)).mode;
  return mode == 1 || mode == 2;
}

void EventSubscriptionService::Impl::markBlockUpdated(Entity e) {
  // The block marked last, told again (a block's components are told one
  // after the other): marking it again changes nothing.
  if (e == lastUpdatedBlock && earlierBlockChanges.empty()) return;
  if (engineBusy()) return;
  const ecs::Registry& scene = sceneEntities->registry;
  if (!scene.valid(e)) return;
  if (!scene.allOf<designblocks::DesignBlockType>(e)) return;
  if (scene.allOf<designblocks::GeneratedDesignBlockTag>(e)) return;
  // Blocks are mostly told in the order of their ids: the end is where a
  // new one goes.
  updatedBlocks.insert(e);
  lastUpdatedBlock = e;
  for (auto& [id, earlier] : earlierBlockChanges) earlier.updated.erase(e);
}

void EventSubscriptionService::Impl::onDesignBlockAdded(Entity e) {
  createdBlocks.insert(e);
  for (auto& [id, earlier] : earlierBlockChanges) earlier.created.erase(e);
}

// A block made and changed before its generator marked it generated (a
// page's title, marked right after it was made) is told neither as made
// nor as changed.
void EventSubscriptionService::Impl::onGeneratedBlockAdded(Entity e) {
  createdBlocks.erase(e);
  if (lastUpdatedBlock == e) {
    updatedBlocks.eraseNewest(e);
    lastUpdatedBlock = ecs::nullEntity;
  }
}

void EventSubscriptionService::Impl::onEntityDestroyed(Entity e) {
  // Announced before any component is removed, so the tags are still there.
  const ecs::Registry& scene = sceneEntities->registry;
  if (!scene.allOf<designblocks::DesignBlockTag>(e)) return;
  if (scene.allOf<designblocks::GeneratedDesignBlockTag>(e)) return;
  destroyedBlocks.insert(e);
  for (auto& [id, earlier] : earlierBlockChanges) earlier.destroyed.erase(e);
}

void EventSubscriptionService::Impl::onAssetSourceAdded(const std::string& id) { addedAssetSources.push_back(id); }

void EventSubscriptionService::Impl::onAssetSourceRemoved(const std::string& id) {
  removedAssetSources.push_back(id);
}

void EventSubscriptionService::Impl::onAssetSourceContentsChanged(const std::string& id) {
  updatedAssetSources.insert(id);
}

void EventSubscriptionService::Impl::onEditorStateChanged() { editorStateChanged = true; }

void EventSubscriptionService::Impl::onSettingsChanged() { settingsChanged = true; }

void EventSubscriptionService::Impl::onRoleChanged(core::EditorRole role) {
  // A copy, so that subscribers may subscribe and unsubscribe meanwhile.
  const Table<RoleCallback> snapshot = roleSubscribers;
  for (const auto& [id, callback] : snapshot) {
    if (callback) callback(role);
  }
}

void EventSubscriptionService::Impl::onCameraUpdated() {
  if (!engineBusy()) zoomLevelChanged = true;
}

void EventSubscriptionService::Impl::onSelectionChanged() { selectionChanged = true; }

void EventSubscriptionService::Impl::onHistoryChanged() { historyChanged = true; }

void EventSubscriptionService::Impl::onHistoryActivated() { historyActivated = true; }

void EventSubscriptionService::Impl::onScenePropsAdded(Entity e) {
  const ecs::Registry& scene = sceneEntities->registry;
  if (!scene.valid(e)) return;
  const auto* uuid = scene.tryGet<designblocks::UUID>(e);
  if (uuid == nullptr) return;
  if (activeSceneCheckArmed && uuid->value != activeSceneUUID) {
    activeSceneChanged = true;
    activeSceneCheckArmed = false;
  }
  activeSceneUUID = uuid->value;
}

void EventSubscriptionService::Impl::onErrorStateAdded(Entity e) {
  if (logger != nullptr) logger->log(logger::LogLevel::Debug, kErrorStateDiagnostic);
  onBlockStateChanged(e);
}

void EventSubscriptionService::Impl::onBlockStateChanged(Entity e) {
  // Runs when the queued events are delivered: the entity may be gone.
  const ecs::Registry& scene = sceneEntities->registry;
  if (!scene.valid(e)) return;
  // A render block stands for the design blocks it serves.
  if (const auto* served = scene.tryGet<designblocks::RenderBlockConnections>(e)) {
    for (Entity block : served->connections) {
      if (scene.valid(block)) blockStateChangedBlocks.insert(block);
    }
    return;
  }
  blockStateChangedBlocks.insert(e);
}

}  // namespace qor::events
