// The resources the scene's blocks reference, as the eviction sweep of the
// resource registry learns them through the scene passes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/referenced_resources.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/tests/resource_test_support.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::resource {
namespace {

using testing::ResourceServices;

// Builds a ready resource whose lifetime depends on being referenced, the kind the sweep drops
// once no counted block names it. The size is narrowed to 32 bits, so it has to fit.
Resource finishedReferenced(std::size_t size) {
  Resource resource;
  resource.state = ResourceState::Ready;
  resource.lifetime = ResourceLifetime::Referenced;
  types::Data data(std::make_unique<std::byte[]>(size), static_cast<std::uint32_t>(size));
  resource.data = std::make_shared<compute::MemoryDataProvider>(data);
  return resource;
}

// A block type whose blocks use the one URI of their props.
struct TestImageProps {
  std::string uri;
};
class TestImageBlock : public designblocks::DesignBlock<TestImageBlock, TestImageProps> {
 public:
  void iterateResources(designblocks::SceneEntitiesService& entities, ecs::Entity entity,
                        const std::function<void(const std::string&)>& read,
                        const std::function<void(std::string&)>& /*rewrite*/) const override {
    // Reports nothing for an entity without props or when the caller passes no `read` function.
    if (const auto* props = entities.registry.tryGet<TestImageProps>(entity); props != nullptr && read) read(props->uri);
  }
};

class BlockEvictionTest : public ::testing::Test {
 protected:
  BlockEvictionTest() {
    // The type has to be registered before a sweep: a block of an unregistered type makes the
    // collection give no answer.
    env.services.add(std::make_unique<designblocks::DesignBlocksRegistry>())
        .add("test/image", std::make_unique<TestImageBlock>());
    // Scene passes that answer with what the blocks' types report, as the
    // engine's do.
    env.services.add<entities::ScenePasses>(
        std::make_unique<testing::ReferencingScenePasses>(designblocks::collectReferencedResources));
    culling = &env.services.add(std::make_unique<viewport::ViewportCullingService>());
  }
  // Puts the components together by hand, so `type` is not checked against the registry and a test
  // can make a block of an unknown type. Without a page the block gets no PageRef.
  ecs::Entity block(const std::string& type, const std::string& uri, ecs::Entity page = ecs::nullEntity) {
    auto& scene = env.scene->registry;
    const ecs::Entity entity = scene.create();
    scene.emplace<designblocks::DesignBlockType>(entity, designblocks::DesignBlockType{type});
    scene.emplace<TestImageProps>(entity, TestImageProps{uri});
    if (page != ecs::nullEntity) scene.emplace<designblocks::PageRef>(entity, designblocks::PageRef{page});
    return entity;
  }
  ecs::Entity page() {
    // The page is itself a block of the registered type, since an unknown type would stop the
    // sweep from dropping anything.
    const ecs::Entity entity = block("test/image", "");
    env.scene->registry.emplace<designblocks::PageTag>(entity);
    return entity;
  }

  ResourceServices env;
  viewport::ViewportCullingService* culling = nullptr;
};

TEST_F(BlockEvictionTest, ResourcesOfCountedBlocksStay) {
  const ecs::Entity shown = page();
  const ecs::Entity hidden = page();
  block("test/image", "shown.png", shown);
  block("test/image", "hidden.png", hidden);
  block("test/image", "loose.png");
  // The same whitespace string is used as a resource key below, so that resource would survive if
  // blank URIs were counted.
  block("test/image", " \t ");
  for (const char* uri : {"shown.png", "hidden.png", "loose.png", "unused.png", " \t "}) {
    env.registry->setResource(uri, finishedReferenced(4));
  }

  // Culling off: every block counts.
  env.registry->evictUnreferencedResources(env.services);
  // These three resources are not set again, so the second sweep works on what this one left.
  for (const char* kept : {"shown.png", "hidden.png", "loose.png"}) EXPECT_NE(env.registry->findResource(kept), nullptr) << kept;
  // A blank URI is never recorded as referenced.
  for (const char* gone : {"unused.png", " \t "}) EXPECT_EQ(env.registry->findResource(gone), nullptr) << gone;

  // Culling on: the blocks of pages outside the visible list let go.
  culling->allVisible = false;
  // The list counts once allVisible is off. hidden.png loses its only block that counts, while
  // loose.png stays because its block belongs to no page.
  culling->visibleEntities = {shown};
  env.registry->evictUnreferencedResources(env.services);
  EXPECT_NE(env.registry->findResource("shown.png"), nullptr);
  EXPECT_NE(env.registry->findResource("loose.png"), nullptr);
  EXPECT_EQ(env.registry->findResource("hidden.png"), nullptr);
}

TEST_F(BlockEvictionTest, ABlockOfAnUnknownTypeKeepsEverything) {
  block("test/image", "shown.png");
  block("test/unknown", "whatever.png");
  env.registry->setResource("unused.png", finishedReferenced(4));
  // No value means the references could not be determined, which differs from an empty set: an
  // empty set would let the sweep drop every Referenced resource.
  EXPECT_FALSE(designblocks::collectReferencedResources(env.services).has_value());
  env.registry->evictUnreferencedResources(env.services);
  // No block names this resource, and with known types alone it would go, as in the test above. An
  // incomplete answer must not cost a resource that may be in use.
  EXPECT_NE(env.registry->findResource("unused.png"), nullptr);
}

}  // namespace
}  // namespace qor::resource
