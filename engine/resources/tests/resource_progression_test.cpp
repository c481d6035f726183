// The resource progression system: loads advance once per pass and the
// blocks that waited for a finished load are woken.
#include "engine/resources/resource_progression_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/model/designblocks/block_state_components.h"
#include "engine/resources/tests/resource_test_support.h"

namespace qor::resource {
namespace {

using designblocks::PendingDoneTag;
using designblocks::WaitingOnResource;
using testing::bufferUri;
using testing::ResourceServices;


class ProgressionTest : public ::testing::Test {
 protected:
  ecs::Entity waitingBlock(const std::string& uri) {
    const ecs::Entity block = scene().create();
    scene().emplace<WaitingOnResource>(block, WaitingOnResource{uri});
    return block;
  }
  ecs::Registry& scene() { return env.scene->registry; }
  void run() { system.update(env.services); }

  ResourceServices env;
  ResourceProgressionSystem system;
};

TEST_F(ProgressionTest, NameIsTheTypeName) { EXPECT_EQ(system.name, "qor::resource::ResourceProgressionSystem"); }

TEST_F(ProgressionTest, BlocksWaitingForAFinishedUriAreWoken) {
  const std::uint32_t readyId = env.buffers->createBuffer();
  const std::uint32_t goneId = env.buffers->createBuffer();
  const std::string ready = bufferUri(readyId);
  const std::string gone = bufferUri(goneId);
  env.registry->requestResource(ready, ResourceLifetime::Persistent, nullptr, false);
  env.registry->requestResource(gone, ResourceLifetime::Persistent, nullptr, false);

  const ecs::Entity first = waitingBlock(ready);
  const ecs::Entity second = waitingBlock(ready);
  const ecs::Entity failing = waitingBlock(gone);
  const ecs::Entity alreadyTagged = waitingBlock(ready);
  scene().emplace<PendingDoneTag>(alreadyTagged);
  const ecs::Entity withFragment = waitingBlock(ready + "#frag");

  // A pass in which nothing finishes changes nothing.
  run();
  EXPECT_EQ(scene().storage<WaitingOnResource>().size(), 5u);
  EXPECT_EQ(scene().storage<PendingDoneTag>().size(), 1u);

  env.write(readyId, "bytes");
  env.buffers->destroyBuffer(goneId);
  run();
  for (const ecs::Entity block : {first, second, failing, alreadyTagged}) {
    EXPECT_FALSE(scene().allOf<WaitingOnResource>(block));
    EXPECT_TRUE(scene().allOf<PendingDoneTag>(block));
  }
  EXPECT_EQ(scene().storage<PendingDoneTag>().size(), 4u);
  // The URI must match exactly.
  EXPECT_TRUE(scene().allOf<WaitingOnResource>(withFragment));
  EXPECT_FALSE(scene().allOf<PendingDoneTag>(withFragment));
}

TEST(ProgressionWithoutSceneTest, LoadsStillAdvance) {
  core::ServiceRegistry services;
  services.add<logger::ILoggerService>(std::make_unique<testing::QuietLogger>());
  services.add(std::make_unique<entities::MainEntitiesService>());
  services.add(std::make_unique<uriresolver::URIResolverService>());
  auto& registry = services.add(std::make_unique<ResourceRegistry>());
  auto& buffers = services.add(std::make_unique<BufferRegistry>());
  const std::uint32_t id = buffers.createBuffer();
  buffers.writeBuffer(id, [](BufferBytes& bytes) { bytes = {1, 2, 3}; });
  int called = 0;
  registry.requestResource(bufferUri(id), ResourceLifetime::Persistent, [&](const Resource&) { ++called; }, false);
  ResourceProgressionSystem().update(services);
  EXPECT_EQ(called, 1);
}

}  // namespace
}  // namespace qor::resource
