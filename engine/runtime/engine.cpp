/*
 * Sets up an engine inside a service registry it does not own and then runs it frame by frame.
 * Construction adds services, lets the modules register theirs in order, and ends with the
 * systems, the signal connections and the singleton components. An update first decides whether
 * the frame can be skipped; if not, it commits the waiting command batches one at a time and runs
 * all systems after each, then delivers events once at the end. The idle gate carries the change
 * counts from one update to the next, and the lifetime holds the signal connections until the
 * engine goes.
 */
#include "engine/runtime/engine.h"
#include "engine/runtime/idle_pass.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/audio/audio_context.h"
#include "engine/audio/audio_service.h"
#include "engine/commands/command_queue.h"
#include "engine/commands/execute.h"
#include "engine/compression/compression_service.h"
#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/editor/pages/page_tree_watch.h"
#include "engine/entities/component_events.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_group.h"
#include "engine/entities/system_service.h"
#include "engine/entities/update_time_service.h"
#include "engine/events/event_delivery_system.h"
#include "engine/events/event_subscription_service.h"
#include "engine/export/thumbnail_generator_service.h"
#include "engine/layout/layout_systems.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/timing_freshness.h"
#include "engine/platform/platform_service.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/runtime/component_event_wiring.h"
#include "engine/runtime/engine_scene_passes.h"
#include "engine/runtime/schedule.h"
#include "engine/scene/current_page_candidates.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_change_tracker.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/selection/auto_select_page.h"
#include "engine/selection/hit_test_result_to_selection.h"
#include "engine/selection/input_system.h"
#include "engine/selection/multi_selection_frame.h"
#include "engine/serialize/block_type_keys_seen.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/settings/settings_events.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"
#include "engine/utils/lifetime.h"

namespace qor {

using entities::Entity;
using entities::MainEntitiesService;
using entities::SceneEntitiesService;

struct QOREngine::Impl {
  // The notification group, run once after the last pass of every update.
  std::unique_ptr<entities::ISystem> finalSystem;
  // The engine's connections to service and registry signals.
  utils::LifeTime lifetime;
  // Whether the next pass has anything to do.
  runtime::IdlePassGate idlePass;
};

namespace {

// A steady clock does not jump when the system time is set. Its zero point is arbitrary, so the
// readings are useful as differences only.
std::uint64_t steadyNanoseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The difference is made signed before the division, so a `to` slightly before `from` gives a
// small negative time and not a huge one. 1,500,000,000 nanoseconds become 1.5.
double secondsBetween(std::uint64_t from, std::uint64_t to) {
  return static_cast<double>(static_cast<std::int64_t>(to - from)) / 1000000000.0;
}

// The first reading of the clock starts it.
void startClockOnce(transitions::UpdateTimeService& clock, std::uint64_t now) {
  // A start time of 0 stands for a clock that has not been started.
  if (clock.startTime != 0) return;
  clock.startTime = now;
  clock.lastUpdateTime = now;
}

// Starts a frame on the clock.
void startFrame(transitions::UpdateTimeService& clock) {
  const std::uint64_t now = steadyNanoseconds();
  startClockOnce(clock, now);
  clock.elapsedTime = secondsBetween(clock.startTime, now);
  // Must be computed before lastUpdateTime is overwritten, or it would be 0 in every frame. In the
  // first frame both times are 0, because the clock has just been started with the same reading.
  clock.deltaTime = secondsBetween(clock.lastUpdateTime, now);
  clock.lastUpdateTime = now;
}

// Ends a frame on the clock: how long it took.
void endFrame(transitions::UpdateTimeService& clock) {
  const std::uint64_t end = steadyNanoseconds();
  startClockOnce(clock, end);
  clock.updateDuration = secondsBetween(clock.lastUpdateTime, end);
}

// The root scene: the entity a view over the root-scene tags visits first,
// or the null entity.
Entity findRootScene(SceneEntitiesService& scene) {
  const auto* roots = scene.registry.findStorage<scene::RootSceneTag>();
  if (roots == nullptr || roots->empty()) return entities::nullEntity;
  return *roots->begin();
}

// The render count of the root scene, when it is alive and has one.
std::optional<std::uint64_t> renderCountOf(SceneEntitiesService& scene, Entity root) {
  // The caller keeps the root across the command batches, and one of them may have destroyed it.
  if (!scene.registry.valid(root)) return std::nullopt;
  const auto* metrics = scene.registry.tryGet<scene::SceneRenderMetrics>(root);
  if (metrics == nullptr) return std::nullopt;
  return metrics->frameCount;
}

// Patches the engine update marker once (creating it when it is gone), so
// every system that depends on it is marked once per update.
void markEngineUpdate(MainEntitiesService& main) {
  auto& markers = main.registry.storage<EngineUpdateTag>();
  // Construction creates a marker already; this covers one that was removed since, for example
  // with its entity.
  if (markers.empty()) {
    const Entity entity = main.registry.create();
    main.registry.emplace<EngineUpdateTag>(entity);
  }
  // Patching without changing a value is enough to report the component as updated. The storage
  // has at least one entry here, so the index cannot wrap below 0.
  main.registry.patch<EngineUpdateTag>(markers.at(markers.size() - 1));
}

// Listeners of the engine-level bridges.
void publishHistoryBufferUpdate(events::EventDispatcherService& dispatchers,
                                const entities::ComponentUpdatedEvent<editor::HistoryBuffer>& event) {
  entities::forwardComponentEvent(dispatchers, event);
}
// The state itself is not passed on: listeners learn that it changed and read the current one
// themselves.
void publishEditorStateChanged(events::EventDispatcherService& dispatchers,
                               const entities::ComponentUpdatedEvent<editor::EditorState>& /*event*/) {
  entities::forwardComponentEvent(dispatchers, editor::EditorStateChangedEvent{});
}
void publishResourceReady(events::EventDispatcherService& dispatchers, const std::string& /*uri*/) {
  entities::forwardComponentEvent(dispatchers, resource::ResourceReadyEvent{});
}

// Hands the connection to the lifetime, which ends it when it is disposed of.
void keep(utils::LifeTime& lifetime, ecs::Connection connection) {
  lifetime.add(std::make_unique<entities::ConnectionDisposable>(std::move(connection)));
}

// The error that answers the commands of a pass that failed.
Error passFailedError(std::exception_ptr failure) {
  std::string message = "unknown failure";
  // An exception pointer can be read only by throwing it again. Anything not derived from
  // std::exception has no message to take, so the default text stays.
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& exception) {
    message = exception.what();
  } catch (...) {
  }
  return makeError(ErrorId::BINDING_HOST_CALLBACK_THREW, {{"operation", std::string("update")}, {"message", message}});
}

}  // namespace

QOREngine::QOREngine(core::ServiceRegistry& services, core::ModuleRegistry& modules,
                     const std::shared_ptr<compute::IComputeContext>& computeContext,
                     const std::shared_ptr<audio::AudioContext>& audioContext, int instanceNumber)
    : QOREngine(services, modules, computeContext, audioContext, instanceNumber, defaultEngineModules()) {}

// Keeps a pointer to the services, so the registry has to outlive the engine. The module list can
// be chosen here, while the shorter constructor passes the default one.
QOREngine::QOREngine(core::ServiceRegistry& services, core::ModuleRegistry& modules,
                     const std::shared_ptr<compute::IComputeContext>& computeContext,
                     const std::shared_ptr<audio::AudioContext>& audioContext, int instanceNumber,
                     const EngineModuleList& moduleOrder)
    : services_(&services), impl_(std::make_unique<Impl>()) {
  construct(computeContext, audioContext, instanceNumber, modules, moduleOrder);
}

// Destroys the lifetime (disposing what the creator left in it), then the
// notification group. No service is touched.
QOREngine::~QOREngine() {
  impl_->lifetime.dispose();
  impl_->finalSystem.reset();
}

void QOREngine::construct(const std::shared_ptr<compute::IComputeContext>& computeContext,
                          const std::shared_ptr<audio::AudioContext>& audioContext, int instanceNumber,
                          core::ModuleRegistry& modules, const EngineModuleList& moduleOrder) {
  core::ServiceRegistry& services = *services_;
  services.add(std::make_unique<platform::PlatformReferenceService>(static_cast<std::uint32_t>(instanceNumber)));
  services.add(std::make_unique<editor::SceneSerializer>());
  services.add(std::make_unique<serialize::BlockTypeKeysSeen>());
  services.add(std::make_unique<compression::CompressionService>());
  // Registered only when there is a context, like the audio service further down, so code that
  // uses either must be prepared to find none.
  if (computeContext) services.add(std::make_unique<compute::SkiaComputeService>(computeContext));

  // Each module registers before the next one exists, so it may rely on
  // everything registered so far.
  for (const EngineModuleEntry& entry : moduleOrder) {
    core::IModule& module = modules.add(entry.key, entry.create());
    module.initialize(services);
  }

  // The passes over the whole scene run the systems the schedule sets up.
  services.add<entities::ScenePasses>(std::make_unique<runtime::EngineScenePasses>());
  // What the reads of durations and time offsets last brought up to date.
  services.add(std::make_unique<operations::TimingFreshness>());
  services.add(std::make_unique<viewport::ViewportCullingService>());
  services.add(std::make_unique<scene::SortingOrderChangeTracker>());
  services.add(std::make_unique<scene::CurrentPageCandidates>());
  services.add(std::make_unique<editor::PageTreeWatch>());
  if (audioContext) services.add(std::make_unique<audio::AudioService>(audioContext));

  // These steps come after all registrations, because connecting the signals fetches services that
  // are not added in this function, such as the entity registries and the event dispatcher. The
  // modules, or whoever made the registry, must have provided them.
  setupSystems();
  setupSignalHandlers();
  createSingletons();

  // Kept apart from the scheduled systems: those run once for each batch, this group once for each
  // update.
  auto notification = std::make_unique<entities::SystemGroup>("Notification System Group");
  notification->addSystem(std::make_unique<events::EventDeliverySystem<>>());
  impl_->finalSystem = std::move(notification);
}

// Each component gets an entity of its own in the main registry, and there should be one of each,
// since they are looked up by type alone. They are created after the signals are connected.
void QOREngine::createSingletons() {
  auto& registry = services_->get<MainEntitiesService>().registry;
  registry.emplace<EngineUpdateTag>(registry.create());
  registry.emplace<EngineState>(registry.create());
  registry.emplace<settings::QORSettings>(registry.create());
  registry.emplace<inputs::InputState>(registry.create());
  registry.emplace<editor::EditorState>(registry.create());
}

void QOREngine::setupSignalHandlers() {
  core::ServiceRegistry& services = *services_;
  auto& scene = services.get<SceneEntitiesService>();
  auto& main = services.get<MainEntitiesService>();
  // Fetched in the way that allows for a missing service; without the registry, the resource event
  // is simply not connected.
  auto* resources = services.getService<resource::ResourceRegistry>();
  auto& dispatchers = services.get<events::EventDispatcherService>();
  utils::LifeTime& lifetime = impl_->lifetime;

  runtime::wireSceneComponentEvents(lifetime, scene, dispatchers);

  keep(lifetime, ecs::Sink{main.getComponentUpdatedSignal<editor::HistoryBuffer>()}
                     .connect<&publishHistoryBufferUpdate>(dispatchers));
  // Bound to this engine, so the connection must end before the engine does. The destructor sees
  // to that by disposing of the lifetime first.
  keep(lifetime, ecs::Sink{scene.getEntityDestroyedSignal()}.connect<&QOREngine::onEntityDestroyed>(*this));
  if (resources != nullptr) {
    keep(lifetime, ecs::Sink{resources->resourceFinished}.connect<&publishResourceReady>(dispatchers));
  }
  keep(lifetime, ecs::Sink{main.getComponentUpdatedSignal<editor::EditorState>()}
                     .connect<&publishEditorStateChanged>(dispatchers));
  settings::connectSettingsChangedEvents(lifetime, main, dispatchers);

  services.get<events::EventSubscriptionService>().initEventCallbacks(services, lifetime);
}

// Reports the removal of a design block and ignores other entities. It reads the tags of the
// destroyed entity, so it depends on the signal arriving while they are still in their storages.
void QOREngine::onEntityDestroyed(const entities::EntityDestroyedEvent& event) {
  auto& scene = services_->get<SceneEntitiesService>();
  auto& dispatchers = services_->get<events::EventDispatcherService>();
  const auto* blocks = scene.registry.findStorage<designblocks::DesignBlockTag>();
  if (blocks == nullptr || !blocks->contains(event.entity)) return;
  const auto* generated = scene.registry.findStorage<designblocks::GeneratedDesignBlockTag>();
  // Blocks carrying the generated tag are left out, so listeners are not told about their removal.
  if (generated != nullptr && generated->contains(event.entity)) return;
  entities::forwardComponentEvent(dispatchers, DesignBlockRemovedEvent{event.entity});
}

// Returns whether anything may have changed: work is pending, a batch reported a change, batches
// are left over, or the root scene was rendered again. A skipped frame returns false.
bool QOREngine::update() {
  core::ServiceRegistry& services = *services_;
  auto& queue = services.get<commands::CommandQueue>();
  auto& main = services.get<MainEntitiesService>();
  auto& scene = services.get<SceneEntitiesService>();
  auto& systems = services.get<entities::SystemService>();
  auto& clock = services.get<transitions::UpdateTimeService>();

  const Entity root = findRootScene(scene);
  const auto* resources = services.getService<resource::ResourceRegistry>();
  // Pending blocks, loads and thumbnails can finish without touching a component, so they rule out
  // skipping the frame and make the result true.
  const bool busy = schedule::registryHas<designblocks::PendingState>(scene) ||
                    schedule::registryHas<designblocks::ExternalPendingState>(scene) ||
                    (resources != nullptr && resources->hasPendingLoads()) ||
                    schedule::serviceIsBusy(services.getService<media::ThumbnailGeneratorService>());

  // A frame is never begun inside a pass over the systems.
  if (auto outside = systems.passGuard.outside("the frame"); !outside.hasValue()) {
    throw std::runtime_error(outside.error().getMessageText());
  }

  // Runs for skipped frames too. Otherwise the first full frame after a quiet time would get all
  // of that time as its delta.
  startFrame(clock);
  runtime::IdlePassGate& idlePass = impl_->idlePass;
  // Nothing changed since a pass that changed nothing, and nothing waits:
  // the frame only delivers what events there are.
  if (!busy && idlePass.maySkip(services, entities::changeCountsNow(scene, main))) {
    // Events can be waiting even when no system has work, so they are delivered here as well.
    impl_->finalSystem->runIfDue(services);
    endFrame(clock);
    return false;
  }

  queue.beginUpdate();
  bool changed = busy;
  // When busy, the result is already true and the count is not needed. A scene without a count
  // starts from 0, so a first count of 1 is seen as a change.
  const std::uint64_t startCount = busy ? 0 : renderCountOf(scene, root).value_or(0);
  markEngineUpdate(main);
  // The call stands first in the condition on purpose: written as `changed || runBatches()`, it
  // would skip the batches whenever the engine is busy.
  if (runBatches()) changed = true;
  // Batches beyond this update's limit wait for the next one.
  if (queue.hasWaitingBatches()) changed = true;

  // The count is compared only if nothing else reported a change. For example, 41 before and 42
  // after means the scene was rendered. A root that is gone has no count and adds no change.
  const bool result = changed || [&] {
    const std::optional<std::uint64_t> count = renderCountOf(scene, root);
    return count.has_value() && *count != startCount;
  }();

  // Comes after all batches, so events raised by their passes go out in the same update.
  impl_->finalSystem->runIfDue(services);
  endFrame(clock);
  return result;
}

// Gives each batch a full pass of its own: with two batches, the systems run for the first before
// the second is committed, so its commands find an up-to-date scene.
bool QOREngine::runBatches() {
  core::ServiceRegistry& services = *services_;
  auto& queue = services.get<commands::CommandQueue>();
  auto& main = services.get<MainEntitiesService>();
  auto& scene = services.get<SceneEntitiesService>();
  runtime::IdlePassGate& idlePass = impl_->idlePass;
  bool changed = false;
  while (std::optional<commands::CommandBuffer> batch = queue.takeBatch()) {
    if (commands::CommandQueue::commitBatch(*batch, main)) changed = true;
    try {
      // Counted after the commit and again after the hooks, so the gate compares the pass alone.
      // Equal counts mean a pass that changed nothing, which is what allows a later frame to be
      // skipped.
      idlePass.passStarting(entities::changeCountsNow(scene, main));
      services.runPreUpdateHooks();
      runSchedule();
      services.runPostUpdateHooks();
      idlePass.passEnded(entities::changeCountsNow(scene, main));
    } catch (...) {
      idlePass.passFailed();
      // The batch is local to the loop and is lost once the exception leaves, so its commands get
      // their answer first.
      commands::CommandQueue::failBatch(*batch, main, passFailedError(std::current_exception()));
      // Leaves update() as well, so the final system and the end of the frame are not reached, and
      // batches not yet taken stay in the queue.
      throw;
    }
  }
  return changed;
}

void QOREngine::runSchedule() {
  core::ServiceRegistry& services = *services_;
  auto& systems = services.get<entities::SystemService>();
  // A pass over the systems of its own: the service hooks around it may
  // bring the scene up to date (what they finish goes on with the
  // operations that asked for it), the systems inside it only at a door.
  auto pass = systems.passGuard.enter("the frame");
  if (!pass.hasValue()) throw std::runtime_error(pass.error().getMessageText());
  // Indexed: the list is fixed once built, but a system may look at it.
  for (std::size_t i = 0; i < systems.systems.size(); ++i) systems.systems[i]->runIfDue(services);
}

// Whatever a caller adds here is disposed of with the engine's own connections, at the start of
// the destructor.
utils::LifeTime& QOREngine::getLifeTime() { return impl_->lifetime; }

Result<void> QOREngine::execute(const std::string& name, const commands::Arguments& arguments,
                                const commands::CallbackFn& callback) {
  // Qualified because the member of the same name hides the free function; without the prefix, the
  // call would look only at the member.
  return qor::execute(*services_, name, arguments, callback);
}

entities::ISystem& QOREngine::getFinalSystem() { return *impl_->finalSystem; }

}  // namespace qor
