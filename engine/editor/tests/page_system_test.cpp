#include "engine/editor/pages/page_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
      {"a block of another page made and destroyed", [&] {
         const Entity gone = reg().create();
         reg().emplace<scene::Children>(gone);
         reg().emplace<scene::Parent>(gone, scene::Parent{otherPage});
         reg().destroy(gone);
       }, false, root},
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

// Seeded random edits within pages (blocks and groups added, moved to
// another page, detached, reordered, destroyed and made again under their
// ids, destroyed for good; now and then a page in a group, a marked page
// decoration, a new page), passes after which only the pages the changes
// hang below are walked: every block's page and decoration mark are what a
// walk of every page gives.
TEST_F(PageSystemTest, SeededPageEditsGiveWhatAWalkOfEveryPageGives) {
  auto& watch = services.add(std::make_unique<PageTreeWatch>());
  const auto below = [this](Entity top) {
    std::vector<Entity> all{top};
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (const Entity c : reg().get<scene::Children>(all[i]).value) {
        if (reg().valid(c)) all.push_back(c);
      }
    }
    return all;
  };
  const auto marks = [&](Entity root) {
    std::vector<std::pair<Entity, bool>> out;
    for (const Entity e : below(root)) out.emplace_back(pageOf(e), reg().allOf<designblocks::PageDecorationTag>(e));
    return out;
  };
  culling->allVisible = true;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    reg().clear();
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const Entity root = add(ecs::nullEntity);
    std::vector<Entity> pages;
    for (int p = 0; p < 4; ++p) {
      pages.push_back(addPage(root));
      add(pages.back());
    }
    pass();
    for (int step = 0; step < 50; ++step) {
      const Entity page = pages[pick(pages.size())];
      const std::vector<Entity> blocks = below(page);
      const Entity block = blocks[pick(blocks.size())];
      const unsigned choice = random() % 19;
      if (choice < 5 || block == page) {
        add(block);
      } else if (choice < 8) {
        const Entity other = pages[pick(pages.size())];
        const std::vector<Entity> own = below(block);
        if (std::find(own.begin(), own.end(), other) != own.end()) continue;
        const Entity parent = reg().get<scene::Parent>(block).value;
        reg().patch<scene::Children>(parent, [&](scene::Children& c) { std::erase(c.value, block); });
        attach(other, block);
      } else if (choice < 10) {
        const Entity parent = reg().get<scene::Parent>(block).value;
        reg().patch<scene::Children>(parent, [&](scene::Children& c) { std::erase(c.value, block); });
        reg().remove<scene::Parent>(block);
      } else if (choice < 12) {
        const Entity parent = reg().get<scene::Parent>(block).value;
        reg().patch<scene::Children>(parent, [&](scene::Children& c) {
          std::rotate(c.value.begin(), c.value.begin() + static_cast<std::ptrdiff_t>(pick(c.value.size())),
                      c.value.end());
        });
      } else if (choice == 12) {
        pages.push_back(addPage(block));
      } else if (choice == 13) {
        // Made marked, as a page makes its decorations (a mark given to a
        // block of the tree reaches its blocks at the next change of it).
        const Entity decoration = add(block);
        reg().emplace<designblocks::PageDecorationTag>(decoration);
        add(decoration);
      } else if (choice == 14) {
        pages.push_back(addPage(root));
      } else if (choice == 15 && block != page) {
        // Destroyed and made again under its id with its parent and
        // children, as a restored step of history makes a block: it comes
        // without its page and mark.
        const Entity parent = reg().get<scene::Parent>(block).value;
        const std::vector<Entity> children = reg().get<scene::Children>(block).value;
        const bool isPage = reg().allOf<designblocks::PageTag>(block);
        reg().destroy(block);
        ASSERT_EQ(reg().create(block), block);
        reg().emplace<scene::Children>(block, scene::Children{children});
        if (isPage) reg().emplace<designblocks::PageTag>(block);
        reg().emplace<scene::Parent>(block, scene::Parent{parent});
      } else if (choice == 16 && block != page) {
        // Destroyed for good with the blocks below it, its parent's list
        // left naming it or not.
        const Entity parent = reg().get<scene::Parent>(block).value;
        if (pick(2) == 0) reg().patch<scene::Children>(parent, [&](scene::Children& c) { std::erase(c.value, block); });
        for (const Entity e : below(block)) reg().destroy(e);
        std::erase_if(pages, [&](Entity p) { return !reg().valid(p); });
      } else if (choice == 17) {
        // Made and destroyed within the pass.
        const Entity gone = add(block);
        reg().patch<scene::Children>(block, [&](scene::Children& c) { std::erase(c.value, gone); });
        reg().destroy(gone);
      } else {
        continue;
      }
      if (pick(3) == 0) continue;
      pass();
      if (pick(3) != 0) continue;
      const auto tracked = marks(root);
      ++watch.treeChanges;
      watch.manyTreeChanges = true;
      pass();
      ASSERT_EQ(tracked, marks(root)) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace qor::editor
