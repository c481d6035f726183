// The work of the pages in a running engine: the first update after a
// scene was built generates, sizes and lays out every page's title and
// decorations, so that the updates after it find nothing left to do; and
// the page nearest to the viewport centre, kept by the current page's
// candidates as the pages change, is the one a walk over the blocks finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/blocks/decorations/page_title_block.h"
#include "engine/designblocks/systems/page_work_tracker.h"
#include "engine/history/undo_steps.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/current_page_candidates.h"
#include "engine/scene/scene_actions.h"
#include "engine/scene/scene_queries.h"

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


// The page size a scene's document records is read by no page's or text's
// work: writing it alone (as the first undo of a built scene does, to what
// a load of the step's document gives) asks no page for its work again,
// where a change the pages read asks every page.
TEST(PagePassWorkTest, TheRecordedPageSizeAloneAsksNoPageForItsWork) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    PageBench bench;
    EngineHarness& h = bench.h;
    const std::vector<Entity> pages = bench.build(seed, 8);
    for (int i = 0; i < 20 && h.engine().update(); ++i) {
    }
    const std::vector<PageShown> first = bench.shown(pages);
    const auto* tracker = dynamic_cast<db::PageWorkTracker*>(h.services().getService<db::PageWorkMarks>());
    ASSERT_NE(tracker, nullptr);
    const Entity scene = scene::findRootScene(h.scene());
    const std::uint64_t updates = tracker->doneCount(db::PassWork::update);
    bench.reg().patch<db::SceneProps>(scene, [](db::SceneProps& props) { props.pageDimensions = {123.0f, 45.0f}; });
    h.engine().update();
    EXPECT_EQ(tracker->doneCount(db::PassWork::update), updates);
    EXPECT_EQ(bench.shown(pages), first);
    bench.reg().patch<db::SceneProps>(scene, [](db::SceneProps& props) {
      props.pageDimensions = {67.0f, 89.0f};
      props.dpi = 150.0f;
    });
    h.engine().update();
    EXPECT_GE(tracker->doneCount(db::PassWork::update), updates + pages.size());
  }
}


// One random edit of a built scene's pages through the engine: resized,
// turned, hidden, given margins, destroyed or added, the camera moved, the
// step recorded, undone or redone.
void editPages(PageBench& bench, std::mt19937& random, Entity scene) {
  EngineHarness& h = bench.h;
  auto& reg = bench.reg();
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const auto& tags = reg.storage<db::PageTag>();
  const Entity page = tags.size() == 0 ? ecs::nullEntity : tags.at(random() % tags.size());
  const int op = static_cast<int>(random() % 10);
  if (page == ecs::nullEntity || op == 0) {
    const Entity made = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(h.scene(), scene, made);
    layout::setWidth(h.scene(), made, 50.0f + 400.0f * unit(random));
    layout::setHeight(h.scene(), made, 50.0f + 300.0f * unit(random));
    return;
  }
  switch (op) {
    case 1:
      layout::setWidth(h.scene(), page, 50.0f + 400.0f * unit(random));
      return;
    case 2:
      reg.emplaceOrReplace<scene::EulerRotation>(page, scene::EulerRotation{{0.0f, 0.0f, 3.0f * unit(random)}});
      return;
    case 3:
      if (reg.allOf<db::HiddenTag>(page)) {
        reg.remove<db::HiddenTag>(page);
      } else {
        reg.emplace<db::HiddenTag>(page);
      }
      return;
    case 4:
      reg.patch<db::Page>(page, [](db::Page& margins) { margins.marginEnabled = !margins.marginEnabled; });
      return;
    case 5:
      db::DesignBlockActions::destroyBlock(h.services(), page);
      return;
    case 6: {
      const Entity camera = scene::findCameraOfScene(h.scene(), scene);
      if (camera != ecs::nullEntity) {
        reg.replace<layout::Position>(camera, layout::Position(2000.0f * unit(random) - 500.0f, 1500.0f * unit(random)));
      }
      return;
    }
    case 7:
      EXPECT_TRUE(editor::addUndoStep(h.services()).hasValue());
      return;
    case 8:
      editor::requestUndo(h.services());
      return;
    default:
      editor::requestRedo(h.services());
      return;
  }
}

// Over seeded scenes (free or stacked, scaled, of turned and scaled pages of
// varied sizes, some with margins) and seeded edits, each followed by an
// update, and several insets.
TEST(PagePassWorkTest, TheCandidatesNearestPageIsTheWalks) {
  const std::string pageType = "//velmar.qor/page";
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    PageBench bench;
    EngineHarness& h = bench.h;
    bench.build(seed, 12);
    h.engine().update();
    auto* candidates = h.services().getService<scene::CurrentPageCandidates>();
    ASSERT_NE(candidates, nullptr);
    candidates->connect(bench.reg());
    const Entity scene = scene::findRootScene(h.scene());
    std::mt19937 random(seed);
    for (int step = 0; step < 60; ++step) {
      editPages(bench, random, scene);
      h.engine().update();
      types::OuterMargin2D insets;
      if (step % 3 == 1) insets = {static_cast<float>(random() % 300), static_cast<float>(random() % 100), 0.0f,
                                   static_cast<float>(random() % 200)};
      const auto laidOut = db::LaidOutScene::duringPass(bench.reg());
      const Entity walked = scene::nearestToViewportCenter(h.scene(), laidOut, scene, std::nullopt, pageType, insets);
      ASSERT_EQ(candidates->nearest(h.scene(), laidOut, scene, insets), walked) << "step " << step;
    }
  }
}
}  // namespace
}  // namespace qor::testing
