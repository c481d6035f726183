/*
 * Checks that modules initialise when the caller says so, one after another, and find the services
 * that earlier modules added. Each test module logs what it can see and then adds its own service,
 * so the log shows the state just before that add.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"

namespace qor::core {
namespace {

struct FirstService : Service<FirstService> {};
struct SecondService : Service<SecondService> {};

// A module that registers one service and records which services it could
// see while initialising.
template <typename S>
struct ServiceModule : IModule {
  explicit ServiceModule(std::vector<std::string>* log) : log(log) {}
  void initialize(ServiceRegistry& services) override {
    // The first module logs "init " with nothing after it, the second "init first ". The trailing
    // spaces are part of the expected text.
    log->push_back(std::string("init ") + (services.has<FirstService>() ? "first " : "") +
                   (services.has<SecondService>() ? "second" : ""));
    // Must follow the log entry, or the module would report its own service as already there.
    services.add(std::make_unique<S>());
  }
  std::vector<std::string>* log;
};

TEST(ModuleRegistry, ModulesInitialiseAfterRegistrationAndSeeEarlierServicesOnly) {
  std::vector<std::string> log;
  ServiceRegistry services;
  ModuleRegistry modules;
  // The add returns the module, so initialize can be called on it directly. Each module logs just
  // one entry, so add alone does not initialise.
  modules.add("//velmar.qor.core", std::make_unique<ServiceModule<FirstService>>(&log)).initialize(services);
  EXPECT_TRUE(modules.has("//velmar.qor.core"));
  modules.add("//velmar.qor.module", std::make_unique<ServiceModule<SecondService>>(&log)).initialize(services);
  EXPECT_EQ(log, (std::vector<std::string>{"init ", "init first "}));
  EXPECT_TRUE(services.has<SecondService>());
}

TEST(ModuleRegistryDeathTest, DuplicateModuleKeyNamesTheKey) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::string> log;
  ModuleRegistry modules;
  // No initialize is needed here: the key alone makes the second add a duplicate.
  modules.add("//velmar.qor.core", std::make_unique<ServiceModule<FirstService>>(&log));
  EXPECT_DEATH(modules.add("//velmar.qor.core", std::make_unique<ServiceModule<FirstService>>(&log)),
               "^An item has already been registered with the given key: '//velmar.qor.core'!\n");
}

}  // namespace
}  // namespace qor::core
