/*
 * Checks what registering a component type with the reflection layer makes possible: finding its
 * functions by name, invoking them type-erased, and reading or writing members by path. A fixture
 * registers a data component and a tag before each test, and owns two entity services, the event
 * dispatchers and a lifetime for event connections. Tests fetch a reflected function by component
 * name and function id, pass the services as references inside MetaAny, then look at the typed
 * registry for the effect. Dispatcher listeners hear of scene changes only after the component's
 * event function has been invoked, so tests that use them call the wiring helper first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/component_reflection.h"

namespace qor::reflection {
namespace {

using entities::ComponentUpdatedEvent;
using entities::ConnectionDisposable;
using entities::Entity;
using entities::MainEntitiesService;
using entities::SceneEntitiesService;

// A base props type, a component with data deriving from it and a tag.
struct MosaicBaseProps {};
// Registered as a plain record, not as a component, so it gets no component functions. The paths
// "shift/x" and "shift/z" step into it, and the "type without operations" case reads it by its own
// name.
struct MosaicShift {
  float x = 0;
  float y = 0;
};
struct Mosaic : MosaicBaseProps {
  int horizontalPixelSize = 20;
  int verticalPixelSize = 20;
  MosaicShift shift;
};
struct MosaicTag {};

constexpr const char* kMosaic = "test/registration/Mosaic";
constexpr const char* kMosaicTag = "test/registration/MosaicTag";

// Must be repeatable: SetUp runs it for each test against one shared reflection context, and the
// first test runs it once more. The same ids are then replaced instead of growing a second set.
void registerMosaic() {
  ecs::meta<MosaicBaseProps>();
  MetaRecord<MosaicShift>("test/registration/MosaicShift").member<&MosaicShift::x>("x").member<&MosaicShift::y>("y");
  // The order written here is kept: the "_propsList" attribute later yields min, max, step,
  // default. Both pixel sizes share these attributes, while shift gets none.
  const ExtraAttributes range{{"min", 5}, {"max", 50}, {"step", 1}, {"default", 20}};
  MetaComponent<Mosaic>(kMosaic)
      .base<MosaicBaseProps>()
      .member<&Mosaic::horizontalPixelSize>("horizontalPixelSize", range)
      .member<&Mosaic::verticalPixelSize>("verticalPixelSize", range)
      .member<&Mosaic::shift>("shift");
  // Braces are needed: with parentheses this statement would declare a local variable called
  // kMosaicTag instead of creating a temporary from the name.
  MetaComponent<MosaicTag>{kMosaicTag};
}

class NoopSystem : public entities::System<NoopSystem> {
 public:
  void update(core::ServiceRegistry&) const override {}
};

// Keeps the order in which funcs() yields the entries, so comparing the result with a list checks
// order as well as content.
std::vector<ecs::IdType> functionIds(const char* component) {
  std::vector<ecs::IdType> ids;
  for (const auto& func : MetaType::fromName(component).handle().funcs()) ids.push_back(func.id());
  return ids;
}

class ComponentRegistration : public ::testing::Test {
 protected:
  void SetUp() override { registerMosaic(); }

  // The id must be one the component has, because value() is taken without a check; asking the tag
  // for get would break this.
  static MetaFunction function(const char* component, HashedString id) {
    return MetaType::fromName(component).getFunction(id).value();
  }

  // Wires the component's change events into `dispatchers` through its
  // reflected function; `lifeTime` owns the forwarders.
  void wireEvents(const char* component) {
    // The reflected function hands over its connections in a batch. Wrapping each in a
    // ConnectionDisposable gives lifeTime the ownership, so lifeTime.dispose() is what ends the
    // forwarding.
    ConnectionsSink sink = [this](const std::vector<ecs::Connection>& connections) {
      for (const auto& connection : connections) lifeTime.add(std::make_unique<ConnectionDisposable>(connection));
    };
    // The leading empty MetaAny is the instance slot, unused as no object is being called on. The
    // services go in as references so the function acts on the fixture's own objects. A failed
    // ASSERT leaves this helper, not the calling test.
    ASSERT_TRUE(function(component, component_functions::registerComponentEvents)
                    .invoke(MetaAny(), MetaAny::ref(scene), MetaAny::ref(dispatchers), sink)
                    .hasValue());
  }

  // Declared before the lifetimes and subscriptions that refer to them.
  events::EventDispatcherService dispatchers;
  SceneEntitiesService scene;
  MainEntitiesService main;
  utils::LifeTime lifeTime;
};

// Registers, inspects, writes through a view, then registers again and inspects the same counts. A
// second registration that appended instead of replacing would show as 18 functions, 12 data
// entries or two bases.
TEST_F(ComponentRegistration, RegistersTheWholeSetInOrder) {
  namespace f = component_functions;
  const std::vector<ecs::IdType> nine{f::get,
                                      f::patch,
                                      f::set,
                                      f::has,
                                      f::addSystemUpdateDependency,
                                      f::addSystemUpdateDependencyNonGenerated,
                                      f::registerComponentEvents,
                                      f::addComponentUpdatedEventCallback,
                                      f::addComponentUpdatedImmediateEventCallback};
  EXPECT_EQ(functionIds(kMosaic), nine);
  // A tag has no get.
  EXPECT_EQ(functionIds(kMosaicTag), std::vector<ecs::IdType>(nine.begin() + 1, nine.end()));

  MetaType type = MetaType::fromName(kMosaic);
  ASSERT_EQ(type, MetaType::fromType<Mosaic>());
  ASSERT_EQ(type.handle().bases().size(), 1u);
  EXPECT_EQ(type.handle().bases()[0], ecs::MetaContext::resolve<MosaicBaseProps>());
  const Mosaic made = type.handle().construct().cast<Mosaic>();
  EXPECT_EQ(made.horizontalPixelSize, 20);
  EXPECT_EQ(made.verticalPixelSize, 20);

  // Members with their twins, twins left out of the member list.
  std::vector<std::string> names;
  for (const auto& member : type.getMembers()) names.push_back(MetaType::getMemberName(member));
  EXPECT_EQ(names, (std::vector<std::string>{"horizontalPixelSize", "verticalPixelSize", "shift"}));
  // Three members give six entries, since each is stored beside a by-reference twin; getMembers()
  // leaves the twins out and so listed three.
  EXPECT_EQ(type.handle().data().size(), 6u);
  MetaTypeMember twin = type.getByRefMember(HashedString("horizontalPixelSize"));
  ASSERT_TRUE(twin);
  EXPECT_TRUE(twin.isReference());
  EXPECT_EQ(twin.getAttributes()->at("max").cast<int>(), 50);
  const auto attributes = type.getMember(HashedString("verticalPixelSize")).getAttributes();
  EXPECT_EQ(attributes->at("default").cast<int>(), 20);
  EXPECT_EQ(attributes->at("_propsList").cast<std::vector<std::string>>(),
            (std::vector<std::string>{"min", "max", "step", "default"}));
  EXPECT_FALSE(type.getMember(HashedString("shift")).hasAttribute("min"));

  // Writing through the twin's view changes the component itself.
  Mosaic component;
  MetaAny instance = MetaAny::ref(component);
  MetaAny view = type.getByRefMember(HashedString("verticalPixelSize")).getData().get(instance);
  view.cast<int&>() = 7;
  EXPECT_EQ(component.verticalPixelSize, 7);

  // Registering again (as a second engine does) replaces the entries.
  registerMosaic();
  EXPECT_EQ(functionIds(kMosaic), nine);
  EXPECT_EQ(type.handle().data().size(), 6u);
  EXPECT_EQ(type.handle().bases().size(), 1u);
}

// Four threads register the same type 20 times each, 80 registrations in all, with no order
// between them. The outcome must equal that of a single registration: nothing doubled, nothing
// missing.
TEST_F(ComponentRegistration, ConcurrentRegistrationLeavesOneEntryPerId) {
  struct Racer {
    int a = 0;
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([] {
      for (int round = 0; round < 20; ++round) {
        MetaComponent<Racer>("test/registration/Racer").member<&Racer::a>("a");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  MetaType type = MetaType::fromName("test/registration/Racer");
  ASSERT_EQ(type, MetaType::fromType<Racer>());
  // Nine functions because Racer holds data and so includes get; the two data entries are the
  // member a and its twin.
  EXPECT_EQ(type.handle().funcs().size(), 9u);
  EXPECT_EQ(type.handle().data().size(), 2u);
}

TEST_F(ComponentRegistration, AccessByNameThroughTheEntityServices) {
  Entity e = scene.registry.create();
  auto has = function(kMosaic, component_functions::has);
  EXPECT_FALSE(has.invoke(MetaAny(), MetaAny::ref(scene), e).value().cast<bool>());
  // Asking has for a component nobody added must stay a pure query: it may not create a storage
  // for the type.
  EXPECT_EQ(scene.registry.findStorage<Mosaic>(), nullptr);
  // get and patch on an entity without the component give nothing.
  auto get = function(kMosaic, component_functions::get);
  auto patch = function(kMosaic, component_functions::patch);
  // The MetaAny passed to the callback refers to the stored component, since the cast to Mosaic&
  // has to change it in place: 20 becomes 21.
  std::function<void(MetaAny)> grow = [](MetaAny c) { c.cast<Mosaic&>().horizontalPixelSize += 1; };
  EXPECT_FALSE(get.invoke(MetaAny(), MetaAny::ref(scene), e).hasValue());
  EXPECT_FALSE(patch.invoke(MetaAny(), MetaAny::ref(scene), e, grow).hasValue());

  scene.registry.emplace<Mosaic>(e);
  EXPECT_TRUE(has.invoke(MetaAny(), MetaAny::ref(scene), e).value().cast<bool>());
  int updates = 0;
  [[maybe_unused]] auto counter = ecs::Sink{scene.getComponentUpdatedSignal<Mosaic>()}.connectCallable(
      [&updates](const entities::ComponentUpdatedEvent<Mosaic>&) { ++updates; });
  ASSERT_TRUE(patch.invoke(MetaAny(), MetaAny::ref(scene), e, grow).hasValue());
  EXPECT_EQ(scene.registry.get<Mosaic>(e).horizontalPixelSize, 21);
  EXPECT_EQ(updates, 1);
  // An empty function is refused before anything happens.
  auto empty = patch.invoke(MetaAny(), MetaAny::ref(scene), e, std::function<void(MetaAny)>());
  ASSERT_FALSE(empty.hasValue());
  EXPECT_EQ(empty.error().id(), "UTILS.META_TYPE_INVOKE_FAILED");
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(get.invoke(MetaAny(), MetaAny::ref(scene), e).value().cast<Mosaic>().horizontalPixelSize, 21);
  // The scene service does not stand in for the main one, nor the reverse.
  EXPECT_FALSE(get.invoke(MetaAny(), MetaAny::ref(main), e).hasValue());

  Entity m = main.registry.create();
  Mosaic value;
  value.verticalPixelSize = 9;
  ASSERT_TRUE(
      function(kMosaic, component_functions::set).invoke(MetaAny(), MetaAny::ref(main), m, value).hasValue());
  EXPECT_EQ(main.registry.get<Mosaic>(m).verticalPixelSize, 9);
  EXPECT_FALSE(
      function(kMosaic, component_functions::set).invoke(MetaAny(), MetaAny::ref(scene), m, value).hasValue());
  ASSERT_TRUE(
      function(kMosaicTag, component_functions::set).invoke(MetaAny(), MetaAny::ref(main), m, MosaicTag{}).hasValue());
  EXPECT_TRUE(main.registry.allOf<MosaicTag>(m));
}

// Each way of declaring a dependency must do two things: make the system due once at the start,
// and enable it again when the component is updated later.
TEST_F(ComponentRegistration, DependencyWiringWakesTheSystem) {
  core::ServiceRegistry services;
  struct Case {
    const char* what;
    std::function<void(NoopSystem&)> declare;
  };
  // The first two go through the reflected functions by name. The third needs no component name:
  // it starts from MosaicBaseProps and reaches Mosaic because registerMosaic() declared that base.
  const Case cases[] = {
      {"generated function",
       [this](NoopSystem& s) {
         ASSERT_TRUE(function(kMosaic, component_functions::addSystemUpdateDependency)
                         .invoke(MetaAny(), MetaAny::ref(scene), MetaAny::ref(static_cast<entities::ISystem&>(s)))
                         .hasValue());
       }},
      {"non-generated function",
       [this](NoopSystem& s) {
         ASSERT_TRUE(function(kMosaic, component_functions::addSystemUpdateDependencyNonGenerated)
                         .invoke(MetaAny(), MetaAny::ref(scene), MetaAny::ref(static_cast<entities::ISystem&>(s)))
                         .hasValue());
       }},
      {"base-type walk", [this](NoopSystem& s) { s.addUpdateDependencyForBaseType<MosaicBaseProps>(scene); }},
  };
  Entity e = scene.registry.create();
  scene.registry.emplace<Mosaic>(e);
  for (const Case& c : cases) {
    NoopSystem system;
    c.declare(system);
    EXPECT_TRUE(system.runOnce) << c.what;
    // Uses up the initial run and leaves the system disabled. Without this step, finding it
    // enabled after the write would prove little.
    system.runIfDue(services);
    EXPECT_FALSE(system.enabled) << c.what;
    // The first case changes 20 to 30; the later ones write 30 over 30 on the same entity and must
    // still wake the system. The update event follows the write, not a difference in value.
    ASSERT_TRUE(ComponentReflectionUtils::setComponentValue(scene, e, kMosaic, "verticalPixelSize", MetaAny(30))
                    .hasValue());
    EXPECT_TRUE(system.enabled) << c.what;
  }

  // A system argument that is not a writable system binds to nothing.
  NoopSystem system;
  const entities::ISystem& readOnly = system;
  auto refused = function(kMosaic, component_functions::addSystemUpdateDependency)
                     .invoke(MetaAny(), MetaAny::ref(scene), MetaAny::constRef(readOnly));
  ASSERT_FALSE(refused.hasValue());
  EXPECT_EQ(refused.error().id(), "UTILS.META_TYPE_INVOKE_FAILED");
  EXPECT_FALSE(system.runOnce);
  EXPECT_TRUE(system.lifeTime.disposables.empty());
}

// Forwarding takes two steps: a scene signal reaches the forwarders held by lifeTime, and these
// pass it to both dispatchers. The immediate one calls its listeners inside emplace, the queued
// one when update() is called.
TEST_F(ComponentRegistration, EventWiringDeliversOnBothDispatchers) {
  // An empty sink is refused before any connection is made.
  auto refused = function(kMosaic, component_functions::registerComponentEvents)
                     .invoke(MetaAny(), MetaAny::ref(scene), MetaAny::ref(dispatchers), ConnectionsSink());
  ASSERT_FALSE(refused.hasValue());
  EXPECT_EQ(scene.getComponentAddedSignal<Mosaic>().size(), 0u);

  wireEvents(kMosaic);
  EXPECT_EQ(lifeTime.disposables.size(), 3u);
  std::vector<std::string> log;
  ecs::ScopedConnection immediate = dispatchers.immediateDispatcher.sink<entities::ComponentAddedEvent<Mosaic>>()
                                        .connectCallable([&log](const auto&) { log.push_back("immediate"); });
  ecs::ScopedConnection queued = dispatchers.queuedDispatcher.sink<entities::ComponentAddedEvent<Mosaic>>()
                                     .connectCallable([&log](const auto&) { log.push_back("queued"); });
  scene.registry.emplace<Mosaic>(scene.registry.create());
  EXPECT_EQ(log, std::vector<std::string>{"immediate"});
  dispatchers.queuedDispatcher.update();
  EXPECT_EQ(log, (std::vector<std::string>{"immediate", "queued"}));

  // Disposing the forwarders ends the delivery.
  lifeTime.dispose();
  scene.registry.emplace<Mosaic>(scene.registry.create());
  // Both listeners are still connected here, so a count that stays at 2 shows that the forwarders
  // were cut, not the listeners.
  dispatchers.queuedDispatcher.update();
  EXPECT_EQ(log.size(), 2u);
}

// Follows one callback through the immediate dispatcher, the queued one, refused arguments and the
// typed template. seen collects an entity per delivery, so its growth at each step tells how many
// subscriptions were live.
TEST_F(ComponentRegistration, UpdateCallbacksDeliverUntilTheirSubscriptionGoes) {
  wireEvents(kMosaic);
  Entity e = scene.registry.create();
  scene.registry.emplace<Mosaic>(e);
  std::vector<Entity> seen;
  ComponentUpdatedCallback callback = [&seen](const ComponentUpdatedEvent<void>& event) {
    seen.push_back(event.entity);
  };
  std::vector<ConnectionDisposable> subscriptions;
  // Ownership moves to the receiver by value. Destroying the element in subscriptions, or
  // disposing it there, is what ends that callback's deliveries.
  ConnectionReceiver keep = [&subscriptions](ConnectionDisposable d) { subscriptions.push_back(std::move(d)); };
  auto bump = [&] {
    scene.registry.patch<Mosaic>(e, [](Mosaic& m) { ++m.verticalPixelSize; });
  };
  auto immediateSignal = dispatchers.immediateDispatcher.sink<ComponentUpdatedEvent<Mosaic>>();

  // Registered twice: the callback runs twice per update, inside the change.
  auto immediate = function(kMosaic, component_functions::addComponentUpdatedImmediateEventCallback);
  ASSERT_TRUE(immediate.invoke(MetaAny(), MetaAny::ref(dispatchers), callback, keep).hasValue());
  ASSERT_TRUE(immediate.invoke(MetaAny(), MetaAny::ref(dispatchers), callback, keep).hasValue());
  ASSERT_EQ(subscriptions.size(), 2u);
  bump();
  EXPECT_EQ(seen, (std::vector<Entity>{e, e}));
  // Disposing one leaves the other working; destroying the other ends it
  // and frees its adapter.
  subscriptions[0].dispose();
  bump();
  EXPECT_EQ(seen.size(), 3u);
  subscriptions.clear();
  bump();
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(immediateSignal.size(), 0u);

  // The queued form runs at delivery, once per queued event.
  dispatchers.queuedDispatcher.clear();
  // The queue and this list both start empty here, because the earlier bumps were forwarded to the
  // queued dispatcher too and would otherwise be delivered by the next update().
  seen.clear();
  ASSERT_TRUE(function(kMosaic, component_functions::addComponentUpdatedEventCallback)
                  .invoke(MetaAny(), MetaAny::ref(dispatchers), callback, keep)
                  .hasValue());
  bump();
  bump();
  EXPECT_TRUE(seen.empty());
  dispatchers.queuedDispatcher.update();
  EXPECT_EQ(seen, (std::vector<Entity>{e, e}));
  subscriptions.clear();
  // This event is raised after the subscription is gone, so the update finds no callback and the
  // count stays at 2.
  bump();
  dispatchers.queuedDispatcher.update();
  EXPECT_EQ(seen.size(), 2u);

  // Empty functions are refused and connect nothing; a receiver that drops
  // the subscription leaves nothing connected either.
  struct Case {
    const char* what;
    ComponentUpdatedCallback callback;
    ConnectionReceiver receiver;
    bool accepted;
  };
  // The third row is accepted and yet leaves nothing behind: its receiver takes the
  // ConnectionDisposable by value and lets it die, which disconnects at once. The first two must
  // fail without handing out a subscription.
  const Case cases[] = {
      {"empty callback", ComponentUpdatedCallback(), keep, false},
      {"empty receiver", callback, ConnectionReceiver(), false},
      {"receiver drops it", callback, [](ConnectionDisposable) {}, true},
  };
  for (const Case& c : cases) {
    auto result = immediate.invoke(MetaAny(), MetaAny::ref(dispatchers), c.callback, c.receiver);
    EXPECT_EQ(result.hasValue(), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(result.error().id(), "UTILS.META_TYPE_INVOKE_FAILED") << c.what;
    }
    EXPECT_EQ(immediateSignal.size(), 0u) << c.what;
    EXPECT_TRUE(subscriptions.empty()) << c.what;
  }
  bump();
  EXPECT_EQ(seen.size(), 2u);

  // The typed templates behave the same.
  addComponentUpdatedImmediateEventCallback<Mosaic>(dispatchers, callback, keep);
  bump();
  EXPECT_EQ(seen.size(), 3u);
  subscriptions.clear();
}

// Goes through ComponentReflectionUtils instead of invoking functions directly. The error id
// depends on the operation as well as on the cause, so the table lists reads and writes
// separately.
TEST_F(ComponentRegistration, MemberPathReadsAndWrites) {
  wireEvents(kMosaic);
  Entity e = scene.registry.create();
  scene.registry.emplace<Mosaic>(e);
  Entity tagged = scene.registry.create();
  scene.registry.emplace<MosaicTag>(tagged);

  // A nested write reaches the stored component, and an immediate update
  // listener already sees it.
  float seenX = -1;
  std::vector<ConnectionDisposable> subscriptions;
  // Reads the registry inside the event, so seenX leaving its initial -1 for 2.5 shows that the
  // value was stored before the update was raised.
  addComponentUpdatedImmediateEventCallback<Mosaic>(
      dispatchers,
      [&](const ComponentUpdatedEvent<void>& event) { seenX = scene.registry.get<Mosaic>(event.entity).shift.x; },
      [&subscriptions](ConnectionDisposable d) { subscriptions.push_back(std::move(d)); });
  ASSERT_TRUE(ComponentReflectionUtils::setComponentValue(scene, e, kMosaic, "shift/x", MetaAny(2.5)).hasValue());
  EXPECT_FLOAT_EQ(scene.registry.get<Mosaic>(e).shift.x, 2.5f);
  EXPECT_FLOAT_EQ(seenX, 2.5f);

  auto x = ComponentReflectionUtils::getComponentValue(scene, e, kMosaic, "shift/x");
  ASSERT_TRUE(x.hasValue());
  EXPECT_FLOAT_EQ(x.value().cast<float>(), 2.5f);
  auto whole = ComponentReflectionUtils::getComponentValue(scene, e, kMosaic, "");
  ASSERT_TRUE(whole.hasValue());
  EXPECT_TRUE(whole.value().isOwner());
  EXPECT_EQ(whole.value().cast<Mosaic>().horizontalPixelSize, 20);

  Entity dead = scene.registry.create();
  scene.registry.destroy(dead);
  int updates = 0;
  [[maybe_unused]] auto counter = ecs::Sink{scene.getComponentUpdatedSignal<MosaicTag>()}.connectCallable(
      [&updates](const ComponentUpdatedEvent<MosaicTag>&) { ++updates; });
  struct Case {
    const char* what;
    bool write;
    Entity block;
    const char* component;
    const char* path;
    const char* id;
    int tagUpdates;
  };
  // An unknown name gives COMPONENT_NOT_REFLECTED on a read but TYPE_NOT_REFLECTED on a write, and
  // a missing component gives COMPONENT_NOT_SET or ENTITY_MISSING_COMPONENT likewise. The last row
  // expects 1 update although the write fails, because the component itself was reached.
  const Case cases[] = {
      {"read destroyed block", false, dead, kMosaic, "shift", "UTILS.REFLECTION_BLOCK_NOT_VALID", 0},
      {"write destroyed block", true, dead, kMosaic, "shift", "UTILS.REFLECTION_BLOCK_NOT_VALID", 0},
      {"read unknown name", false, e, "test/registration/Nothing", "x", "UTILS.REFLECTION_COMPONENT_NOT_REFLECTED", 0},
      {"write unknown name", true, e, "test/registration/Nothing", "x", "UTILS.REFLECTION_TYPE_NOT_REFLECTED", 0},
      {"read missing component", false, tagged, kMosaic, "shift", "UTILS.REFLECTION_COMPONENT_NOT_SET", 0},
      {"write missing component", true, tagged, kMosaic, "shift", "UTILS.REFLECTION_ENTITY_MISSING_COMPONENT", 0},
      {"type without operations", false, e, "test/registration/MosaicShift", "x", "UTILS.META_TYPE_FUNCTION_UNKNOWN",
       0},
      {"read a tag", false, tagged, kMosaicTag, "", "UTILS.META_TYPE_FUNCTION_UNKNOWN", 0},
      {"write a tag", true, tagged, kMosaicTag, "x", "UTILS.REFLECTION_KEY_PATH_MEMBER_MISSING", 1},
  };
  for (const Case& c : cases) {
    updates = 0;
    // Generic, so it takes the result of a read or of a write. An unexpected success becomes
    // "<success>", which matches no id and avoids calling error() on a value.
    const auto idOf = [](const auto& result) {
      return result.hasValue() ? std::string("<success>") : std::string(result.error().id());
    };
    const std::string id =
        c.write ? idOf(ComponentReflectionUtils::setComponentValue(scene, c.block, c.component, c.path, MetaAny(1)))
                : idOf(ComponentReflectionUtils::getComponentValue(scene, c.block, c.component, c.path));
    EXPECT_EQ(id, c.id) << c.what;
    EXPECT_EQ(updates, c.tagUpdates) << c.what;
  }

  // A failed key-path write still raises one update of the component.
  int mosaicUpdates = 0;
  [[maybe_unused]] auto mosaicCounter = ecs::Sink{scene.getComponentUpdatedSignal<Mosaic>()}.connectCallable(
      [&mosaicUpdates](const ComponentUpdatedEvent<Mosaic>&) { ++mosaicUpdates; });
  // shift resolves, z does not. The failure lies in the last step of the path, after the component
  // was reached, so the update count rises to 1 while x keeps 2.5.
  auto missing = ComponentReflectionUtils::setComponentValue(scene, e, kMosaic, "shift/z", MetaAny(1));
  ASSERT_FALSE(missing.hasValue());
  EXPECT_EQ(mosaicUpdates, 1);
  EXPECT_FLOAT_EQ(scene.registry.get<Mosaic>(e).shift.x, 2.5f);
}

}  // namespace
}  // namespace qor::reflection
