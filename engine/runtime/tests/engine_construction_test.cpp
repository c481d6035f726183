// Construction and shut-down of the engine: service and module order,
// optional services, singletons, the notification group, instance numbers,
// and two engines made one after the other.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/audio/audio_context.h"
#include "engine/audio/audio_service.h"
#include "engine/compression/compression_service.h"
#include "engine/core/engine_cleanup_service.h"
#include "engine/editor/pages/page_tree_watch.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/platform/platform_service.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/current_page_candidates.h"
#include "engine/scene/sorting_order_change_tracker.h"
#include "engine/selection/input_system.h"
#include "engine/serialize/block_type_keys_seen.h"
#include "engine/serialize/scene_serializer.h"

namespace qor {
namespace {

using testing::EngineHarness;

// Service types in registration order.
std::vector<std::type_index> registeredServices(core::ServiceRegistry& services) {
  // forEach visits the newest service first, so inserting at the front restores registration
  // order: with A, B, C registered, C, B, A are visited and the vector grows as C, then B C, then
  // A B C.
  std::vector<std::type_index> types;
  services.forEach([&](const std::type_index& key, core::IService&) { types.insert(types.begin(), key); });
  return types;
}

std::vector<std::string> registeredModules(core::ModuleRegistry& modules) {
  std::vector<std::string> keys;
  modules.forEach([&](const std::string& key, core::IModule&) { keys.insert(keys.begin(), key); });
  return keys;
}

TEST(EngineConstructionTest, EngineServicesSurroundTheModulesInTheirOrder) {
  struct Case {
    bool compute;
    bool audio;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}, Case{true, false}}) {
    SCOPED_TRACE(::testing::Message() << "compute " << c.compute << " audio " << c.audio);
    // Until rendering exists, the dummy context stands in for a real one.
    const std::shared_ptr<compute::IComputeContext> context =
        c.compute ? std::make_shared<compute::DummyComputeContext>() : nullptr;
    // A null context means that the engine registers no matching service: compute changes the
    // length of the head list, audio that of the tail.
    const std::shared_ptr<audio::AudioContext> audioContext =
        c.audio ? std::make_shared<audio::AudioContext>() : nullptr;
    EngineHarness harness(context, audioContext);
    const std::vector<std::type_index> types = registeredServices(harness.services());

    std::vector<std::type_index> head{typeid(platform::PlatformReferenceService), typeid(serialize::ISerializer),
                                      typeid(serialize::BlockTypeKeysSeen), typeid(compression::ICompressionService)};
    if (c.compute) head.push_back(typeid(compute::SkiaComputeService));
    // The core module registers first: the platform service.
    head.push_back(typeid(platform::IPlatformService));
    // Guards the iterator ranges below. The head has five entries, or six with compute, so at
    // least seven services exist and the tail of four or five fits as well. What lies between the
    // two ends is not compared.
    ASSERT_GE(types.size(), head.size() + 2);
    EXPECT_EQ(std::vector<std::type_index>(types.begin(), types.begin() + head.size()), head);

    // Registered after the modules: when the last module throws, as in the failing-module test
    // below, ViewportCullingService is missing.
    std::vector<std::type_index> tail{typeid(viewport::ViewportCullingService),
                                      typeid(scene::SortingOrderChangeTracker), typeid(scene::CurrentPageCandidates),
                                      typeid(editor::PageTreeWatch)};
    if (c.audio) tail.push_back(typeid(audio::AudioService));
    EXPECT_EQ(std::vector<std::type_index>(types.end() - tail.size(), types.end()), tail);

    EXPECT_EQ(harness.services().has<compute::SkiaComputeService>(), c.compute);
    EXPECT_EQ(harness.services().has<audio::AudioService>(), c.audio);
    if (c.compute) {
      // Compares the shared pointers, so the service must hold the very context that was passed
      // in, not an equal one.
      EXPECT_EQ(harness.services().get<compute::SkiaComputeService>().context(), context);
    }
    if (c.audio) {
      EXPECT_EQ(harness.services().get<audio::AudioService>().context(), audioContext);
    }
  }
}

TEST(EngineConstructionTest, ModulesAreAddedInOrderEachInitialisedBeforeTheNextExists) {
  EngineHarness harness;
  EXPECT_EQ(registeredModules(harness.modules()),
            (std::vector<std::string>{"//velmar.qor.core", "//velmar.qor.text.harfbuzz", "//velmar.qor.module",
                                      "//velmar.qor.settings", "//velmar.qor.assets", "//velmar.qor.resource",
                                      "//velmar.qor.designblocks", "//velmar.qor.scene", "//velmar.qor.layout",
                                      "//velmar.qor.engine.module"}));
}

// Wraps a module and logs when it is created and when it is initialised.
class LoggingModule final : public core::IModule {
 public:
  // Takes over the wrapped module but keeps a reference to the log, so the log must outlive the
  // module registry that owns this wrapper.
  LoggingModule(std::unique_ptr<core::IModule> inner, std::string key, std::vector<std::string>& log)
      : inner_(std::move(inner)), key_(std::move(key)), log_(log) {}
  void initialize(core::ServiceRegistry& services) override {
    log_.push_back("initialize " + key_);
    inner_->initialize(services);
  }

 private:
  std::unique_ptr<core::IModule> inner_;
  std::string key_;
  std::vector<std::string>& log_;
};

TEST(EngineConstructionTest, EachModuleRegistersBeforeTheNextIsCreated) {
  std::vector<std::string> log;
  EngineModuleList order;
  std::vector<std::string> expected;
  // Wraps each default module under its own key and writes down the expected log beside it: create
  // A, initialize A, create B, initialize B. An engine that created the whole list first would log
  // create A, create B and fail the comparison.
  for (EngineModuleEntry entry : defaultEngineModules()) {
    expected.push_back("create " + entry.key);
    expected.push_back("initialize " + entry.key);
    // The factory runs when the engine builds the module, after this loop has ended, so it holds
    // its own copy of the entry. The log is captured by reference and is declared before the
    // harness, which keeps it alive until the harness is gone.
    order.push_back({entry.key, [entry, &log] {
                       log.push_back("create " + entry.key);
                       return std::make_unique<LoggingModule>(entry.create(), entry.key, log);
                     }});
  }
  EngineHarness harness(order, std::make_shared<compute::DummyComputeContext>());
  EXPECT_EQ(log, expected);
}

// A module that fails while it registers.
class FailingModule final : public core::IModule {
 public:
  void initialize(core::ServiceRegistry& /*services*/) override { throw std::runtime_error("module failed"); }
};

// A step that throws leaves the constructor with its exception; what was
// registered before the failure stays in the creator's registries, and
// they can still be torn down.
TEST(EngineConstructionTest, AFailingModuleEndsConstructionWithItsException) {
  EngineModuleList order = defaultEngineModules();
  // Just the last factory is swapped, so the modules before it still initialise and the failure
  // comes as late as it can in the list.
  order.back().create = [] { return std::make_unique<FailingModule>(); };
  // The registries belong to the test, and they have to: C++ runs no destructor for an object
  // whose constructor threw, so the engine could not clean them up.
  auto services = std::make_unique<core::ServiceRegistry>();
  auto modules = std::make_unique<core::ModuleRegistry>();
  EXPECT_THROW(QOREngine(*services, *modules, std::make_shared<compute::DummyComputeContext>(), nullptr,
                         takeEngineInstanceNumber(), order),
               std::runtime_error);
  // The count includes the failing module, so a module is entered into the registry before its
  // initialize is called.
  EXPECT_EQ(registeredModules(*modules).size(), order.size());
  EXPECT_TRUE(services->has<platform::PlatformReferenceService>());
  EXPECT_TRUE(services->has<entities::SystemService>());
  // Construction stopped before the closing services were registered and before a system was
  // added, though the SystemService itself already exists.
  EXPECT_FALSE(services->has<viewport::ViewportCullingService>());
  EXPECT_TRUE(services->get<entities::SystemService>().systems.empty());
  // Modules go first: their initialize was handed a reference to the service registry, which is
  // still there while they are destroyed.
  modules.reset();
  services.reset();
}

TEST(EngineConstructionTest, TheSceneModuleRegistersNothing) {
  core::ServiceRegistry services;
  std::size_t before = 0;
  services.forEach([&before](core::IService&) { ++before; });
  scene::SceneModule().initialize(services);
  std::size_t after = 0;
  services.forEach([&after](core::IService&) { ++after; });
  EXPECT_EQ(after, before);
}

TEST(EngineConstructionTest, FiveSingletonsOnFiveEntitiesWithDefaults) {
  EngineHarness harness;
  auto& registry = harness.main().registry;
  std::set<entities::Entity> owners;
  // Expects one component per storage and collects its entity. The set drops duplicates, so a size
  // of five below proves five different owners; two singletons on one entity would give four.
  auto ownerOf = [&](const ecs::StorageBase& storage) {
    EXPECT_EQ(storage.size(), 1u);
    owners.insert(storage.at(0));
  };
  ownerOf(registry.storage<EngineUpdateTag>());
  ownerOf(registry.storage<EngineState>());
  ownerOf(registry.storage<settings::QORSettings>());
  ownerOf(registry.storage<inputs::InputState>());
  ownerOf(registry.storage<editor::EditorState>());
  EXPECT_EQ(owners.size(), 5u);

  const auto& settingsStorage = registry.storage<settings::QORSettings>();
  EXPECT_EQ(registry.get<settings::QORSettings>(settingsStorage.at(0)), settings::QORSettings{});
  const auto& editorStorage = registry.storage<editor::EditorState>();
  EXPECT_EQ(registry.get<editor::EditorState>(editorStorage.at(0)).editMode, "qor/editMode/transform");
  const auto& engineStateStorage = registry.storage<EngineState>();
  EXPECT_EQ(registry.get<EngineState>(engineStateStorage.at(0)).mode, 0u);
}

TEST(EngineConstructionTest, NotificationGroupHoldsTheEventDeliverySystem) {
  EngineHarness harness;
  // The cast yields null when the final system is not a group, which the assertion below turns
  // into a failure before `group` is used.
  auto* group = dynamic_cast<entities::SystemGroup*>(&harness.engine().getFinalSystem());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "Notification System Group");
  ASSERT_EQ(group->systems.size(), 1u);
  EXPECT_EQ(group->systems.front()->name, "qor::events::EventDeliverySystem<>");
  EXPECT_FALSE(group->runOnce);
  EXPECT_TRUE(group->enabled);
}

TEST(EngineConstructionTest, InstanceNumbersGrowByOneAndReachThePlatformReference) {
  int first = 0;
  {
    // The inner scope destroys this engine before the next is made, so first + 1 also shows that a
    // number is not handed back. Other tests in the process take numbers too, so the check is
    // relative to `first`.
    EngineHarness harness;
    first = harness.instanceNumber();
    EXPECT_EQ(harness.services().get<platform::PlatformReferenceService>().instanceNumber,
              static_cast<std::uint32_t>(first));
  }
  EngineHarness later;
  EXPECT_EQ(later.instanceNumber(), first + 1);
  EXPECT_EQ(later.services().get<platform::PlatformReferenceService>().instanceNumber,
            static_cast<std::uint32_t>(first + 1));
}

TEST(EngineConstructionTest, EngineOutlivingItsRegistriesDisposesNothingTwice) {
  auto services = std::make_unique<core::ServiceRegistry>();
  auto modules = std::make_unique<core::ModuleRegistry>();
  auto engine = std::make_unique<QOREngine>(*services, *modules, std::make_shared<compute::DummyComputeContext>(),
                                            nullptr, takeEngineInstanceNumber());
  EXPECT_FALSE(engine->update());
  EXPECT_FALSE(engine->getLifeTime().disposables.empty());
  // Releasing by hand while both registries live is what makes the later order possible: the list
  // is empty by the time the services go, so the engine's destruction has nothing left in it to
  // release.
  engine->getLifeTime().dispose();
  EXPECT_TRUE(engine->getLifeTime().disposables.empty());
  modules.reset();
  services.reset();
  engine.reset();  // touches no service
}

// Counts the immediate ComponentAddedEvent<Position> deliveries.
struct AddedCounter {
  int count = 0;
  void onAdded(const entities::ComponentAddedEvent<layout::Position>&) { ++count; }
};

// A second engine of the process, made after the first is gone, wires each
// change once and runs its schedule like the first.
TEST(EngineConstructionTest, TwoEnginesOneAfterTheOtherBehaveAlike) {
  std::vector<std::size_t> wirings;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EngineHarness harness;
    // The second engine registers its types again without adding to them,
    // so it makes exactly as many connections as the first.
    wirings.push_back(harness.engine().getLifeTime().disposables.size());
    EXPECT_FALSE(harness.engine().update());

    AddedCounter counter;
    auto& dispatchers = harness.services().get<events::EventDispatcherService>();
    // Declared after the counter and so destroyed before it; the connection refers to the counter.
    ecs::ScopedConnection connection =
        dispatchers.immediateDispatcher.sink<entities::ComponentAddedEvent<layout::Position>>()
            .connect<&AddedCounter::onAdded>(counter);
    auto& scene = harness.scene();
    scene.registry.emplace<layout::Position>(scene.registry.create());
    // No update lies between the change and this check, since the immediate dispatcher delivers
    // during emplace. A doubled wiring would count 2.
    EXPECT_EQ(counter.count, 1);

    testing::RunRecorder recorder(harness.systems());
    EXPECT_FALSE(harness.engine().update());
    EXPECT_TRUE(recorder.ran("DesignBlocks System Group"));
    // The recorder keeps what it has seen, so without the clear the group's run from the first
    // update would still be reported. The new Position wakes the group in that first update, and
    // the test changes nothing before the second.
    recorder.clear();
    EXPECT_FALSE(harness.engine().update());
    EXPECT_FALSE(recorder.ran("DesignBlocks System Group"));
  }
  EXPECT_EQ(wirings[0], wirings[1]);
}

}  // namespace
}  // namespace qor
