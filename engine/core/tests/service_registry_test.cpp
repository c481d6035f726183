/*
 * Checks how services are found by their registration type, how they are reset and destroyed, and
 * how update hooks reach them. Test services write to the log of the running test through one
 * global pointer, which the fixture sets before the test body and clears after it. Resetting goes
 * in two passes: first the services are reset, newest first, then each key is published and its
 * service destroyed. The typed look-ups and the hook runs must follow when a service is removed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/service_registry.h"

namespace qor::core {
namespace {

// Services write through this pointer without a null check, so they must be destroyed while a
// fixture test is running.
std::vector<std::string>* serviceLog = nullptr;

// A service that logs its reset and destruction and checks, from its reset,
// that every other service is still registered.
template <typename Self>
struct LoggingService : Service<Self> {
  // Without a registry the service skips the look-up in reset and logs its tag alone.
  explicit LoggingService(std::string tag, ServiceRegistry* registry = nullptr) : tag(std::move(tag)), registry(registry) {}
  ~LoggingService() override { serviceLog->push_back("destroy " + tag); }
  // With a registry set, newest must be set as well before reset runs, since it is dereferenced
  // here.
  void reset() override { serviceLog->push_back("reset " + tag + (registry && registry->has(*newest) ? " sees newest" : "")); }
  std::string tag;
  ServiceRegistry* registry;
  // The registration type of the newest service, for checks from reset.
  inline static const std::type_info* newest = nullptr;
};

struct ServiceA : LoggingService<ServiceA> {
  using LoggingService::LoggingService;
};
struct ServiceB : LoggingService<ServiceB> {
  using LoggingService::LoggingService;
};
struct ServiceC : LoggingService<ServiceC> {
  using LoggingService::LoggingService;
};

// A service family: implementations are registered under the interface.
struct IFamily : Service<IFamily> {
  virtual int value() const = 0;
};
// Inherits Service through IFamily, so its registration type is IFamily even when it is added as a
// FamilyImpl.
struct FamilyImpl : IFamily {
  int value() const override { return 7; }
};

struct RenamedService : Service<RenamedService> {
  // The body runs after the Service base is built, so this name replaces the one derived from the
  // type.
  RenamedService() { name = "Renamed"; }
};

class ServiceRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { serviceLog = &log; }
  // Runs after the test body has returned and its local registries are gone, so their destructors
  // still find the log.
  void TearDown() override { serviceLog = nullptr; }
  std::vector<std::string> log;
};

TEST_F(ServiceRegistryTest, FindsServicesByRegistrationType) {
  ServiceRegistry registry;
  ServiceA& a = registry.add(std::make_unique<ServiceA>("A"));
  EXPECT_EQ(&registry.get<ServiceA>(), &a);
  EXPECT_EQ(registry.getService<ServiceA>(), &a);
  EXPECT_TRUE(registry.has<ServiceA>());
  EXPECT_FALSE(registry.has<ServiceB>());
  EXPECT_EQ(registry.getService<ServiceB>(), nullptr);

  FamilyImpl& impl = registry.add(std::make_unique<FamilyImpl>());
  EXPECT_EQ(&registry.get<IFamily>(), &impl);
  EXPECT_EQ(registry.get<IFamily>().value(), 7);
  // The look-up goes by the exact registration type. The concrete class is no key of its own,
  // although an object of that class is registered.
  EXPECT_FALSE(registry.has<FamilyImpl>());
  EXPECT_EQ(registry.getService<FamilyImpl>(), nullptr);
}

TEST_F(ServiceRegistryTest, NamesComeFromTheRegistrationType) {
  EXPECT_EQ(ServiceA("A").name, "qor::core::(anonymous namespace)::ServiceA");
  EXPECT_EQ(FamilyImpl().name, "qor::core::(anonymous namespace)::IFamily");
  EXPECT_EQ(RenamedService().name, "Renamed");
}

// Translates the published type keys into short letters, and logs whether the service can still be
// found at that moment.
struct RemovedKeys {
  ServiceRegistry* registry;
  std::vector<std::string>* log;
  void onRemoved(const std::type_index& key) {
    // The service is still registered while its key is published.
    log->push_back(std::string("removed ") + (registry->has(key) ? "present " : "absent ") +
                   (key == typeid(ServiceA) ? "A" : key == typeid(ServiceB) ? "B" : "C"));
  }
};

TEST_F(ServiceRegistryTest, ResetTellsEveryServiceBeforeDestroyingAnyNewestFirst) {
  ServiceRegistry registry;
  // A alone is given the registry. It is the oldest and so is reset last, which makes it the one
  // that could notice a service destroyed too early.
  registry.add(std::make_unique<ServiceA>("A", &registry));
  registry.add(std::make_unique<ServiceB>("B"));
  registry.add(std::make_unique<ServiceC>("C"));
  ServiceA::newest = &typeid(ServiceC);
  RemovedKeys keys{&registry, &log};
  ecs::Sink{registry.removedSignal}.connect<&RemovedKeys::onRemoved>(keys);
  registry.reset();
  // A, reset last, still finds C: no service is destroyed during the reset walk.
  EXPECT_EQ(log, (std::vector<std::string>{"reset C", "reset B", "reset A sees newest", "removed present C", "destroy C",
                                           "removed present B", "destroy B", "removed present A", "destroy A"}));
  EXPECT_FALSE(registry.has<ServiceA>());
  // Usable again.
  registry.add(std::make_unique<ServiceB>("B2"));
  EXPECT_EQ(registry.get<ServiceB>().tag, "B2");
}

TEST_F(ServiceRegistryTest, DestructionResetsFirst) {
  {
    ServiceRegistry registry;
    registry.add(std::make_unique<ServiceA>("A"));
    registry.add(std::make_unique<ServiceB>("B"));
  }
  // The same two passes as an explicit reset, started by the destructor. The log lives in the
  // fixture and outlasts the inner scope.
  EXPECT_EQ(log, (std::vector<std::string>{"reset B", "reset A", "destroy B", "destroy A"}));
}

TEST_F(ServiceRegistryTest, TypedLookUpsForgetServicesThatAreTakenOut) {
  ServiceRegistry registry;
  registry.add(std::make_unique<ServiceA>("A"));
  registry.add(std::make_unique<ServiceB>("B"));
  // Removes by the runtime key, while the checks below use the typed look-ups. Both ways in must
  // agree afterwards.
  registry.remove(typeid(ServiceA));
  EXPECT_FALSE(registry.has<ServiceA>());
  EXPECT_EQ(registry.getService<ServiceA>(), nullptr);
  EXPECT_EQ(registry.get<ServiceB>().tag, "B");
  registry.add(std::make_unique<ServiceA>("A2"));
  // The tag A2 shows that the typed look-up returns the new service and no remembered pointer to
  // the removed one.
  EXPECT_EQ(registry.get<ServiceA>().tag, "A2");
  registry.reset();
  EXPECT_EQ(registry.getService<ServiceA>(), nullptr);
  EXPECT_EQ(registry.getService<ServiceB>(), nullptr);
}

// Services whose hooks log their tag; the hooks may sit in the registered
// class, in a base between it and IService, or in a class derived from the
// type the registry was handed.
struct PreHook : Service<PreHook> {
  void preUpdate() override { serviceLog->push_back("pre PreHook"); }
};
struct HookBase : Service<HookBase> {
  void postUpdate() override { serviceLog->push_back("post HookBase"); }
};
// Has no hook of its own; what it runs comes from HookBase, which is also its registration type.
struct InheritsHook : HookBase {};
struct IHooked : Service<IHooked> {};
struct HookedImpl : IHooked {
  void preUpdate() override { serviceLog->push_back("pre HookedImpl"); }
  void postUpdate() override { serviceLog->push_back("post HookedImpl"); }
};

TEST_F(ServiceRegistryTest, HooksReachEveryServiceThatHasThemNewestFirst) {
  ServiceRegistry registry;
  registry.add(std::make_unique<PreHook>());
  registry.add(std::make_unique<ServiceA>("A"));
  registry.add(std::make_unique<InheritsHook>());
  // The pointer is converted first, so add sees just IHooked, which overrides no hook. The hooks
  // of HookedImpl must still be found.
  registry.add(std::unique_ptr<IHooked>(std::make_unique<HookedImpl>()));
  registry.runPreUpdateHooks();
  registry.runPostUpdateHooks();
  // Newest first the services are HookedImpl, InheritsHook, ServiceA and PreHook. ServiceA
  // overrides neither hook and leaves no entry; the others appear only in the passes they
  // override.
  EXPECT_EQ(log, (std::vector<std::string>{"pre HookedImpl", "pre PreHook", "post HookedImpl", "post HookBase"}));
  log.clear();
  // A removed service must also leave the hook runs, or they would call into a destroyed object.
  registry.remove(typeid(PreHook));
  registry.runPreUpdateHooks();
  EXPECT_EQ(log, (std::vector<std::string>{"pre HookedImpl"}));
  registry.reset();
  // Drops the entry that ServiceA wrote when the reset destroyed it.
  log.clear();
  registry.runPreUpdateHooks();
  registry.runPostUpdateHooks();
  EXPECT_TRUE(log.empty());
}

using ServiceRegistryDeathTest = ServiceRegistryTest;

TEST_F(ServiceRegistryDeathTest, MissingAndDuplicateServicesEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ServiceRegistry registry;
  registry.add(std::make_unique<ServiceA>("A"));
  EXPECT_DEATH(registry.get<ServiceB>(), "^Key not found!\n");
  // The second service is built and rejected in the child process, so this log gets no entry from
  // it.
  EXPECT_DEATH(registry.add(std::make_unique<ServiceA>("A again")),
               "^An item has already been registered with the given key!\n");
}

}  // namespace
}  // namespace qor::core
