#include "engine/editor/pages/page_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/service_registry.h"
#include "engine/editor/pages/page_tree_watch.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::editor {
namespace {

using ecs::Entity;

class PageSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entities = &services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    culling = &services.add(std::make_unique<viewport::ViewportCullingService>());
  }

  ecs::Registry& reg() { return entities->registry; }

  Entity add(Entity parent) {
    const Entity e = reg().create();
    reg().emplace<scene::Children>(e);
    if (parent != ecs::nullEntity) attach(parent, e);
    return e;
  }
  void attach(Entity parent, Entity child) {
    reg().emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});
    reg().patch<scene::Children>(parent, [child](scene::Children& c) { c.value.push_back(child); });
  }
  Entity addPage(Entity parent) {
    const Entity page = add(parent);
    reg().emplace<designblocks::PageTag>(page);
    return page;
  }
  // Moves the child at `index` of `from` to the end of `to`.
  Entity move(Entity from, Entity to, std::size_t index = 0) {
    const Entity moved = reg().get<scene::Children>(from).value.at(index);
    std::erase(reg().get<scene::Children>(from).value, moved);
    attach(to, moved);
    return moved;
  }
  Entity pageOf(Entity block) {
    const auto* ref = reg().tryGet<designblocks::PageRef>(block);
    return ref != nullptr ? ref->value : ecs::nullEntity;
  }
  void pass() { PageSystem().update(services); }

  core::ServiceRegistry services;
  entities::SceneEntitiesService* entities = nullptr;
  viewport::ViewportCullingService* culling = nullptr;
};

// A page out of view hands its page only to its direct children, and again
// only after the tree changed: a spoiled reference shows whether it did. Each
// change of the tree reaches the culled page's children in the next pass.
TEST_F(PageSystemTest, CulledPagesFollowTreeChangesOnly) {
  services.add(std::make_unique<PageTreeWatch>());
  struct Case {
    const char* what;
    // Changes the tree; returns the block that must now name `culledPage`.
    std::function<Entity(Entity visiblePage, Entity culledPage)> change;
  };
  const Case cases[] = {
      {"a block added to the culled page", [this](Entity, Entity culledPage) { return add(culledPage); }},
      {"a block moved from the page in view",
       [this](Entity visiblePage, Entity culledPage) { return move(visiblePage, culledPage); }},
      // As many children as before.
      {"a child swapped for one from the page in view",
       [this](Entity visiblePage, Entity culledPage) {
         const Entity moved = move(visiblePage, culledPage);
         move(culledPage, visiblePage, 1);
         return moved;
       }},
      {"a second root with a page",
       [this](Entity, Entity) {
         const Entity page = addPage(add(ecs::nullEntity));
         culling->visibleEntities.clear();  // no page in view
         return add(page);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reg().clear();
    const Entity root = add(ecs::nullEntity);
    const Entity visiblePage = addPage(root);
    const Entity culledPage = addPage(root);
    const Entity inView = add(visiblePage);
    const Entity outOfView = add(culledPage);
    add(culledPage);
    culling->allVisible = false;
    culling->visibleEntities = {visiblePage};
    pass();
    ASSERT_EQ(pageOf(inView), visiblePage);
    ASSERT_EQ(pageOf(outOfView), culledPage);

    reg().replace<designblocks::PageRef>(outOfView, designblocks::PageRef{root});
    pass();
    EXPECT_EQ(pageOf(outOfView), root) << "nothing changed: the culled page's children are left alone";

    const Entity changed = c.change(visiblePage, culledPage);
    pass();
    EXPECT_EQ(pageOf(changed), reg().get<scene::Parent>(changed).value);
    EXPECT_EQ(pageOf(outOfView), culledPage) << "the tree changed: the children are given their page again";
  }
}

// A page in view is walked again, down to its deepest blocks, only after the
// tree, its own page or its mark changed; a spoiled reference shows whether
// it was.
TEST_F(PageSystemTest, PagesInViewAreWalkedAgainOnlyAfterAChange) {
  services.add(std::make_unique<PageTreeWatch>());
  const Entity root = add(ecs::nullEntity);
  const Entity page = addPage(root);
  const Entity deep = add(add(page));
  culling->allVisible = false;
  culling->visibleEntities = {page};
  pass();
  ASSERT_EQ(pageOf(deep), page);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool walked;
    Entity expected;
  };
  const Entity otherPage = addPage(add(ecs::nullEntity));
  const Case cases[] = {
      {"nothing changed", [] {}, false, root},
      {"a block added elsewhere", [&] { add(root); }, true, page},
      {"the page's own page changed",
       [&] { reg().emplaceOrReplace<designblocks::PageRef>(page, designblocks::PageRef{otherPage}); }, true,
       otherPage},
      {"the page marked a decoration", [&] { reg().emplace<designblocks::PageDecorationTag>(page); }, true,
       otherPage},
  };
  pass();
  for (const Case& c : cases) {
    reg().replace<designblocks::PageRef>(deep, designblocks::PageRef{root});
    reg().remove<designblocks::PageDecorationTag>(deep);
    c.change();
    pass();
    EXPECT_EQ(pageOf(deep), c.walked ? c.expected : root) << c.what;
    EXPECT_EQ(reg().allOf<designblocks::PageDecorationTag>(deep), reg().allOf<designblocks::PageDecorationTag>(page))
        << c.what;
  }
}

// Without the watch every pass searches the tree and hands culled pages'
// children their page.
TEST_F(PageSystemTest, WithoutTheWatchEveryPassSearchesTheTree) {
  const Entity root = add(ecs::nullEntity);
  const Entity page = addPage(root);
  const Entity child = add(page);
  culling->allVisible = false;
  pass();
  ASSERT_EQ(pageOf(child), page);
  reg().replace<designblocks::PageRef>(child, designblocks::PageRef{root});
  pass();
  EXPECT_EQ(pageOf(child), page);
  const Entity secondPage = addPage(add(ecs::nullEntity));
  const Entity secondChild = add(secondPage);
  pass();
  EXPECT_EQ(pageOf(secondChild), secondPage);
}

}  // namespace
}  // namespace qor::editor
