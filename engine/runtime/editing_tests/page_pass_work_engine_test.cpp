// The work of the pages in a running engine: the first update after a
// scene was built generates, sizes and lays out every page's title and
// decorations, so that the updates after it find nothing left to do.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/blocks/decorations/page_title_block.h"
#include "engine/designblocks/systems/page_work_tracker.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_actions.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;

// What a caller's frame shows of a page's generated blocks: which they are,
// and the title's text, font size and frame.
struct PageShown {
  std::vector<Entity> generated;
  Entity title = ecs::nullEntity;
  std::string text;
  float fontSize = 0.0f;
  db::DesignBlockFrame frame;
  bool operator==(const PageShown&) const = default;
};

// A harness with the scenes it builds and what they show.
struct PageBench {
  ecs::Registry& reg() { return h.scene().registry; }

  // A scene of `pages` pages of two graphics each, from `seed`: random
  // sizes, turns and scales of the pages, margins on some, the scene
  // itself scaled on odd seeds, free or in a vertical stack.
  std::vector<Entity> build(std::uint32_t seed, int pages) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    db::SceneProps props;
    props.layout = seed % 3 == 2 ? types::SceneLayout::VerticalStack : types::SceneLayout::Free;
    const Entity scene = *scene::SceneActions::createScene(h.services(), props, false, 0.0f);
    // A page of its own first, shown until its title's font is there: the
    // font's arrival counts for every page.
    const Entity first = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(h.scene(), scene, first);
    layout::setWidth(h.scene(), first, 100.0f);
    layout::setHeight(h.scene(), first, 100.0f);
    for (int i = 0; i < 20 && h.engine().update(); ++i) {
    }
    if (seed % 2 == 1) reg().emplaceOrReplace<scene::Scale>(scene, scene::Scale{glm::vec3(0.5f + unit(random))});
    std::vector<Entity> made;
    for (int p = 0; p < pages; ++p) {
      const Entity page = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
      scene::SceneActions::addPageToScene(h.scene(), scene, page);
      layout::setWidth(h.scene(), page, 50.0f + 400.0f * unit(random));
      layout::setHeight(h.scene(), page, 50.0f + 300.0f * unit(random));
      if (unit(random) < 0.3f) {
        reg().emplaceOrReplace<scene::EulerRotation>(page, scene::EulerRotation{{0.0f, 0.0f, 3.0f * unit(random)}});
      }
      if (unit(random) < 0.3f) {
        reg().emplaceOrReplace<scene::Scale>(page, scene::Scale{glm::vec3(0.25f + 2.0f * unit(random))});
      }
      if (unit(random) < 0.3f) reg().patch<db::Page>(page, [](db::Page& margins) { margins.marginEnabled = true; });
      for (int g = 0; g < 2; ++g) {
        const Entity graphic = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
        EXPECT_TRUE(db::DesignBlockActions::addToParent(h.scene(), graphic, page).hasValue());
        layout::setWidth(h.scene(), graphic, 10.0f + 20.0f * unit(random));
        layout::setHeight(h.scene(), graphic, 10.0f);
      }
      made.push_back(page);
    }
    return made;
  }

  std::vector<PageShown> shown(const std::vector<Entity>& pages) {
    std::vector<PageShown> all;
    for (const Entity page : pages) {
      PageShown one;
      one.generated = reg().get<db::GeneratedBlocks>(page).value;
      one.title = db::generatedPageTitle(reg(), page);
      if (one.title != ecs::nullEntity) {
        one.text = reg().get<db::Text>(one.title).text;
        one.fontSize = reg().get<db::Text>(one.title).fontSize;
        if (const auto* frame = reg().tryGet<db::DesignBlockFrame>(one.title)) one.frame = *frame;
      }
      all.push_back(one);
    }
    return all;
  }

  EngineHarness h;
};

// Against the scene as later updates leave it, over seeded random scenes.
TEST(PagePassWorkTest, TheFirstUpdateLeavesThePagesAsLaterUpdatesDo) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    PageBench bench;
    EngineHarness& h = bench.h;
    const std::vector<Entity> pages = bench.build(seed, 8);
    h.engine().update();
    const std::vector<PageShown> first = bench.shown(pages);
    for (const PageShown& page : first) EXPECT_NE(page.title, ecs::nullEntity);
    // Nothing left to do: the next update reports no change, updates no
    // page and makes or destroys no block, and the ones after it leave the
    // pages as they are. (A turned title is turned again after the
    // transforms of its turned page, so post-layouts may run.)
    const auto* tracker = dynamic_cast<db::PageWorkTracker*>(h.services().getService<db::PageWorkMarks>());
    ASSERT_NE(tracker, nullptr);
    const std::uint64_t updates = tracker->doneCount(db::PassWork::update);
    const std::size_t alive = h.scene().registry.alive();
    EXPECT_FALSE(h.engine().update());
    EXPECT_EQ(tracker->doneCount(db::PassWork::update), updates);
    EXPECT_EQ(h.scene().registry.alive(), alive);
    EXPECT_EQ(bench.shown(pages), first);
    for (int more = 0; more < 3; ++more) EXPECT_FALSE(h.engine().update());
    EXPECT_EQ(bench.shown(pages), first);
  }
}

}  // namespace
}  // namespace qor::testing
