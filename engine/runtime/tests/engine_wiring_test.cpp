// The component event wiring: which changes reach the event bus, on which
// dispatcher and when, and the engine-level events.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/animation_system.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/ecs/signal.h"
#include "engine/editor/selection/drag_selection.h"
#include "engine/editor/selection/hover_highlight_system.h"
#include "engine/editor/selection/multi_selection_system.h"
#include "engine/editor/selection/selection_system.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/layout/layout_systems.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/engine_startup.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/selection/auto_select_page.h"
#include "engine/selection/hit_test_result_to_selection.h"
#include "engine/selection/multi_selection_frame.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"

namespace qor {
namespace {

using entities::Entity;
using testing::EngineHarness;

// Collects the entities of the events of one type that a dispatcher delivers.
// The listener is a member function bound to the collector, not a callable
// the signal owns: the tests make collectors for the three events of dozens
// of component types, and each callable type compiled a shared owner of its
// own (a third of the code of this executable's batch).
template <typename Event>
class Collector {
 public:
  // The `template` keyword is needed because the type of the sink depends on Event. The connection
  // is tied to this object's address, so the collector must stay where it was built.
  explicit Collector(ecs::Dispatcher& dispatcher)
      : connection_(dispatcher.sink<Event>().template connect<&Collector::receive>(*this)) {}
  // A copy would not be the object the dispatcher calls, so its list would silently stop growing.
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;
  std::vector<Entity> received;

 private:
  void receive(const Event& event) {
    // An event type without an `entity` member is recorded as nullEntity, so the size of the list
    // still counts the deliveries.
    if constexpr (requires { event.entity; }) {
      received.push_back(event.entity);
    } else {
      received.push_back(entities::nullEntity);
    }
  }

  // Declared after `received` and therefore destroyed before it: the list still exists while the
  // connection is torn down.
  ecs::ScopedConnection connection_;
};

class WiringTest : public ::testing::Test {
 protected:
  // Runs one update before the test body, so what the first frame raises is over before a test
  // connects its collectors.
  WiringTest() : dispatchers(harness.services().get<events::EventDispatcherService>()) { harness.engine().update(); }

  // Events in this dispatcher wait for the end of an engine update, while the immediate one calls
  // its listeners during the registry change itself. A test that never updates can therefore count
  // what is waiting here.
  ecs::Dispatcher& queued() { return dispatchers.queuedDispatcher; }
  ecs::Dispatcher& immediate() { return dispatchers.immediateDispatcher; }
  entities::SceneEntitiesService& scene() { return harness.scene(); }
  entities::MainEntitiesService& main() { return harness.main(); }

  template <typename T>
  Entity singleton() {
    // Needs at least one T in the main registry, because an empty storage has no last index. With
    // a single record this is at(0); with several it is the last in storage.
    const auto& storage = main().registry.storage<T>();
    return storage.at(storage.size() - 1);
  }

  // Declared before `dispatchers`, which the constructor takes from the services of this harness.
  EngineHarness harness;
  events::EventDispatcherService& dispatchers;
};

TEST_F(WiringTest, AnAddedComponentIsQueuedAndDeliveredAtOnce) {
  Collector<entities::ComponentAddedEvent<layout::Position>> now(immediate());
  // Queued for a listener of the frame's delivery (one nobody listens to is not queued).
  Collector<entities::ComponentAddedEvent<layout::Position>> later(queued());
  const Entity block = scene().registry.create();
  scene().registry.emplace<layout::Position>(block);
  // No update lies between the emplace and this check, so the delivery took place inside emplace.
  EXPECT_EQ(now.received, std::vector<Entity>{block});
  EXPECT_EQ(queued().size<entities::ComponentAddedEvent<layout::Position>>(), 1u);

  // The main registry is not wired for it.
  main().registry.emplace<layout::Position>(main().registry.create());
  // Both counts stay at 1 after the same change in the main registry, so neither dispatcher heard
  // of it.
  EXPECT_EQ(now.received.size(), 1u);
  EXPECT_EQ(queued().size<entities::ComponentAddedEvent<layout::Position>>(), 1u);
}

TEST_F(WiringTest, EveryPatchIsDeliveredOnceAtTheEndOfTheUpdateInOrder) {
  Collector<entities::ComponentUpdatedEvent<types::Opacity>> later(queued());
  const Entity first = scene().registry.create();
  const Entity second = scene().registry.create();
  // Adding raises an added event, not an updated one, so these two lines leave no trace in
  // `later`.
  scene().registry.emplace<types::Opacity>(first);
  scene().registry.emplace<types::Opacity>(second);
  // The order is deliberately not the order of creation, and one entity is patched twice. That
  // tells delivery in patch order from delivery in entity order, and from merging per entity.
  scene().registry.patch<types::Opacity>(second);
  scene().registry.patch<types::Opacity>(first);
  scene().registry.patch<types::Opacity>(second);
  // Patched three times and nothing received yet: this dispatcher holds its events until the
  // update.
  EXPECT_TRUE(later.received.empty());
  harness.engine().update();
  EXPECT_EQ(later.received, (std::vector<Entity>{second, first, second}));
  harness.engine().update();
  // Delivery empties the queue, so the second update does not repeat the three events.
  EXPECT_EQ(later.received.size(), 3u);
}

// The 51 scene components whose changes reach the event bus.
template <typename... T>
struct SceneComponents {};
using WiredSceneComponents = SceneComponents<
    designblocks::CommonDesignBlockProps, layout::Position, layout::Size, designblocks::DesignBlockFrame,
    scene::EulerRotation, scene::Scale, types::Crop, types::Opacity, types::BlendMode, types::FillColor,
    types::GradientBase, designblocks::Fill, designblocks::DesignBlockShape, types::BackgroundColor, types::Stroke,
    types::DropShadow, designblocks::OutOfPageTag, designblocks::DesignBlockTag, designblocks::GeneratedDesignBlockTag,
    designblocks::HiddenTag, text::SelectedTextEditingStyle, designblocks::DesignBlockScopes, scene::Children,
    scene::Parent, designblocks::DisableSelectionTag, selection::SelectedTag, designblocks::PendingState,
    designblocks::ErrorState, designblocks::ExternalPendingState, designblocks::ExternalErrorState,
    designblocks::ClippedTag, designblocks::DesignBlockEffectsStack, designblocks::Blur, designblocks::DisabledTag,
    designblocks::IsPlayingTag, designblocks::PlaybackTime, designblocks::ExcludedInCurrentPlaybackFrameTag,
    designblocks::PlaybackControl, designblocks::Trim, designblocks::TimeOffset, designblocks::Duration,
    designblocks::SoloPlaybackTag, text::TextEditingState, designblocks::TextRunProps, designblocks::IsPlaceholderTag,
    designblocks::PlaceholderBehavior, designblocks::PlaceholderControls, designblocks::DesignBlockMetadata,
    animation::BlockAnimations, animation::AnimationEasing, animation::TextAnimationProps>;

// Adds, patches and removes a T on a scene entity and on a main entity;
// returns how many events of each kind the queued dispatcher holds, and
// checks that the immediate one saw the same.
template <typename T>
std::array<std::size_t, 3> changeOnce(entities::SceneEntitiesService& scene,
                                      entities::MainEntitiesService& main, events::EventDispatcherService& bus) {
  // The immediate collectors live through the changes to both registries, so they would also catch
  // an event raised by the main one.
  Collector<entities::ComponentAddedEvent<T>> added(bus.immediateDispatcher);
  Collector<entities::ComponentUpdatedEvent<T>> updated(bus.immediateDispatcher);
  Collector<entities::ComponentRemovedEvent<T>> removed(bus.immediateDispatcher);
  // Listeners of the frame's delivery, for which the changes are queued.
  Collector<entities::ComponentAddedEvent<T>> addedLater(bus.queuedDispatcher);
  Collector<entities::ComponentUpdatedEvent<T>> updatedLater(bus.queuedDispatcher);
  Collector<entities::ComponentRemovedEvent<T>> removedLater(bus.queuedDispatcher);
  // Main comes first and the scene second, with identical changes. If the main registry were wired
  // too, each count would be 2 instead of 1.
  for (ecs::Registry* registry : {&main.registry, &scene.registry}) {
    const Entity e = registry->create();
    registry->emplace<T>(e);
    registry->patch<T>(e);
    registry->remove<T>(e);
  }
  // Read without running an update, which would deliver the events and leave the sizes at zero.
  const std::array<std::size_t, 3> queued{bus.queuedDispatcher.size<entities::ComponentAddedEvent<T>>(),
                                          bus.queuedDispatcher.size<entities::ComponentUpdatedEvent<T>>(),
                                          bus.queuedDispatcher.size<entities::ComponentRemovedEvent<T>>()};
  // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
  // inside the template list and the braces.
  EXPECT_EQ((std::array<std::size_t, 3>{added.received.size(), updated.received.size(), removed.received.size()}),
            queued);
  return queued;
}

template <typename T>
void expectOneEventPerChange(entities::SceneEntitiesService& scene, entities::MainEntitiesService& main,
                             events::EventDispatcherService& bus) {
  // Names the component in a failure message; the expectation is on the same source line for each
  // type and would not tell them apart.
  SCOPED_TRACE(core::demangledTypeName(typeid(T)));
  // Added, updated and removed, in that order. The main registry contributes 0 to each and the
  // scene 1, so a missing wire shows as 0 and a doubled one as 2.
  EXPECT_EQ(changeOnce<T>(scene, main, bus), (std::array<std::size_t, 3>{1, 1, 1}));
}

// The unnamed last parameter carries no data; it lets the compiler deduce the pack T from the list
// type. The comma fold then checks the types in list order.
template <typename... T>
void expectEachWiredOnceInTheSceneOnly(entities::SceneEntitiesService& scene,
                                       entities::MainEntitiesService& main, events::EventDispatcherService& bus,
                                       SceneComponents<T...>) {
  (expectOneEventPerChange<T>(scene, main, bus), ...);
}

TEST_F(WiringTest, EachListedSceneComponentRaisesOneEventPerChangeInTheSceneRegistryOnly) {
  // All types share one engine. No update runs between them, so nothing is delivered from the
  // queue along the way, but the counts are taken per event type and do not mix.
  expectEachWiredOnceInTheSceneOnly(scene(), main(), dispatchers, WiredSceneComponents{});
}

TEST_F(WiringTest, ReflectedPropsComponentsAreWired) {
  // SolidColor is not in the list above, so this covers a component that is wired by another way
  // than by being named there.
  Collector<entities::ComponentUpdatedEvent<designblocks::SolidColor>> now(immediate());
  const Entity fill = scene().registry.create();
  scene().registry.emplace<designblocks::SolidColor>(fill);
  scene().registry.patch<designblocks::SolidColor>(fill);
  // The emplace is not seen by this collector; the single entry comes from the patch.
  EXPECT_EQ(now.received, std::vector<Entity>{fill});
}

TEST_F(WiringTest, DestroyingADesignBlockAnnouncesItsRemovalWhileItsComponentsCanBeRead) {
  Collector<DesignBlockRemovedEvent> removed(immediate());
  std::vector<bool> readable;
  // A callable is used instead of a Collector because the component has to be looked up while the
  // event is being delivered. After destroyEntity returns it would be gone in any case.
  ecs::ScopedConnection watch =
      immediate().sink<entities::ComponentRemovedEvent<layout::Size>>().connectCallable(
          [this, &readable](const entities::ComponentRemovedEvent<layout::Size>& event) {
            // tryGet gives null for a component that is no longer there, so false would mean that
            // the event came after the removal.
            readable.push_back(scene().registry.tryGet<layout::Size>(event.entity) != nullptr);
          });

  auto makeBlock = [this](bool designBlock, bool generated) {
    const Entity e = scene().registry.create();
    // Each of the three entities gets a Size, so each destruction raises the removal event that
    // `watch` listens to, whatever its tags are.
    scene().registry.emplace<layout::Size>(e);
    if (designBlock) scene().registry.emplace<designblocks::DesignBlockTag>(e);
    if (generated) scene().registry.emplace<designblocks::GeneratedDesignBlockTag>(e);
    return e;
  };
  const Entity block = makeBlock(true, false);
  const Entity generated = makeBlock(true, true);
  const Entity plain = makeBlock(false, false);
  scene().destroyEntity(block);
  scene().destroyEntity(generated);
  scene().destroyEntity(plain);
  // Only the block with the design block tag and without the generated tag is announced. The
  // generated one is left out although it carries both, and the plain one has neither.
  EXPECT_EQ(removed.received, std::vector<Entity>{block});
  // The component events, in contrast, come for all three, and the Size could be read each time.
  EXPECT_EQ(readable, (std::vector<bool>{true, true, true}));
}

TEST_F(WiringTest, MutedSceneChangesRaiseNoEvents) {
  Collector<entities::ComponentAddedEvent<types::Crop>> now(immediate());
  Collector<entities::ComponentAddedEvent<types::Crop>> later(queued());
  {
    // The guard is confined to this block, so the muting is over again when the expectations run.
    entities::ComponentEventsMute mute(scene());
    scene().registry.emplace<types::Crop>(scene().registry.create());
  }
  EXPECT_TRUE(now.received.empty());
  // Checked after the guard has gone: muted changes are dropped, not held back and queued later.
  EXPECT_EQ(queued().size<entities::ComponentAddedEvent<types::Crop>>(), 0u);
}

TEST_F(WiringTest, EngineLevelEventsOfTheMainRegistry) {
  Collector<editor::EditorStateChangedEvent> editorChanged(immediate());
  // Listens for the generic update event as well, to show that a patch of the editor state raises
  // its own event in place of the generic one.
  Collector<entities::ComponentUpdatedEvent<editor::EditorState>> editorUpdated(immediate());
  Collector<settings::SettingsChangedEvent> settingsChanged(immediate());
  Collector<entities::ComponentUpdatedEvent<editor::HistoryBuffer>> historyUpdated(immediate());
  // Receives nothing in this test, as no update follows, but it has to exist for the events to be
  // queued and counted.
  Collector<editor::EditorStateChangedEvent> editorChangedLater(queued());

  main().registry.patch<editor::EditorState>(singleton<editor::EditorState>());
  main().registry.patch<editor::EditorState>(singleton<editor::EditorState>());
  EXPECT_EQ(editorChanged.received.size(), 2u);
  EXPECT_TRUE(editorUpdated.received.empty());
  // Two patches of the same record give two queued events; they are not merged into one.
  EXPECT_EQ(queued().size<editor::EditorStateChangedEvent>(), 2u);

  // A second settings record is a construction, not an update.
  const Entity other = main().registry.create();
  main().registry.emplace<settings::QORSettings>(other);
  EXPECT_TRUE(settingsChanged.received.empty());
  // The patch is on the second record, not on the engine's own. The wiring follows the component
  // type and does not care which entity holds it.
  main().registry.patch<settings::QORSettings>(other);
  EXPECT_EQ(settingsChanged.received.size(), 1u);

  const Entity history = main().registry.create();
  main().registry.emplace<editor::HistoryBuffer>(history);
  EXPECT_TRUE(historyUpdated.received.empty());
  main().registry.patch<editor::HistoryBuffer>(history);
  // The history buffer uses the generic event, which names the entity. Its emplace raised no
  // update event, so the patch is the single entry.
  EXPECT_EQ(historyUpdated.received, std::vector<Entity>{history});
}

TEST_F(WiringTest, NothingReachesTheEventBusOnceTheLifetimeIsDisposed) {
  Collector<entities::ComponentAddedEvent<layout::Position>> now(immediate());
  Collector<editor::EditorStateChangedEvent> editorChanged(immediate());
  Collector<DesignBlockRemovedEvent> removed(immediate());
  // Listeners of the frame's delivery, for which changes would be queued.
  Collector<entities::ComponentAddedEvent<layout::Position>> later(queued());
  Collector<editor::EditorStateChangedEvent> editorChangedLater(queued());
  // Disposing the lifetime cuts the wiring but leaves the registries, which belong to the harness,
  // usable below. The harness disposes the same lifetime again when it is destroyed, so a second
  // dispose must be harmless.
  harness.engine().getLifeTime().dispose();

  const Entity block = scene().registry.create();
  scene().registry.emplace<layout::Position>(block);
  scene().registry.emplace<designblocks::DesignBlockTag>(block);
  main().registry.patch<editor::EditorState>(singleton<editor::EditorState>());
  // Destroys a tagged block that is not generated, the very case that is announced while the
  // wiring is in place.
  scene().destroyEntity(block);
  EXPECT_TRUE(now.received.empty());
  EXPECT_TRUE(editorChanged.received.empty());
  EXPECT_TRUE(removed.received.empty());
  // Asked without an event type, so that a queued event of a kind not collected here would show as
  // well.
  EXPECT_EQ(queued().size(), 0u);
}

TEST_F(WiringTest, ClearingTheRegistriesForGoodCopiesNothingForKeptScenes) {
  for (int i = 0; i < 100; ++i) scene().registry.emplace<layout::Position>(scene().registry.create());
  // The handle is held across the clearing on purpose. With a kept state outstanding, clearing
  // could otherwise have to save the 100 positions for it.
  const std::shared_ptr<ecs::KeptState> kept = scene().registry.keepState();
  harness.engine().getLifeTime().dispose();
  // Follows the dispose, so clearing the entities raises no events on the bus.
  runtime::clearEngineRegistries(harness.services());
  EXPECT_EQ(scene().registry.alive(), 0u);
  // Zero kept bytes show that the positions were let go without a copy for the handle that is
  // still held.
  EXPECT_EQ(scene().registry.keptBytes(), 0u);
  // The price of not copying: the handle itself survives but can no longer be used, so its holder
  // has to ask usable() first.
  EXPECT_FALSE(kept->usable());
}

}  // namespace
}  // namespace qor
