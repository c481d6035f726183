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

TEST_F(ProgressionTest, AFinishedShaderSourceWakesTheBlocksWaitingOnShaders) {
  // Effects wait on their shader's key, not on its source's URI: a source
  // that finishes (loaded or failed) may be the shader's own or one it
  // includes, so it wakes every block waiting on a shader.
  const ecs::Entity own = waitingBlock("//velmar.dravik/shader/glow");
  const ecs::Entity other = waitingBlock("//velmar.dravik/shader/pixelize");
  const ecs::Entity image = waitingBlock("bundle://velmar.dravik/images/glow.png");
  env.registry->requestResource("bundle://velmar.dravik/shaders/glow.sksl", ResourceLifetime::Persistent, nullptr,
                                false);
  run();
  for (const ecs::Entity block : {own, other}) {
    EXPECT_FALSE(scene().allOf<WaitingOnResource>(block));
    EXPECT_TRUE(scene().allOf<PendingDoneTag>(block));
  }
  EXPECT_TRUE(scene().allOf<WaitingOnResource>(image));
  EXPECT_FALSE(scene().allOf<PendingDoneTag>(image));

  // Other finished loads leave the shader waiters alone.
  const ecs::Entity later = waitingBlock("//velmar.dravik/shader/glow");
  const std::uint32_t id = env.buffers->createBuffer();
  env.registry->requestResource(bufferUri(id), ResourceLifetime::Persistent, nullptr, false);
  env.write(id, "bytes");
  run();
  EXPECT_TRUE(scene().allOf<WaitingOnResource>(later));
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
