// Resizing pages while adapting their content, in a running engine: edge
// blocks stretch, content scales by one shared factor about the page centre,
// and selection, edit mode and the crop setting come back afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/singleton_component.h"
#include "engine/layout/rotation_flip.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/content_aware_resize.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/settings/settings_access.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;

// Each test creates its own bench, which holds a running engine with one scene block. Pages go
// into that scene and graphics into a page, with positions measured from the parent.
struct ResizeBench {
  ResizeBench() {
    // The harness member is already constructed when this body runs, so blocks can be created
    // here.
    sceneBlock = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/scene");
  }
  Entity page(float x, float y, float w, float height) {
    const Entity p = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    // The block is attached first and placed afterwards.
    EXPECT_TRUE(db::DesignBlockActions::addToParent(h.scene(), p, sceneBlock).hasValue());
    place(p, x, y, w, height);
    return p;
  }
  Entity graphic(Entity parent, float x, float y, float w, float height) {
    const Entity g = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
    EXPECT_TRUE(db::DesignBlockActions::addToParent(h.scene(), g, parent).hasValue());
    place(g, x, y, w, height);
    return g;
  }
  void place(Entity e, float x, float y, float w, float height) {
    layout::setPositionX(h.scene(), e, x);
    layout::setPositionY(h.scene(), e, y);
    layout::setWidth(h.scene(), e, w);
    layout::setHeight(h.scene(), e, height);
  }
  bool resize(const std::vector<Entity>& blocks, float w, float height) {
    const auto resized = operations::resizeWithContent(h.services(), h.scene(), blocks, w, height);
    // An error and a plain false both come out as false, so a test that expects false does not
    // tell them apart.
    return resized.hasValue() && resized.value();
  }
  ecs::Registry& reg() { return h.scene().registry; }
  // Returns left, top, width and height as stored in the layout components, so it needs no engine
  // update after a resize.
  glm::vec4 box(Entity e) {
    const auto& p = reg().get<layout::Position>(e);
    const auto& s = reg().get<layout::Size>(e);
    return {p.left.value, p.top.value, s.width.value, s.height.value};
  }
  void expectBox(Entity e, float x, float y, float w, float height) {
    const glm::vec4 b = box(e);
    EXPECT_NEAR(b.x, x, 1e-2f);
    EXPECT_NEAR(b.y, y, 1e-2f);
    EXPECT_NEAR(b.z, w, 1e-2f);
    EXPECT_NEAR(b.w, height, 1e-2f);
  }
  // The world bounds of a laid-out block.
  glm::vec4 worldBounds(Entity e) {
    // Frame and matrix are filled in by an engine update, so one has to run after the last change
    // for the result to be current. The matrix leads to the parent, which equals world space as
    // long as the parent sits at the origin without rotation, as in the test that uses this.
    const auto& frame = reg().get<db::DesignBlockFrame>(e);
    const glm::mat4& m = reg().get<scene::LocalToParent>(e).value;
    // The bounds start inside out, so the first corner replaces both limits.
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec2 c : {glm::vec2(0, 0), glm::vec2(frame.dimensions.x, 0), glm::vec2(0, frame.dimensions.y),
                              glm::vec2(frame.dimensions.x, frame.dimensions.y)}) {
      // The fourth coordinate is 1 so that the translation applies. All four corners are needed,
      // because after a rotation any of them can be the outermost.
      const glm::vec2 p(m * glm::vec4(c, 0, 1));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x, hi.y};
  }

  // Declared ahead of the scene block, since members are built in this order and the constructor
  // body uses the harness.
  EngineHarness h;
  Entity sceneBlock = ecs::nullEntity;
};

// The background touches all page edges and takes the new page size as it is, while the content
// keeps its 2 to 1 proportion.
TEST(ContentAwareResizeTest, BackgroundStretchesAndContentScalesAboutTheCentre) {
  ResizeBench b;
  const Entity page = b.page(0, 0, 1000, 500);
  const Entity background = b.graphic(page, 0, 0, 1000, 500);
  const Entity content = b.graphic(page, 400, 200, 200, 100);
  b.h.engine().update();
  // The order is recorded and checked before the resize, so the comparison at the end detects any
  // reordering.
  const std::vector<Entity> order = db::DesignBlockUtils::getNonGeneratedChildren(page, b.h.scene());
  ASSERT_EQ(order, (std::vector<Entity>{background, content}));

  ASSERT_TRUE(b.resize({page}, 1000, 1000));
  EXPECT_EQ(b.reg().get<layout::Size>(page), layout::Size(1000.0f, 1000.0f));
  b.expectBox(background, 0, 0, 1000, 1000);
  // The region 200 x 100 fits the square target at 5x: 1000 x 500, centred.
  b.expectBox(content, 0, 250, 1000, 500);
  EXPECT_EQ(b.reg().get<scene::Parent>(content).value, page);
  EXPECT_EQ(db::DesignBlockUtils::getNonGeneratedChildren(page, b.h.scene()), order);
}

TEST(ContentAwareResizeTest, InvalidSizesChangeNothing) {
  ResizeBench b;
  const Entity page = b.page(0, 0, 1000, 500);
  const Entity content = b.graphic(page, 400, 200, 200, 100);
  b.h.engine().update();
  // The values cover zero, a negative, a positive number too small to accept, and both non-finite
  // kinds. Each is tried as the width and as the height beside a valid 500, so one good dimension
  // does not rescue a bad one.
  for (const float bad : {0.0f, -100.0f, 1e-8f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(b.resize({page}, bad, 500));
    EXPECT_FALSE(b.resize({page}, 500, bad));
  }
  b.expectBox(page, 0, 0, 1000, 500);
  b.expectBox(content, 400, 200, 200, 100);
  EXPECT_TRUE(b.resize({}, 500, 500));  // no block: nothing to resize
  b.expectBox(content, 400, 200, 200, 100);
}

// Both pages are 4 to 3, as is the target. The large one grows by 1600 / 800 = 2 and the small one
// by 1600 / 400 = 4, and the smaller factor is used for the content of both.
TEST(ContentAwareResizeTest, PagesWithTheSameAspectShareTheSmallestFactor) {
  ResizeBench b;
  const Entity large = b.page(0, 0, 800, 600);
  const Entity small = b.page(900, 0, 400, 300);
  const Entity onLarge = b.graphic(large, 350, 250, 100, 100);
  const Entity onSmall = b.graphic(small, 150, 100, 100, 100);
  b.h.engine().update();
  ASSERT_TRUE(b.resize({large, small}, 1600, 1200));
  EXPECT_EQ(b.reg().get<layout::Size>(small), layout::Size(1600.0f, 1200.0f));
  // Factor 2 for both (not 4 for the small one), about each page centre.
  b.expectBox(onLarge, 700, 500, 200, 200);
  // The block sits at the middle of its page, so at factor 2 it is 200 wide and starts at 800 -
  // 100 = 700, and vertically at 600 - 100 = 500.
  b.expectBox(onSmall, 700, 500, 200, 200);
}

// The square page already has the target's size and proportion, so it contributes no factor of its
// own. The wide page does: its 200 x 100 content fits 1000 x 1000 at min(5, 10) = 5.
TEST(ContentAwareResizeTest, OnlyThePageWhoseAspectChangesSetsTheFactor) {
  ResizeBench b;
  const Entity wide = b.page(0, 0, 1000, 500);
  const Entity square = b.page(1100, 0, 1000, 1000);
  const Entity onWide = b.graphic(wide, 400, 200, 200, 100);
  const Entity onSquare = b.graphic(square, 450, 450, 100, 100);
  b.h.engine().update();
  ASSERT_TRUE(b.resize({wide, square}, 1000, 1000));
  b.expectBox(onWide, 0, 250, 1000, 500);
  // The square page takes the factor 5 of the wide page's content.
  b.expectBox(onSquare, 250, 250, 500, 500);
}

TEST(ContentAwareResizeTest, TurnedBackgroundsSwapOnlyForQuarterTurns) {
  ResizeBench b;
  const Entity page = b.page(0, 0, 1000, 500);
  // 500 x 1000 turned a quarter about its centre covers the page.
  const Entity quarter = b.graphic(page, 250, -250, 500, 1000);
  const Entity half = b.graphic(page, 0, 0, 1000, 500);
  b.h.engine().update();
  // Angles are in radians: a quarter turn here and a half turn on the next line.
  layout::setRotation(b.h.scene(), quarter, 1.5707964f);
  layout::setRotation(b.h.scene(), half, 3.1415927f);
  // The rotation has to pass through an update before the bounds can be read.
  b.h.engine().update();
  const glm::vec4 q = b.worldBounds(quarter);
  // These two checks confirm that the turned block really covers the page beforehand; otherwise it
  // would not count as a background and the test would miss its case.
  ASSERT_NEAR(q.x, 0, 1e-2f);
  ASSERT_NEAR(q.w, 500, 1e-2f);

  ASSERT_TRUE(b.resize({page}, 1000, 800));
  b.h.engine().update();
  // After a quarter turn the block's width runs along the page's height, so it takes 800 and its
  // height takes 1000. A half turn leaves the axes in place, so the other block gets 1000 x 800
  // unswapped.
  EXPECT_EQ(b.reg().get<layout::Size>(quarter), layout::Size(800.0f, 1000.0f));
  EXPECT_EQ(b.reg().get<layout::Size>(half), layout::Size(1000.0f, 800.0f));
  // Whatever the stored sizes, both blocks have to cover the new page exactly once they are laid
  // out.
  for (const Entity e : {quarter, half}) {
    const glm::vec4 bounds = b.worldBounds(e);
    EXPECT_NEAR(bounds.x, 0, 1e-2f);
    EXPECT_NEAR(bounds.y, 0, 1e-2f);
    EXPECT_NEAR(bounds.z, 1000, 1e-2f);
    EXPECT_NEAR(bounds.w, 800, 1e-2f);
  }
}

// A resize must leave the group in its position among the siblings and keep its members in order,
// while the members themselves are scaled.
TEST(ContentAwareResizeTest, GroupsKeepTheirPlaceAndMembers) {
  ResizeBench b;
  const Entity page = b.page(0, 0, 1000, 500);
  const Entity a = b.graphic(page, 400, 200, 100, 100);
  const Entity c = b.graphic(page, 500, 200, 100, 100);
  // This block follows the group in the child order, so a group that was taken apart and appended
  // again would show up as a changed order.
  const Entity last = b.graphic(page, 0, 0, 10, 10);
  b.h.engine().update();
  const Entity group = db::DesignBlockActions::group(b.h.services(), {a, c});
  b.h.engine().update();
  const std::vector<Entity> order = db::DesignBlockUtils::getNonGeneratedChildren(page, b.h.scene());
  ASSERT_EQ(order, (std::vector<Entity>{group, last}));

  ASSERT_TRUE(b.resize({page}, 2000, 1000));
  EXPECT_EQ(db::DesignBlockUtils::getNonGeneratedChildren(page, b.h.scene()), order);
  EXPECT_EQ(b.reg().get<scene::Children>(group).value, (std::vector<Entity>{a, c}));
  EXPECT_EQ(b.reg().get<scene::Parent>(last).value, page);
  // Same aspect: everything doubles about the centre.
  b.expectBox(a, 800, 400, 200, 200);
  b.expectBox(c, 1000, 400, 200, 200);
  // Lying in the corner does not make this small block stretch: it doubles to 20 x 20, and its
  // corner stays at 0 because 1000 - 500 * 2 = 0.
  b.expectBox(last, 0, 0, 20, 20);
}

// The resize changes editor state while it works, so each piece is set to a recognisable value
// first and compared afterwards.
TEST(ContentAwareResizeTest, SelectionEditModeAndSettingComeBack) {
  ResizeBench b;
  const Entity page = b.page(0, 0, 1000, 500);
  const Entity content = b.graphic(page, 400, 200, 200, 100);
  b.h.engine().update();
  b.reg().emplace<selection::SelectedTag>(content);
  // The crop mode lasts only while the selection can be cropped.
  b.reg().remove<db::Fill>(content);
  b.reg().emplace<editor::CroppableTag>(content);
  auto& main = b.h.main().registry;
  // The setting starts as true, so a resize that switched it off and forgot to restore it would be
  // noticed.
  settings::getSettings(main).page.moveChildrenWhenCroppingFill = true;
  getSingletonComponent<editor::EditorState>(main).editMode = "qor/editMode/crop";
  int settingUpdates = 0;
  // The listener is connected after the setting was changed above, so the count covers just what
  // the resize does.
  ecs::ScopedConnection connection =
      ecs::Sink(b.h.main().getComponentUpdatedSignal<settings::QORSettings>())
          .connectCallable([&](const entities::ComponentUpdatedEvent<settings::QORSettings>&) { ++settingUpdates; });

  ASSERT_TRUE(b.resize({page}, 500, 500));
  EXPECT_TRUE(b.reg().allOf<selection::SelectedTag>(content));
  EXPECT_EQ(getSingletonComponent<editor::EditorState>(main).editMode, "qor/editMode/crop");
  EXPECT_TRUE(settings::getSettings(main).page.moveChildrenWhenCroppingFill);
  // The final value alone could not show that the setting was ever off during the resize; the two
  // updates do. More than two are accepted.
  EXPECT_GE(settingUpdates, 2);  // switched off, then back on
}

}  // namespace
}  // namespace qor::testing
