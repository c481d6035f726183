// The start-up wiring of the subscription service: every source of change
// is connected to its collector, and every connection is handed to the
// caller's lifetime in one disposable.
#include <memory>
#include <utility>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/ecs/meta_handles.h"
#include "engine/entities/system_update_dependencies.h"
#include "engine/events/event_subscription_impl.h"
#include "engine/logger/logger_service.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_registration.h"
#include "engine/result/result.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"
#include "engine/utils/abort.h"

namespace qor::events {

namespace {

using entities::ComponentAddedEvent;
using entities::ComponentRemovedEvent;
using entities::ComponentUpdatedEvent;
using entities::ConnectionDisposable;
using Impl = EventSubscriptionService::Impl;
using Connections = std::vector<ConnectionDisposable>;

// The updates and tag changes that count as updates of a block.
void registerBlockUpdates(Impl& impl, EventDispatcherService& d, entities::SceneEntitiesService& scene,
                          Connections& out) {
  using namespace designblocks;
  // A component listed here marks its block on updates only; adding or removing the component is
  // not heard. Setting Position and then Size on one block calls markBlockUpdated twice, and
  // lastUpdatedBlock spares the second call the lookup. A component type that is neither listed
  // here nor a reflected block-props type does not mark its block as updated.
  out.push_back(impl.registerForComponentUpdate<layout::Position>(d));
  out.push_back(impl.registerForComponentUpdate<layout::Size>(d));
  out.push_back(impl.registerForComponentUpdate<scene::EulerRotation>(d));
  out.push_back(impl.registerForComponentUpdate<scene::Scale>(d));
  out.push_back(impl.registerForComponentUpdate<scene::Children>(d));
  impl.registerForTagUpdate<HiddenTag>(d, out);
  // The component events of the transform lock are not put on the event
  // bus, so its changes are taken from the scene registry directly.
  out.emplace_back(ecs::Sink{scene.getComponentAddedSignal<TransformLockedTag>()}.connectCallable(
      impl.entityListener<ComponentAddedEvent<TransformLockedTag>>(&Impl::markBlockUpdated)));
  // The signal passes the whole event, so the method is wrapped by entityListener, whereas the
  // dispatchers' entity listeners take entityCall directly.
  out.emplace_back(ecs::Sink{scene.getComponentRemovedSignal<TransformLockedTag>()}.connectCallable(
      impl.entityListener<ComponentRemovedEvent<TransformLockedTag>>(&Impl::markBlockUpdated)));
  // Selection is heard twice: here it marks the block as updated, and initEventCallbacks connects
  // onSelectionChanged to the same two events for the selection subscribers. Neither registration
  // replaces the other.
  impl.registerForTagUpdate<selection::SelectedTag>(d, out);
  impl.registerForTagUpdate<DisabledTag>(d, out);
  impl.registerForTagUpdate<IsPlayingTag>(d, out);
  impl.registerForTagUpdate<SoloPlaybackTag>(d, out);
  out.push_back(impl.registerForComponentUpdate<PlaybackTime>(d));
  impl.registerForTagUpdate<ExcludedInCurrentPlaybackFrameTag>(d, out);
  out.push_back(impl.registerForComponentUpdate<PlaybackControl>(d));
  out.push_back(impl.registerForComponentUpdate<Trim>(d));
  out.push_back(impl.registerForComponentUpdate<TimeOffset>(d));
  out.push_back(impl.registerForComponentUpdate<Duration>(d));
  out.push_back(impl.registerForComponentUpdate<text::SelectedTextEditingStyle>(d));
  out.push_back(impl.registerForComponentUpdate<TextRunProps>(d));
  out.push_back(impl.registerForComponentUpdate<CommonDesignBlockProps>(d));
  out.push_back(impl.registerForComponentUpdate<types::Crop>(d));
  out.push_back(impl.registerForComponentUpdate<types::BlendMode>(d));
  out.push_back(impl.registerForComponentUpdate<types::Opacity>(d));
  impl.registerForTagUpdate<IsPlaceholderTag>(d, out);
  out.push_back(impl.registerForComponentUpdate<PlaceholderBehavior>(d));
  out.push_back(impl.registerForComponentUpdate<PlaceholderControls>(d));
  out.push_back(impl.registerForComponentUpdate<types::FillColor>(d));
  out.push_back(impl.registerForComponentUpdate<Fill>(d));
  out.push_back(impl.registerForComponentUpdate<DesignBlockShape>(d));
  out.push_back(impl.registerForComponentUpdate<types::BackgroundColor>(d));
  out.push_back(impl.registerForComponentUpdate<types::Stroke>(d));
  out.push_back(impl.registerForComponentUpdate<types::DropShadow>(d));
  out.push_back(impl.registerForComponentUpdate<DesignBlockScopes>(d));
  out.push_back(impl.registerForComponentUpdate<DesignBlockEffectsStack>(d));
  out.push_back(impl.registerForComponentUpdate<Blur>(d));
  out.push_back(impl.registerForComponentUpdate<types::GradientBase>(d));
  out.push_back(impl.registerForComponentUpdate<DesignBlockMetadata>(d));
  out.push_back(impl.registerForComponentUpdate<animation::BlockAnimations>(d));
  out.push_back(impl.registerForComponentUpdate<animation::AnimationEasing>(d));
  out.push_back(impl.registerForComponentUpdate<animation::TextAnimationProps>(d));
}

// Every reflected block-props type reports its updates through its own
// reflected function. A type without that function, or whose function
// refuses the arguments, is a start-up fault and ends the process.
void registerBlockPropsUpdates(Impl& impl, EventDispatcherService& d, Connections& out) {
  // One callback serves all props types because it takes the type-erased event and reads only its
  // entity. The raw `self` is used only after the weak pointer shows that the Impl still lives.
  const reflection::ComponentUpdatedCallback updated =
      [weak = impl.weak_from_this(), self = &impl](const ComponentUpdatedEvent<void>& event) {
        // As entityCall's listeners: marking calls nobody.
        if (!weak.expired()) self->markBlockUpdated(event.entity);
      };
  // Holds `out` by reference, so it may be called only while the caller's vector exists, which is
  // the case during the invocations below.
  const reflection::ConnectionReceiver keep = [&out](ConnectionDisposable connection) {
    out.push_back(std::move(connection));
  };
  const ecs::MetaTypeHandle base = ecs::MetaContext::resolve<designblocks::BaseDesignBlockProps>();
  // A new props type needs no line here: once it is reflected as derived from the base and has the
  // function, this loop connects it.
  for (const ecs::MetaTypeHandle& type : entities::detail::typesDerivedFrom(base)) {
    const ecs::MetaFuncHandle function =
        type.func(reflection::component_functions::addComponentUpdatedImmediateEventCallback);
    if (!function) {
      utils::abortWithMessage("{}: {}", "Tried to use the Result of an object with error",
                              makeError(ErrorId::UTILS_META_TYPE_FUNCTION_UNKNOWN).getFullMessage());
    }
    // Stays empty because the function is not called on a props object; it only connects a
    // listener for its type.
    ecs::MetaAny instance;
    // The callback and the receiver go by reference: each type's function
    // copies what it keeps.
    const ecs::MetaAny invoked =
        function.invoke(instance, ecs::MetaAny::ref(d), ecs::MetaAny::ref(updated), ecs::MetaAny::ref(keep));
    // An empty result means that the call itself was refused. Going on would leave this type's
    // updates unreported without any sign of it.
    if (!invoked) {
      const Error error = makeError(ErrorId::UTILS_META_TYPE_INVOKE_FAILED,
                                    {{"name", std::string("addComponentUpdatedImmediateEventCallback")}});
      utils::abortWithMessage("{}: {}", "AddComponentUpdatedEventCallback failed.", error.getFullMessage());
    }
  }
}

}  // namespace

// Gathers every connection in `out`, then merges them into one disposable owned by `lifeTime`.
// Most listeners only record into Impl, for the frame's delivery to hand on; role changes go
// straight to their subscribers. Each call connects a complete new set of listeners, so a second
// call would make one role change reach each role subscriber twice.
void EventSubscriptionService::initEventCallbacks(core::ServiceRegistry& registry, utils::LifeTime& lifeTime) {
  using namespace designblocks;
  // The dispatcher and scene services are required, so they are fetched with get; the asset
  // registry and the logger may be missing and are fetched as pointers that can be null.
  EventDispatcherService& d = registry.get<EventDispatcherService>();
  entities::SceneEntitiesService& scene = registry.get<entities::SceneEntitiesService>();
  assets::AssetRegistry* assetRegistry = registry.getService<assets::AssetRegistry>();
  Impl& impl = *impl_;
  // Set before the first listener is connected, so that a collector that logs has it from its
  // first event on. It stays null when no logger is registered.
  impl.logger = registry.getService<logger::ILoggerService>();

  Connections out;
  // A block counts as created when its DesignBlockTag arrives, not when its entity is made.
  out.push_back(
      d.addImmediateEntityListener<ComponentAddedEvent<DesignBlockTag>>(impl.entityCall(&Impl::onDesignBlockAdded)));
  out.push_back(
      d.addImmediateEntityListener<ComponentAddedEvent<GeneratedDesignBlockTag>>(impl.entityCall(&Impl::onGeneratedBlockAdded)));
  registerBlockUpdates(impl, d, scene, out);
  registerBlockPropsUpdates(impl, d, out);

  // Destruction is taken from the scene registry's own signal. Nothing here narrows it to design
  // blocks, so the collector must expect other entities too.
  out.emplace_back(ecs::Sink{scene.getEntityDestroyedSignal()}.connectCallable(
      impl.entityListener<entities::EntityDestroyedEvent>(&Impl::onEntityDestroyed)));

  // Without an asset registry there are no asset-source changes to report.
  if (assetRegistry != nullptr) {
    // Turns a collector taking a source id into a listener. The lock keeps the Impl alive for the
    // whole call, and once the Impl is gone the listener does nothing. The raw pointer is needed
    // because shared_ptr has no ->* operator.
    auto sourceListener = [weak = impl.weak_from_this()](void (Impl::*method)(const std::string&)) {
      return [weak, method](const std::string& id) {
        if (std::shared_ptr<Impl> self = weak.lock()) (self.get()->*method)(id);
      };
    };
    out.emplace_back(
        ecs::Sink{assetRegistry->addedSignal}.connectCallable(sourceListener(&Impl::onAssetSourceAdded)));
    out.emplace_back(
        ecs::Sink{assetRegistry->removedSignal}.connectCallable(sourceListener(&Impl::onAssetSourceRemoved)));
    // updatedAssetSources is a set, so a source whose contents change three times between two
    // deliveries is in it once; the added and removed ids are kept in vectors, which can hold
    // repeats.
    out.emplace_back(ecs::Sink{assetRegistry->contentsChangedSignal}.connectCallable(
        sourceListener(&Impl::onAssetSourceContentsChanged)));
  }

  // Changes of this kind are kept as a flag: five editor state events between two deliveries leave
  // editorStateChanged true, with no count and no details.
  out.push_back(d.addImmediateListener<editor::EditorStateChangedEvent>(
      impl.flagListener<editor::EditorStateChangedEvent>(&Impl::onEditorStateChanged)));
  out.push_back(d.addImmediateListener<settings::SettingsChangedEvent>(
      impl.flagListener<settings::SettingsChangedEvent>(&Impl::onSettingsChanged)));
  // Written out because flagListener would drop the event, and the role is needed. onRoleChanged
  // calls subscribers at once, and one of them may end the service; the locked share keeps the
  // Impl alive until the call returns.
  out.push_back(d.addImmediateListener<settings::RoleChangedEvent>(
      [weak = impl.weak_from_this()](const settings::RoleChangedEvent& event) {
        if (std::shared_ptr<Impl> self = weak.lock()) self->onRoleChanged(event.role);
      }));
  // Which entity holds the camera does not matter to the collector, so the plain listener is used
  // instead of the entity one.
  out.push_back(d.addImmediateListener<ComponentUpdatedEvent<Camera>>(
      impl.flagListener<ComponentUpdatedEvent<Camera>>(&Impl::onCameraUpdated)));
  out.push_back(d.addImmediateListener<ComponentAddedEvent<selection::SelectedTag>>(
      impl.flagListener<ComponentAddedEvent<selection::SelectedTag>>(&Impl::onSelectionChanged)));
  out.push_back(d.addImmediateListener<ComponentRemovedEvent<selection::SelectedTag>>(
      impl.flagListener<ComponentRemovedEvent<selection::SelectedTag>>(&Impl::onSelectionChanged)));
  // A changed history buffer and an activated history have collectors and flags of their own, so
  // the two remain distinguishable after collection.
  out.push_back(d.addImmediateListener<ComponentUpdatedEvent<editor::HistoryBuffer>>(
      impl.flagListener<ComponentUpdatedEvent<editor::HistoryBuffer>>(&Impl::onHistoryChanged)));
  out.push_back(d.addImmediateListener<editor::HistoryActivatedEvent>(
      impl.flagListener<editor::HistoryActivatedEvent>(&Impl::onHistoryActivated)));
  // Feeds the check for a new active scene; activeSceneCheckArmed decides whether an added scene
  // may count as such a change.
  out.push_back(
      d.addImmediateEntityListener<ComponentAddedEvent<SceneProps>>(impl.entityCall(&Impl::onScenePropsAdded)));
  // Uses the holding variant because this collector calls the logger, which is outside code. It is
  // also the one block-state event heard at once: four state components with three events each
  // make twelve, and the deferred list below has the other eleven.
  out.push_back(
      d.addImmediateEntityListener<ComponentAddedEvent<ErrorState>>(impl.entityCallHolding(&Impl::onErrorStateAdded)));

  // Block-state changes are collected when the queued events are delivered,
  // just before the subscribers are called.
  auto blockState = [&]<typename Event>() {
    // The listener runs when queuedDispatcher is updated in deliverFrameEvents, which comes before
    // deliverEvents; with the order swapped, these changes would reach subscribers a frame late.
    // By then the entity may have changed further or be gone.
    out.push_back(d.addDeferredEntityListener<Event>(impl.entityCall(&Impl::onBlockStateChanged)));
  };
  // The lambda has no parameters to deduce the event type from, so each call names it through
  // operator().
  blockState.template operator()<ComponentAddedEvent<ExternalErrorState>>();
  blockState.template operator()<ComponentAddedEvent<PendingState>>();
  blockState.template operator()<ComponentAddedEvent<ExternalPendingState>>();
  blockState.template operator()<ComponentUpdatedEvent<ErrorState>>();
  blockState.template operator()<ComponentUpdatedEvent<ExternalErrorState>>();
  blockState.template operator()<ComponentUpdatedEvent<PendingState>>();
  blockState.template operator()<ComponentUpdatedEvent<ExternalPendingState>>();
  blockState.template operator()<ComponentRemovedEvent<ErrorState>>();
  blockState.template operator()<ComponentRemovedEvent<ExternalErrorState>>();
  blockState.template operator()<ComponentRemovedEvent<PendingState>>();
  blockState.template operator()<ComponentRemovedEvent<ExternalPendingState>>();

  // One disposable for all, in the order the connections were made.
  std::vector<ecs::Connection> merged;
  // A disposable can hold several connections, so both levels are walked.
  for (ConnectionDisposable& connections : out) {
    for (ecs::Connection& connection : connections.connections) merged.push_back(std::move(connection));
    // Emptied so that the old disposable has no connections left to act on when `out` is
    // destroyed.
    connections.connections.clear();
  }
  // From here on `lifeTime` decides when the listeners are disconnected, not the service. If the
  // service goes first, the listeners remain connected but find their weak pointer expired and do
  // nothing.
  lifeTime.add(std::make_unique<ConnectionDisposable>(std::move(merged)));
}

}  // namespace qor::events
