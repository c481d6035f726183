/*
 * Checks the order in which a keyed registry stores, publishes and destroys its items. Items write
 * their destruction into a log and watchers write each key they hear of into the same log, so one
 * comparison of that log fixes the order of hooks, signals and destructors. The cases cover
 * look-up, remove, reset, plain destruction and the faults that end the process. Remove and reset
 * differ on purpose in the expected logs: remove destroys before it publishes, reset publishes
 * before it destroys.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/keyed_registry.h"

namespace qor::core {
namespace {

// An item that logs its destruction.
struct Item {
  // The log is borrowed and written from the destructor, so it must outlive the item. The tests
  // declare the log before the registry for that reason: locals are destroyed in reverse order.
  Item(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  virtual ~Item() { log->push_back("destroy " + name); }
  std::vector<std::string>* log;
  std::string name;
};

using StringRegistry = Registry<Item, std::string>;

// Records the keys the registry publishes and whether the item was still
// registered at that moment.
struct Watcher {
  StringRegistry* registry;
  std::vector<std::string>* log;
  std::string tag;
  void onAdded(const std::string& key) { log->push_back(tag + " added " + key + (registry->has(key) ? " present" : " absent")); }
  void onRemoved(const std::string& key) {
    log->push_back(tag + " removed " + key + (registry->has(key) ? " present" : " absent"));
  }
};

// Collects the keys in the order forEach visits them. It also expects each item to be named after
// its key, so it suits only registries filled that way.
std::vector<std::string> keysNewestFirst(StringRegistry& registry) {
  std::vector<std::string> keys;
  registry.forEach([&](const std::string& key, Item& item) {
    EXPECT_EQ(key, item.name);
    keys.push_back(key);
  });
  return keys;
}

TEST(Registry, AddGetAndForEachNewestFirst) {
  std::vector<std::string> log;
  StringRegistry registry;
  Item& a = registry.add("a", std::make_unique<Item>(&log, "a"));
  registry.add("b", std::make_unique<Item>(&log, "b"));
  registry.add("A", std::make_unique<Item>(&log, "A"));  // keys compare byte for byte
  // Comparing addresses shows that add returned the stored item itself and that two later adds did
  // not move it.
  EXPECT_EQ(&registry.get("a"), &a);
  EXPECT_EQ(registry.get("A").name, "A");
  EXPECT_EQ(keysNewestFirst(registry), (std::vector<std::string>{"A", "b", "a"}));
  std::vector<std::string> itemOnly;
  registry.forEach([&](Item& item) { itemOnly.push_back(item.name); });
  EXPECT_EQ(itemOnly, (std::vector<std::string>{"A", "b", "a"}));
  EXPECT_TRUE(registry.has("b"));
  EXPECT_FALSE(registry.has("B"));
}

TEST(Registry, ListenersRunNewestFirstAndSeeTheRegistryState) {
  std::vector<std::string> log;
  StringRegistry registry;
  // Both watchers share one log; the tag tells them apart.
  Watcher first{&registry, &log, "L1"}, second{&registry, &log, "L2"};
  ecs::Sink added{registry.addedSignal};
  ecs::Sink removed{registry.removedSignal};
  added.connect<&Watcher::onAdded>(first);
  added.connect<&Watcher::onAdded>(second);
  removed.connect<&Watcher::onRemoved>(first);
  registry.add("x", std::make_unique<Item>(&log, "x"));
  registry.add("y", std::make_unique<Item>(&log, "y"));
  // remove: the item is gone before the listeners hear of it.
  registry.remove("x");
  // reset: the listeners hear of each item while it is still there.
  registry.reset();
  // L2 was connected last and is heard first. Only L1 listens for removals. For x the destructor's
  // entry comes before the removal entry, for y after it.
  EXPECT_EQ(log, (std::vector<std::string>{"L2 added x present", "L1 added x present", "L2 added y present",
                                           "L1 added y present", "destroy x", "L1 removed x absent",
                                           "L1 removed y present", "destroy y"}));
}

TEST(Registry, RemoveKeepsOrderAndResetGoesNewestFirst) {
  std::vector<std::string> log;
  StringRegistry registry;
  Watcher watcher{&registry, &log, "W"};
  for (const char* key : {"a", "b", "c"}) registry.add(key, std::make_unique<Item>(&log, key));
  registry.remove("b");
  EXPECT_EQ(keysNewestFirst(registry), (std::vector<std::string>{"c", "a"}));
  // Drops the "destroy b" entry left by remove, so that the next comparison holds entries of the
  // reset alone.
  log.clear();
  // The sink is a temporary; the connection it makes stays in the signal, as the entries from the
  // reset show.
  ecs::Sink{registry.removedSignal}.connect<&Watcher::onRemoved>(watcher);
  registry.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"W removed c present", "destroy c", "W removed a present", "destroy a"}));
  EXPECT_FALSE(registry.has("a"));
  // Still usable after a reset; resetting an empty registry does nothing.
  registry.add("a", std::make_unique<Item>(&log, "a2"));
  // The new item has the old key but another name, which proves that the look-up finds the new
  // one.
  EXPECT_EQ(registry.get("a").name, "a2");
  // This reset still destroys a2 and logs it, hence the clear before the empty reset is checked.
  registry.reset();
  log.clear();
  registry.reset();
  EXPECT_TRUE(log.empty());
}

TEST(Registry, DestructionWithoutResetGoesOldestFirstAndPublishesNothing) {
  std::vector<std::string> log;
  {
    // The inner scope ends the registry's life before the log is compared.
    StringRegistry registry;
    // Declared after the registry, so it is destroyed first. The registry's destructor must
    // therefore not publish to it.
    Watcher watcher{&registry, &log, "W"};
    for (const char* key : {"a", "b", "c"}) registry.add(key, std::make_unique<Item>(&log, key));
    ecs::Sink{registry.removedSignal}.connect<&Watcher::onRemoved>(watcher);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"destroy a", "destroy b", "destroy c"}));
}

// The hook writes through hookLog without a null check, so hookLog must be set before the first
// add.
struct HookRegistry : Registry<Item, std::string> {
  std::vector<std::string>* hookLog = nullptr;
  void onAdded(Item& item) override { hookLog->push_back("onAdded " + item.name); }
};

TEST(Registry, OnAddedRunsBeforeTheListeners) {
  std::vector<std::string> log;
  HookRegistry registry;
  registry.hookLog = &log;
  Watcher watcher{&registry, &log, "W"};
  ecs::Sink{registry.addedSignal}.connect<&Watcher::onAdded>(watcher);
  registry.add("k", std::make_unique<Item>(&log, "k"));
  // No "destroy k" is expected, because the registry is still alive when the log is compared.
  EXPECT_EQ(log, (std::vector<std::string>{"onAdded k", "W added k present"}));
}

using RegistryDeathTest = ::testing::Test;

TEST_F(RegistryDeathTest, InvariantFaultsEndTheProcessWithTheirTexts) {
  // In this style the death test starts the test binary again and runs the test up to the dying
  // statement in that child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::string> log;
  StringRegistry strings;
  strings.add("dup", std::make_unique<Item>(&log, "dup"));
  // The failing add happens in the child, so the registry here keeps its one "dup" item for the
  // checks below. The ^ ties the text to the start of the error output.
  EXPECT_DEATH(strings.add("dup", std::make_unique<Item>(&log, "dup")),
               "^An item has already been registered with the given key: 'dup'!\n");
  EXPECT_DEATH(strings.get("missing"), "^Key not found!\n");
  EXPECT_DEATH(strings.remove("missing"), "^An item with the given key has not been registered yet!\n");
  // Unlike get and remove, has answers for a missing key without ending the process.
  EXPECT_FALSE(strings.has("missing"));

  // With a type_index key the duplicate message carries no key text, whereas a string key is
  // quoted in it.
  Registry<Item, std::type_index> types;
  types.add(typeid(int), std::make_unique<Item>(&log, "int"));
  EXPECT_DEATH(types.add(typeid(int), std::make_unique<Item>(&log, "int")),
               "^An item has already been registered with the given key!\n");
  EXPECT_DEATH(types.get(typeid(long)), "^Key not found!\n");
}

}  // namespace
}  // namespace qor::core
