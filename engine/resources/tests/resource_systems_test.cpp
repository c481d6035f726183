// The eviction sweeps, the watchdog and the resource module.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/module_registry.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/platform/platform_service.h"
#include "engine/resources/image_cache.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource_eviction.h"
#include "engine/resources/resource_module.h"
#include "engine/resources/resource_watchdog.h"
#include "engine/resources/tests/resource_test_support.h"

namespace qor::resource {
namespace {

using testing::ResourceServices;

using testing::bufferUri;

// ---- eviction ----

Resource finished(ResourceLifetime lifetime, std::size_t size, std::uint64_t lastAccess = 0) {
  // A size of 0 leaves data null, so the entry is Ready yet counts 0 bytes. The state is Ready
  // whatever the caller wants, so tests that need Failed or Pending overwrite it on the returned
  // copy before storing it.
  Resource resource;
  resource.state = ResourceState::Ready;
  resource.lifetime = lifetime;
  resource.lastAccess = lastAccess;
  if (size > 0) {
    // The array does not carry its length, so the size is passed a second time, narrowed to 32
    // bits. The bytes are zeroed and their content plays no part; the sweeps look at the size.
    types::Data data(std::make_unique<std::byte[]>(size), static_cast<std::uint32_t>(size));
    resource.data = std::make_shared<compute::MemoryDataProvider>(data);
  }
  return resource;
}

// The references are handed in as a set here, so no scene passes need to be registered. Of the
// Referenced entries that the set does not name, the Ready and the Failed one go, while the
// Pending one stays because its load is still under way.
TEST(EvictionTest, UnreferencedSweepKeepsPersistentPendingAndUsedEntries) {
  ResourceServices env;
  env.registry->setResource("persistent", finished(ResourceLifetime::Persistent, 4));
  env.registry->setResource("used", finished(ResourceLifetime::Referenced, 4));
  env.registry->setResource("unused", finished(ResourceLifetime::Referenced, 4));
  Resource failed = finished(ResourceLifetime::Referenced, 0);
  failed.state = ResourceState::Failed;
  env.registry->setResource("failed", failed);
  Resource pending = finished(ResourceLifetime::Referenced, 0);
  pending.state = ResourceState::Pending;
  env.registry->setResource("pending", pending);

  env.registry->evictUnreferencedResources(env.services, {"used"});
  for (const char* kept : {"persistent", "used", "pending"}) EXPECT_NE(env.registry->findResource(kept), nullptr) << kept;
  for (const char* gone : {"unused", "failed"}) EXPECT_EQ(env.registry->findResource(gone), nullptr) << gone;
}

// Scene passes that answer with a fixed set of referenced URIs (or none),
// counting how often they are asked.
std::unique_ptr<entities::ScenePasses> fixedReferences(std::optional<std::unordered_set<std::string>> uris,
                                                       int* asked = nullptr) {
  // The captured set is copied out on each call, so the passes can be asked any number of times.
  // The counter is held as a raw pointer and touched during a call, so it must outlive the last
  // sweep.
  return std::make_unique<testing::ReferencingScenePasses>([uris = std::move(uris), asked](core::ServiceRegistry&) {
    if (asked != nullptr) ++*asked;
    return uris;
  });
}

// The sweep keeps what the scene passes name, keeps everything when they
// cannot tell or are not there, and does not ask them while nothing could
// go.
TEST(EvictionTest, TheUnreferencedSweepAsksTheScenePasses) {
  {
    ResourceServices env;
    int asked = 0;
    env.services.add<entities::ScenePasses>(fixedReferences(std::unordered_set<std::string>{"used"}, &asked));
    env.registry->setResource("persistent", finished(ResourceLifetime::Persistent, 4));
    // The registry holds one Persistent entry at this point, which this sweep may not remove, so
    // asking would be wasted work.
    env.registry->evictUnreferencedResources(env.services);
    EXPECT_EQ(asked, 0) << "no Referenced entry: the scene is not walked";
    env.registry->setResource("used", finished(ResourceLifetime::Referenced, 4));
    env.registry->setResource("unused", finished(ResourceLifetime::Referenced, 4));
    env.registry->evictUnreferencedResources(env.services);
    // Two Referenced entries are candidates, but one answer serves the whole sweep: the count goes
    // from 0 to 1, not to 2.
    EXPECT_EQ(asked, 1);
    EXPECT_NE(env.registry->findResource("used"), nullptr);
    EXPECT_NE(env.registry->findResource("persistent"), nullptr);
    EXPECT_EQ(env.registry->findResource("unused"), nullptr);
  }
  // First round: the passes answer nullopt, which means unknown and differs from an empty set,
  // which would name nothing as used. Second round: no passes are registered at all. Evicting in
  // either case could drop a resource that is still on screen.
  for (const bool withPasses : {true, false}) {
    ResourceServices env;
    if (withPasses) env.services.add<entities::ScenePasses>(fixedReferences(std::nullopt));
    env.registry->setResource("unused", finished(ResourceLifetime::Referenced, 4));
    env.registry->evictUnreferencedResources(env.services);
    EXPECT_NE(env.registry->findResource("unused"), nullptr) << "with passes " << withPasses;
  }
}

// With a list of visible pages, a block counts if it is a listed page, refers to one, or belongs
// to no page. With a null list there is no culling and every block of the table counts.
TEST(EvictionTest, BlocksCountByTheirPagesVisibility) {
  ecs::Registry scene;
  const ecs::Entity visiblePage = scene.create();
  const ecs::Entity hiddenPage = scene.create();
  scene.emplace<designblocks::PageTag>(visiblePage);
  scene.emplace<designblocks::PageTag>(hiddenPage);
  const ecs::Entity onVisible = scene.create();
  scene.emplace<designblocks::PageRef>(onVisible, designblocks::PageRef{visiblePage});
  const ecs::Entity onHidden = scene.create();
  scene.emplace<designblocks::PageRef>(onHidden, designblocks::PageRef{hiddenPage});
  // Two ways to have no page: no PageRef component at all, and a PageRef holding the null entity.
  // Both must count even with culling, since no page's visibility can rule them out.
  const ecs::Entity noPage = scene.create();
  const ecs::Entity nullPage = scene.create();
  scene.emplace<designblocks::PageRef>(nullPage, designblocks::PageRef{ecs::nullEntity});
  // The list names pages only. The block onVisible is not in it and has to be found through its
  // PageRef.
  const std::vector<ecs::Entity> visible{visiblePage};

  struct Case {
    ecs::Entity block;
    bool withCulling;
    bool withoutCulling;
  } cases[] = {
      {visiblePage, true, true}, {hiddenPage, false, true}, {onVisible, true, true},
      {onHidden, false, true},   {noPage, true, true},      {nullPage, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blockCountsForEviction(scene, c.block, &visible), c.withCulling) << ecs::toIntegral(c.block);
    EXPECT_EQ(blockCountsForEviction(scene, c.block, nullptr), c.withoutCulling) << ecs::toIntegral(c.block);
  }
}

TEST(EvictionTest, BudgetSweepRemovesLeastRecentlyUsedFirst) {
  ResourceServices env;
  // The access stamps 1, 5, 3 differ from the order of insertion, so a sweep that followed
  // insertion would remove the wrong entries. Lifetimes are mixed because this sweep, unlike the
  // unreferenced one, also removes Persistent entries.
  env.registry->setResource("old", finished(ResourceLifetime::Persistent, 100, 1));
  env.registry->setResource("recent", finished(ResourceLifetime::Referenced, 100, 5));
  env.registry->setResource("middle", finished(ResourceLifetime::Persistent, 100, 3));
  env.registry->setResource("empty", finished(ResourceLifetime::Persistent, 0, 0));
  Resource pending = finished(ResourceLifetime::Persistent, 0);
  pending.state = ResourceState::Pending;
  env.registry->setResource("pending", pending);

  // At or below the budget: nothing goes, not even the empty entry.
  env.registry->evictToMemoryBudget(env.services, 300);
  // Three entries of 100 bytes make 300, exactly the budget, so the comparison has to be strict.
  EXPECT_EQ(env.registry->entries().size(), 5u);

  // Above it: the empty entry sorts first and goes without lowering the
  // total, then the oldest until the total fits.
  env.registry->evictToMemoryBudget(env.services, 150);
  // Traced: 300 is over 150; "empty" goes and the total stays 300, "old" brings it to 200,
  // "middle" to 100, which fits, so "recent" stays.
  for (const char* gone : {"empty", "old", "middle"}) EXPECT_EQ(env.registry->findResource(gone), nullptr) << gone;
  // The pending entry has stamp 0 and would sort to the front if it were a candidate.
  for (const char* kept : {"recent", "pending"}) EXPECT_NE(env.registry->findResource(kept), nullptr) << kept;
}

TEST(EvictionTest, AFreshlyLoadedResourceIsNotTheFirstToGo) {
  ResourceServices env;
  const std::string older = bufferUri(env.bufferWith(std::string(100, 'a')));
  // Reading the older entry twice moves its stamp on, so the fresh one has to be given a later
  // stamp to sort behind it.
  env.registry->getResource(env.services, older, ResourceLifetime::Persistent, false);
  env.registry->getResource(env.services, older, ResourceLifetime::Persistent, false);
  const std::uint32_t id = env.buffers->createBuffer();
  const std::string fresh = bufferUri(id);
  // The fresh entry is requested and then completed by updatePendingResources, without a
  // getResource call. Its stamp must therefore come from that path; otherwise a resource could be
  // evicted before its first use.
  env.registry->requestResource(fresh, ResourceLifetime::Persistent, nullptr, false);
  env.write(id, std::string(100, 'b'));
  env.registry->updatePendingResources(env.services);
  EXPECT_GT(env.registry->findResource(fresh)->lastAccess, env.registry->findResource(older)->lastAccess);

  // Two entries of 100 bytes exceed 150, so one has to go and the lower stamp decides.
  env.registry->evictToMemoryBudget(env.services, 150);
  EXPECT_EQ(env.registry->findResource(older), nullptr);
  EXPECT_NE(env.registry->findResource(fresh), nullptr);
}

TEST(EvictionTest, ResourceSizeComesFromTheData) {
  EXPECT_EQ(getResourceSize(Resource{}), 0u);
  EXPECT_EQ(getResourceSize(finished(ResourceLifetime::Persistent, 37)), 37u);
}

// ---- watchdog and module ----

class FixedMemoryPlatform : public platform::PlatformService {
 public:
  explicit FixedMemoryPlatform(std::int64_t available) : available(available) {}
  // Counts each call, which lets a test tell a fresh reading from a budget that was merely kept.
  std::int64_t getAvailableMemory() const override {
    ++reads;
    return available;
  }
  // Public so that a test can change the answer between passes. A value of -1 stands for free
  // memory that cannot be determined and leads to the fallback budget.
  std::int64_t available;
  // Mutable because the overridden getter is const.
  mutable int reads = 0;
};

TEST(WatchdogTest, EvictsOverBudgetAndRenewsTheBudgetFromFreeMemory) {
  ResourceServices env;
  // The service is registered under its interface, so add returns the interface type. The downcast
  // is valid because the object was created as a FixedMemoryPlatform in the same expression.
  auto& platform = static_cast<FixedMemoryPlatform&>(
      env.services.add<platform::IPlatformService>(std::make_unique<FixedMemoryPlatform>(1000)));
  auto& watchdog = env.services.add(std::make_unique<ResourceWatchdog>());
  EXPECT_EQ(watchdog.budget, kDefaultResourceBudget);
  env.registry->setResource("a", finished(ResourceLifetime::Persistent, 100, 1));
  env.registry->setResource("b", finished(ResourceLifetime::Persistent, 100, 2));
  // Unlike the other pending entries, this one carries 50 bytes. Were they counted, the renewed
  // budget below would be 1250 instead of 1200.
  Resource pending = finished(ResourceLifetime::Persistent, 50);
  pending.state = ResourceState::Pending;
  env.registry->setResource("pending", pending);  // counts nothing

  // The two ready entries total 200 bytes, so the pass has to drop "a", which has the lower stamp,
  // and stops at 100.
  watchdog.budget = 150;
  ResourceWatchdogSystem().update(env.services);
  EXPECT_EQ(env.registry->findResource("a"), nullptr);
  EXPECT_NE(env.registry->findResource("b"), nullptr);
  // The usage measured before the eviction plus the free memory.
  EXPECT_EQ(watchdog.budget, 200u + 1000u);

  // The eviction lowered the usage from the measured 200 to 100, and a changed usage makes the
  // next pass read the platform again. The fallback then replaces the budget; the usage is not
  // added to it.
  platform.available = -1;
  ResourceWatchdogSystem().update(env.services);
  EXPECT_EQ(watchdog.budget, kFallbackResourceBudget);
}

// The decoded images of the image cache count with the resources.
TEST(WatchdogTest, CountsTheBytesOfDecodedImages) {
  ResourceServices env;
  env.services.add<platform::IPlatformService>(std::make_unique<FixedMemoryPlatform>(1000));
  auto& images = env.services.add(std::make_unique<compute::ImageCache>());
  auto& watchdog = env.services.add(std::make_unique<ResourceWatchdog>());
  env.registry->setResource("a", finished(ResourceLifetime::Persistent, 100, 1));
  // The total is set by hand, so no image has to be decoded for the watchdog to see 400 bytes.
  images.totalBytes = 400;
  ResourceWatchdogSystem().update(env.services);
  EXPECT_EQ(watchdog.budget, 100u + 400u + 1000u);
}

// Passes that leave the resources as they were keep the budget without
// asking for the free memory again; a new usage asks.
TEST(WatchdogTest, AsksForFreeMemoryWhenTheUsageChanges) {
  ResourceServices env;
  auto& platform = static_cast<FixedMemoryPlatform&>(
      env.services.add<platform::IPlatformService>(std::make_unique<FixedMemoryPlatform>(1000)));
  auto& watchdog = env.services.add(std::make_unique<ResourceWatchdog>());
  env.registry->setResource("a", finished(ResourceLifetime::Persistent, 100, 1));
  ResourceWatchdogSystem().update(env.services);
  ASSERT_EQ(platform.reads, 1);
  // Each pass uses a new system object, so the usage remembered from the pass before cannot be one
  // of its members.
  for (int i = 0; i < 5; ++i) ResourceWatchdogSystem().update(env.services);
  EXPECT_EQ(platform.reads, 1);
  EXPECT_EQ(watchdog.budget, 100u + 1000u);
  // Usage moves from 100 to 130, which triggers the second reading.
  env.registry->setResource("b", finished(ResourceLifetime::Persistent, 30, 2));
  ResourceWatchdogSystem().update(env.services);
  EXPECT_EQ(platform.reads, 2);
  EXPECT_EQ(watchdog.budget, 130u + 1000u);
}

TEST(ResourceModuleTest, RegistersWatchdogRegistryBuffersAndBackgroundTasksInOrder) {
  // The budget set at start-up is the default without a platform, the reported free memory when it
  // is known, and the fallback when it is -1. The 0 in the first case is never read.
  struct Case {
    bool withPlatform;
    std::int64_t available;
    std::uint64_t budget;
  } cases[] = {{false, 0, kDefaultResourceBudget}, {true, 12345, 12345}, {true, -1, kFallbackResourceBudget}};
  for (const auto& c : cases) {
    core::ServiceRegistry services;
    // The platform has to be registered before initialize, which takes the starting budget from
    // it.
    if (c.withPlatform) services.add<platform::IPlatformService>(std::make_unique<FixedMemoryPlatform>(c.available));
    ResourceModule module;
    module.initialize(services);
    ASSERT_TRUE(services.has<ResourceWatchdog>());
    EXPECT_EQ(services.get<ResourceWatchdog>().budget, c.budget);
    EXPECT_TRUE(services.has<ResourceRegistry>());
    EXPECT_TRUE(services.has<BufferRegistry>());
    std::vector<std::string> names;
    services.forEach([&](core::IService& service) { names.push_back(service.name); });
    // forEach walks newest first.
    std::vector<std::string> expected{"qor::resource::BackgroundTasks", "qor::resource::BufferRegistry",
                                      "qor::resource::ResourceRegistry", "qor::resource::ResourceWatchdog"};
    // The platform was added before the module ran, so it is the oldest service and comes last in
    // the walk.
    if (c.withPlatform) expected.push_back("qor::platform::IPlatformService");
    EXPECT_EQ(names, expected);
  }
}

TEST(PlatformMemoryTest, AvailableMemoryIsRamOnly) {
  platform::PlatformService platform;
  const std::int64_t available = platform.getAvailableMemory();
  ASSERT_GT(available, 0);
  // Never more than the machine's RAM, whatever the swap.
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t totalKiB = 0;
  // Extraction splits at whitespace, so a first line such as "MemTotal: 16384 kB" gives the key
  // with its colon and then 16384. If the file cannot be read, the key stays empty and the next
  // check fails.
  meminfo >> key >> totalKiB;
  ASSERT_EQ(key, "MemTotal:");
  // The file counts in KiB and the platform in bytes: 16384 KiB become 16777216.
  EXPECT_LE(available, totalKiB * 1024);
}

}  // namespace
}  // namespace qor::resource
