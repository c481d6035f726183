// A small engine for the event tests: the entity services, the event bus,
// the subscription service with its collectors connected, an asset registry
// and a logger that keeps what it is given. Component events are wired as
// the engine wires them, except the transform lock's.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/assets/external_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/entities/component_events.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/events/event_delivery_system.h"
#include "engine/events/event_subscription_impl.h"
#include "engine/events/event_subscription_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/utils/lifetime.h"

namespace qor::events::testing {

using entities::Entity;

// An asset source with nothing in it.
inline std::unique_ptr<assets::IAssetSource> emptyAssetSource() {
  return std::make_unique<assets::ExternalAssetSource>(assets::ExternalAssetSource::Functions{});
}

class KeepingLogger : public logger::ILoggerService {
 public:
  KeepingLogger() { threshold = logger::LogLevel::Trace; }
  void write(logger::LogLevel, const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// An engine's worth of services, built in the order the engine builds them.
struct MiniEngine {
  MiniEngine() {
    logger = &services.add(std::make_unique<KeepingLogger>());
    main = &services.add(std::make_unique<entities::MainEntitiesService>());
    scene = &services.add(std::make_unique<entities::SceneEntitiesService>());
    subscriptions = &services.add(std::make_unique<EventSubscriptionService>(*main, *scene));
    dispatchers = &services.add(std::make_unique<EventDispatcherService>());
    assets = &services.add(std::make_unique<assets::AssetRegistry>());
    state = main->registry.create();
    main->registry.emplace<EngineState>(state);

    wire<designblocks::DesignBlockTag>();
    wire<designblocks::GeneratedDesignBlockTag>();
    wire<designblocks::HiddenTag>();
    wire<designblocks::Camera>();
    wire<designblocks::SceneProps>();
    wire<designblocks::ErrorState>();
    wire<designblocks::PendingState>();
    wire<selection::SelectedTag>();
    wire<layout::Position>();
    wire<types::Opacity>();
    entities::connectComponentEvents<editor::HistoryBuffer>(lifeTime, *main, *dispatchers);
    subscriptions->initEventCallbacks(services, lifeTime);
  }
  ~MiniEngine() { lifeTime.dispose(); }

  template <typename T>
  void wire() {
    entities::connectComponentEvents<T>(lifeTime, *scene, *dispatchers);
  }

  // An engine event, raised as the engine raises it: queued, then at once.
  template <typename Event>
  void raise(const Event& event) {
    dispatchers->queuedDispatcher.enqueue(Event{event});
    dispatchers->immediateDispatcher.trigger(event);
  }

  // A design block with its type, UUID, opacity and tag.
  Entity block(const std::string& uuid = "block") {
    ecs::Registry& r = scene->registry;
    const Entity e = r.create();
    r.emplace<designblocks::DesignBlockType>(e, designblocks::DesignBlockType{"//velmar.qor/graphic"});
    r.emplace<designblocks::UUID>(e, designblocks::UUID{uuid});
    r.emplace<types::Opacity>(e);
    r.emplace<designblocks::DesignBlockTag>(e);
    return e;
  }

  // Raises the opacity's update event.
  void setOpacity(Entity e, float value) {
    scene->registry.patch<types::Opacity>(e, [value](types::Opacity& o) { o.value = value; });
  }

  void setMode(std::uint32_t mode) { main->registry.get<EngineState>(state).mode = mode; }

  // The end of a frame.
  void deliver() { deliverFrameEvents(services); }

  EventSubscriptionService::Impl& impl() { return subscriptions->impl(); }

  core::ServiceRegistry services;
  // Disposed before the services go.
  utils::LifeTime lifeTime;
  KeepingLogger* logger = nullptr;
  entities::MainEntitiesService* main = nullptr;
  entities::SceneEntitiesService* scene = nullptr;
  EventSubscriptionService* subscriptions = nullptr;
  EventDispatcherService* dispatchers = nullptr;
  assets::AssetRegistry* assets = nullptr;
  Entity state = entities::nullEntity;
};

// Records the block events given to a subscriber, one list per call.
struct BlockEventLog {
  BlockEventCallback callback() {
    return [this](const std::vector<EntityEvent>& events) { calls.push_back(events); };
  }
  std::vector<std::vector<EntityEvent>> calls;
};

inline EntityEvent created(Entity e) { return {e, EntityEventType::Created}; }
inline EntityEvent updated(Entity e) { return {e, EntityEventType::Updated}; }
inline EntityEvent destroyed(Entity e) { return {e, EntityEventType::Destroyed}; }

}  // namespace qor::events::testing
