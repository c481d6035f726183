/*
 * Tests how a system subscribes to the component types derived from a given base. Types and their
 * dependency functions are first registered with the meta system; a walk from the base then finds
 * the derived types and calls the registered function of each with the scene and the system. Each
 * such call connects the system to the added, updated and removed signals of one component type,
 * so most checks count connections in threes. The last tests cover the alternative function and
 * the fatal errors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/ecs/meta_factory.h"
#include "engine/entities/system_update_dependencies.h"
#include "engine/entities/tests/held_connections.h"

namespace qor::entities {
namespace {

class NoopSystem : public System<NoopSystem> {
 public:
  void update(core::ServiceRegistry&) const override {}
};

// A chain of component types, each deriving from the previous one; Level<0>
// is the base props type.
template <int N>
struct Level : Level<N - 1> {};
template <>
struct Level<0> {};

// Recurses first, so a level's base is registered before the level itself. Level<0> gets no
// dependency functions, since it serves only as a starting point for the walk.
template <int N>
void registerLevels() {
  if constexpr (N > 0) {
    registerLevels<N - 1>();
    auto factory = ecs::meta<Level<N>>();
    factory.template base<Level<N - 1>>();
    registerSystemDependencyFunctions(factory);
  } else {
    ecs::meta<Level<0>>();
  }
}

// Asks for exactly one listener a signal, so it holds only while a single system is connected to
// the scene.
template <int N>
bool hasDependencyListeners(SceneEntitiesService& scene) {
  return scene.getComponentChangeSignal<Level<N>>(ComponentChange::Added).size() == 1 &&
         scene.getComponentChangeSignal<Level<N>>(ComponentChange::Updated).size() == 1 &&
         scene.getComponentChangeSignal<Level<N>>(ComponentChange::Removed).size() == 1;
}

TEST(BaseTypeDependency, FindsDerivedTypesUpToThirtyTwoLevelsBelowTheBase) {
  // One level more than the walk covers, so that the cut-off can be seen at Level<33>.
  registerLevels<33>();
  SceneEntitiesService scene;
  NoopSystem system;
  system.addUpdateDependencyForBaseType<Level<0>>(scene);
  EXPECT_TRUE(system.runOnce);
  // One list of connections, three a storage.
  EXPECT_EQ(system.lifeTime.disposables.size(), 1u);
  // 32 levels times 3 signals; the base itself is not counted.
  EXPECT_EQ(testing::heldConnections(system.lifeTime), 96u);
  EXPECT_TRUE(hasDependencyListeners<1>(scene));
  EXPECT_TRUE(hasDependencyListeners<4>(scene));
  EXPECT_TRUE(hasDependencyListeners<32>(scene));
  EXPECT_FALSE(hasDependencyListeners<33>(scene));

  // A base in the middle of the chain selects only what lies below it.
  NoopSystem lower;
  lower.addUpdateCollectorDependencyForBaseType<Level<30>>(scene);
  // Levels 31, 32 and 33 times 3 signals. Level<30> is left out although it has the functions, and
  // Level<33> is found because depth counts from the given base.
  EXPECT_EQ(testing::heldConnections(lower.lifeTime), 9u);

  // The dependencies work: a change of a derived component enables the system.
  core::ServiceRegistry services;
  // The first run switches the run-once system off; without it the flag would already be true and
  // the check after the emplace would prove nothing.
  system.runIfDue(services);
  EXPECT_FALSE(system.enabled);
  scene.registry.emplace<Level<4>>(scene.registry.create());
  EXPECT_TRUE(system.enabled);
}

TEST(BaseTypeDependency, RegisteredFunctionBindsOnlyWritableViews) {
  registerLevels<1>();
  const ecs::MetaFuncHandle func =
      ecs::MetaContext::resolve<Level<1>>().func(entities::system_functions::addSystemUpdateDependency);
  ASSERT_TRUE(func);
  SceneEntitiesService scene;
  NoopSystem system;
  // Stays empty, as the registered functions are free functions that need no object.
  ecs::MetaAny instance;
  struct Case {
    const char* what;
    ecs::MetaAny scene;
    ecs::MetaAny system;
    bool binds;
  };
  // The system is wrapped as ISystem, the type the dependency functions take, and not as
  // NoopSystem.
  Case cases[] = {
      {"writable views", ecs::MetaAny::ref(scene), ecs::MetaAny::ref(static_cast<ISystem&>(system)), true},
      {"read-only system", ecs::MetaAny::ref(scene), ecs::MetaAny::constRef(static_cast<const ISystem&>(system)),
       false},
      {"read-only scene", ecs::MetaAny::constRef(scene), ecs::MetaAny::ref(static_cast<ISystem&>(system)), false},
      {"not a system", ecs::MetaAny::ref(scene), ecs::MetaAny(7), false},
  };
  for (Case& c : cases) {
    // Read anew for each case, because the three connections of the first case stay in the
    // lifetime.
    const std::size_t before = testing::heldConnections(system.lifeTime);
    // Arguments that do not fit give an empty result and connect nothing; no exception is thrown.
    const ecs::MetaAny result = func.invoke(instance, c.scene, c.system);
    EXPECT_EQ(static_cast<bool>(result), c.binds) << c.what;
    EXPECT_EQ(testing::heldConnections(system.lifeTime), before + (c.binds ? 3u : 0u)) << c.what;
  }
}

// Types whose two dependency functions behave differently, to tell the
// generated walk from the non-generated one.
struct VariantBase {};
struct VariantComponent : VariantBase {};
// Static, so that the lambdas registered below can write to it without a capture. The log is not
// cleared between the two walks, hence the joined text at the end.
struct Calls {
  inline static std::string log;
};

TEST(BaseTypeDependency, NonGeneratedWalkCallsTheSecondFunction) {
  ecs::meta<VariantBase>();
  ecs::meta<VariantComponent>()
      .base<VariantBase>()
      .func(entities::system_functions::addSystemUpdateDependency,
            [](SceneEntitiesService& scene, ISystem& system) {
              Calls::log += "generated;";
              addSystemUpdateDependency<VariantComponent>(scene, system);
            })
      .func(entities::system_functions::addSystemUpdateDependencyNonGenerated,
            [](SceneEntitiesService&, ISystem&) { Calls::log += "non-generated;"; });
  SceneEntitiesService scene;
  NoopSystem system;
  system.addUpdateDependencyForBaseTypeNonGenerated<VariantBase>(scene);
  EXPECT_EQ(Calls::log, "non-generated;");
  system.addUpdateDependencyForBaseType<VariantBase>(scene);
  EXPECT_EQ(Calls::log, "non-generated;generated;");
}

struct MissingBase {};
struct MissingComponent : MissingBase {};
// Here a function is registered under the right id but takes an int, so the lookup succeeds and
// only the call fails.
struct WrongBase {};
struct WrongComponent : WrongBase {};

TEST(BaseTypeDependencyDeathTest, MissingOrUnfitFunctionEndsTheProcess) {
  // This style runs the test again in a child process. The types are registered inside the dying
  // statements, so those registrations do not reach the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ecs::meta<MissingBase>();
        ecs::meta<MissingComponent>().base<MissingBase>();
        SceneEntitiesService scene;
        NoopSystem system;
        system.addUpdateDependencyForBaseType<MissingBase>(scene);
      },
      "Tried to use the Result of an object with error: .*Function must be known\\.");
  EXPECT_DEATH(
      {
        ecs::meta<WrongBase>();
        ecs::meta<WrongComponent>().base<WrongBase>().func(
            entities::system_functions::addSystemUpdateDependency, [](int) {});
        SceneEntitiesService scene;
        NoopSystem system;
        system.addUpdateDependencyForBaseType<WrongBase>(scene);
      },
      "^System update dependency update failed\\.: Could not invoke <unknown>\\.\n");
}

}  // namespace
}  // namespace qor::entities
