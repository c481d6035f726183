// Title blocks left without their edit (a copy of one, a block given the
// title kind) go in the next update, whichever way they came to be on a
// page, while the title blocks of the other pages and the other blocks stay.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/editor/pages/page_tree_watch.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/runtime/tests/engine_test_support.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;

TEST(PageTitleOrphans, GoInTheNextUpdateWhereverTheyCameFrom) {
  struct Case {
    const char* what;
    // Makes an orphaned title on one of `pages` (or on a page it adds to
    // `scene`); returns it.
    std::function<Entity(EngineHarness&, Entity scene, const std::vector<Entity>& pages)> make;
  };
  const auto block = [](EngineHarness& h, Entity parent, bool title) {
    const Entity b = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
    if (title) h.scene().registry.emplaceOrReplace<db::DesignBlockKind>(b, db::DesignBlockKind{"pageTitle"});
    EXPECT_TRUE(db::DesignBlockActions::addToParent(h.scene(), b, parent).hasValue());
    return b;
  };
  const Case cases[] = {
      {"put on a page", [&](EngineHarness& h, Entity, const std::vector<Entity>& pages) {
         return block(h, pages[1], true);
       }},
      {"a block of a page given the kind",
       [&](EngineHarness& h, Entity, const std::vector<Entity>& pages) {
         const Entity b = h.scene().registry.get<scene::Children>(pages[2]).value.front();
         h.scene().registry.emplaceOrReplace<db::DesignBlockKind>(b, db::DesignBlockKind{"pageTitle"});
         return b;
       }},
      {"its edit ended",
       [&](EngineHarness& h, Entity, const std::vector<Entity>& pages) {
         const Entity b = h.scene().registry.get<scene::Children>(pages[0]).value.front();
         auto& reg = h.scene().registry;
         reg.emplace<db::PageTitleEditing>(b, db::PageTitleEditing{pages[0], true, false, "", 0.0f});
         reg.emplaceOrReplace<db::DesignBlockKind>(b, db::DesignBlockKind{"pageTitle"});
         h.engine().update();
         reg.remove<db::PageTitleEditing>(b);
         return b;
       }},
      {"on a page put into the scene",
       [&](EngineHarness& h, Entity scene, const std::vector<Entity>&) {
         const Entity page = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
         const Entity title = block(h, page, true);
         EXPECT_TRUE(db::DesignBlockActions::addToParent(h.scene(), page, scene).hasValue());
         return title;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h;
    const Entity scene = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/scene");
    std::vector<Entity> pages;
    std::vector<Entity> others;
    for (int p = 0; p < 4; ++p) {
      pages.push_back(db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page"));
      ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), pages.back(), scene).hasValue());
      others.push_back(block(h, pages.back(), false));
      others.push_back(block(h, pages.back(), false));
    }
    h.engine().update();
    h.engine().update();
    const Entity orphan = c.make(h, scene, pages);
    h.engine().update();
    EXPECT_FALSE(h.scene().registry.valid(orphan));
    for (const Entity other : others) {
      if (other != orphan) {
        EXPECT_TRUE(h.scene().registry.valid(other));
      }
    }
  }
}

// The titles and decorations an update makes for every page, and the
// lists of children it gives every block, leave the next update no titles
// to look for: it looks only after a change that can leave one.
TEST(PageTitleOrphans, AreLookedForOnlyAfterAChangeThatCanLeaveOne) {
  EngineHarness h;
  const Entity scene = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/scene");
  std::vector<Entity> pages;
  for (int p = 0; p < 4; ++p) {
    pages.push_back(db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page"));
    ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), pages.back(), scene).hasValue());
    const Entity b = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
    ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), b, pages.back()).hasValue());
  }
  h.engine().update();
  const auto& watch = h.services().get<editor::PageTreeWatch>();
  EXPECT_FALSE(watch.titlesToCheck);
  // A block put on a page, which could be a title left without its edit.
  const Entity b = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
  h.scene().registry.emplaceOrReplace<db::DesignBlockKind>(b, db::DesignBlockKind{"pageTitle"});
  EXPECT_TRUE(watch.titlesToCheck);
  ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), b, pages[2]).hasValue());
  h.engine().update();
  EXPECT_FALSE(h.scene().registry.valid(b));
}

}  // namespace
}  // namespace qor::testing
