// Width and height setters that keep a croppable block's content in place,
// and the handle resize they go through.
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/movement_constraint.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/crop_resize.h"
#include "engine/settings/settings_access.h"

namespace qor::layout::testing {
namespace {

// An image of 200 x 100 at (10, 20) on a 1000 x 1000 page, laid out once. It is croppable but
// starts without Crop and ContentFillMode; tests add these when they need them. The expectations
// read a Crop's scale as content size over frame size, and its translation as the content's offset
// in fractions of the frame.
class CropResize : public LayoutFixture {
 protected:
  CropResize() {
    blockTypes_ = &services.add(std::make_unique<designblocks::DesignBlocksRegistry>());
    main_ = &services.get<entities::MainEntitiesService>();
    page = block();
    reg().emplace<Position>(page, 0.0f, 0.0f);
    reg().emplace<Size>(page, 1000.0f, 1000.0f);
    image = child(page);
    reg().emplace<Position>(image, 10.0f, 20.0f);
    reg().emplace<Size>(image, 200.0f, 100.0f);
    reg().emplace<editor::CroppableTag>(image);
    settings::getSettings(main_->registry).controlGizmo.blockScaleDownLimit = 8.0f;
    // Runs last, because the resize reads frames, and these come from a layout pass over the
    // components above.
    runAll();
  }
  // The frames the last runAll() laid out.
  designblocks::LaidOutScene laidOut() { return designblocks::LaidOutScene::duringPass(reg()); }
  // The retain flags let a Contain or Cover block keep its fill mode; the defaults do so for
  // Contain only.
  void width(float w, bool retainContain = true, bool retainCover = false) {
    resizeWidth(*blockTypes_, *main_, scene(), laidOut(), image, retainContain, retainCover, w);
  }
  void height(float h) { resizeHeight(*blockTypes_, *main_, scene(), laidOut(), image, true, false, h); }
  const types::Crop& crop() { return reg().get<types::Crop>(image); }
  static void expectCrop(const types::Crop& got, const types::Crop& want) {
    EXPECT_NEAR(got.scaleX, want.scaleX, 1e-4f);
    EXPECT_NEAR(got.scaleY, want.scaleY, 1e-4f);
    EXPECT_NEAR(got.rotation, want.rotation, 1e-4f);
    EXPECT_NEAR(got.translationX, want.translationX, 1e-4f);
    EXPECT_NEAR(got.translationY, want.translationY, 1e-4f);
  }

  designblocks::DesignBlocksRegistry* blockTypes_;
  entities::MainEntitiesService* main_;
  Entity page;
  Entity image;
};

TEST_F(CropResize, ShrinkingKeepsTheContentWhereItWas) {
  // The content stays 200 wide in a frame of 100, hence the scale 200 / 100 = 2. The height is
  // untouched and keeps scale 1, and the offset stays 0 because the left edge does not move.
  width(100.0f);
  EXPECT_EQ(reg().get<Size>(image), Size(100.0f, 100.0f));
  EXPECT_EQ(reg().get<Position>(image), Position(10.0f, 20.0f));
  // Twice as wide as the frame, starting at the frame's left edge.
  expectCrop(crop(), types::Crop{2.0f, 1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(settings::getSettings(main_->registry).controlGizmo.blockScaleDownLimit, 8.0f);
}

TEST_F(CropResize, GrowingPastTheContentZoomsItAboutTheFixedEdge) {
  reg().emplace<types::ContentFillMode>(image, types::ContentFillMode::Crop);
  // Content 200 wide cannot fill 300, so it is zoomed by 1.5 in both directions to 300 x 150. The
  // surplus height of 50 is split evenly: -25 / 100 = -0.25.
  width(300.0f);
  EXPECT_EQ(reg().get<Size>(image), Size(300.0f, 100.0f));
  // 300 x 150 content, centred vertically on the frame.
  expectCrop(crop(), types::Crop{1.0f, 1.5f, 0.0f, 0.0f, -0.25f});
  EXPECT_EQ(reg().get<types::ContentFillMode>(image), types::ContentFillMode::Crop);
}

TEST_F(CropResize, HeightMovesTheBottomEdge) {
  reg().emplace<types::Crop>(image, types::Crop{2.0f, 2.0f, 0.0f, -0.25f, -0.5f});  // content 400 x 200
  // Content height 200 over the new 50 gives scale 4, and the offset -50 over 50 gives -1. The
  // horizontal values keep their divisor of 200 and do not change.
  height(50.0f);
  EXPECT_EQ(reg().get<Size>(image), Size(200.0f, 50.0f));
  EXPECT_EQ(reg().get<Position>(image), Position(10.0f, 20.0f));
  // The content keeps its place: 400 x 200 from (-50, -50) in frame units.
  expectCrop(crop(), types::Crop{2.0f, 4.0f, 0.0f, -0.25f, -1.0f});
}

TEST_F(CropResize, CoverBecomesCropAndTheOtherDimensionTurnsIntoDesignUnits) {
  reg().emplace<types::ContentFillMode>(image, types::ContentFillMode::Cover);
  // Ten percent of the page's 1000 is the 100 already laid out, so the frame from the fixture's
  // runAll() still fits without a new pass.
  reg().get<Size>(image).height = LayoutValue::percent(0.1f);
  // Without retainCover the block takes the crop path, which leaves both dimensions in design
  // units though only the width was set.
  width(150.0f, true, false);
  EXPECT_EQ(reg().get<types::ContentFillMode>(image), types::ContentFillMode::Crop);
  EXPECT_EQ(reg().get<Size>(image).height, LayoutValue::designUnits(100.0f));
  EXPECT_EQ(reg().get<Size>(image).width, LayoutValue::designUnits(150.0f));
}

TEST_F(CropResize, PlainPathsTakeSetWidth) {
  struct Case {
    types::ContentFillMode mode;
    bool retainContain;
    bool retainCover;
  };
  for (const Case c : {Case{types::ContentFillMode::Contain, true, false},
                       Case{types::ContentFillMode::Cover, false, true}}) {
    reg().emplaceOrReplace<types::ContentFillMode>(image, c.mode);
    // A crop resize would recompute this Crop; finding it unchanged shows that only the size was
    // set.
    reg().emplaceOrReplace<types::Crop>(image, types::Crop{3, 3, 0, 0, 0});
    width(120.0f, c.retainContain, c.retainCover);
    EXPECT_EQ(reg().get<Size>(image).width, LayoutValue::designUnits(120.0f));
    EXPECT_EQ(crop(), (types::Crop{3, 3, 0, 0, 0}));
    EXPECT_EQ(reg().get<types::ContentFillMode>(image), c.mode);
  }
  // A block that cannot be cropped.
  const Entity plain = child(page);
  reg().emplace<Size>(plain, 10.0f, 10.0f);
  // The new block needs a frame of its own before it is resized; lacking the croppable tag, it
  // must come out without a Crop.
  runAll();
  resizeWidth(*blockTypes_, *main_, scene(), laidOut(), plain, true, false, 42.0f);
  EXPECT_EQ(reg().get<Size>(plain).width, LayoutValue::designUnits(42.0f));
  EXPECT_FALSE(reg().allOf<types::Crop>(plain));
}

TEST_F(CropResize, TheLimitIsLoweredAndRestoredWithTwoSignals) {
  int updates = 0;
  ecs::ScopedConnection connection =
      ecs::Sink(main_->getComponentUpdatedSignal<settings::QORSettings>())
          .connectCallable([&](const entities::ComponentUpdatedEvent<settings::QORSettings>&) { ++updates; });
  width(100.0f);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(settings::getSettings(main_->registry).controlGizmo.blockScaleDownLimit, 8.0f);
}

TEST_F(CropResize, BadSizesStayFiniteAndHitTheFloor) {
  const Size before = reg().get<Size>(image);
  // The rejected sizes come before the tiny width, which leaves a Crop behind and would spoil the
  // checks that none exists.
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    width(bad);
    EXPECT_EQ(reg().get<Size>(image), before);
    EXPECT_FALSE(reg().allOf<types::Crop>(image));
  }
  // With the content ending at the frame, a zero or negative width leaves
  // no diagonal to drag along: nothing changes.
  for (const float small : {0.0f, -50.0f}) {
    width(small);
    EXPECT_EQ(reg().get<Size>(image), before);
    EXPECT_FALSE(reg().allOf<types::Crop>(image));
  }
  // A tiny width stops at the 0.1 floor and the crop stays finite.
  width(0.05f);
  EXPECT_NEAR(reg().get<Size>(image).width.value, 0.1f, 1e-6f);
  // Content 200 over the floor of 0.1 is a scale of 2000; the tolerance is wider to suit a number
  // that large.
  EXPECT_NEAR(crop().scaleX, 2000.0f, 0.1f);
  EXPECT_TRUE(std::isfinite(crop().translationX));
}

TEST_F(CropResize, ADegenerateFrameChangesNothing) {
  reg().replace<Size>(image, Size(0.0f, 100.0f));
  runAll();
  designblocks::DesignBlockFrame frame = reg().get<DesignBlockFrame>(image);
  // Calls the handle resize directly, with the middle of the right edge dragged by 50. No finite
  // factor leads from a width of 0 to 50, so the size stays and no Crop appears.
  editor::resizeBlock(*blockTypes_, *main_, scene(), laidOut(), image, {1.0f, 0.5f}, frame, types::Crop{},
                      glm::mat4(1.0f), glm::mat4(1.0f), {50.0f, 0.0f}, false, false, false);
  EXPECT_EQ(reg().get<Size>(image), Size(0.0f, 100.0f));
  EXPECT_FALSE(reg().allOf<types::Crop>(image));
}

TEST_F(CropResize, CornerDragWithAspectLockKeepsTheRatio) {
  reg().emplace<types::Crop>(image, types::Crop{2.0f, 2.0f, 0.0f, 0.0f, 0.0f});  // content 400 x 200
  const designblocks::DesignBlockFrame frame = reg().get<DesignBlockFrame>(image);
  const glm::mat4 world = reg().get<scene::LocalToWorld>(image).value;
  // Handle (1, 1) is the bottom right corner, so the top left stays at (10, 20). The width 200 +
  // 100 = 300 is kept and the height becomes 300 / 2 = 150, which the content of 400 x 200 still
  // covers.
  editor::resizeBlock(*blockTypes_, *main_, scene(), laidOut(), image, {1.0f, 1.0f}, frame, types::Crop{2, 2, 0, 0, 0},
                      world, glm::mat4(1.0f), {100.0f, 100.0f}, true, true, false);
  // The drag to 300 x 200 is held to the 2:1 ratio of the start.
  EXPECT_EQ(reg().get<Size>(image), Size(300.0f, 150.0f));
  EXPECT_EQ(reg().get<Position>(image), Position(10.0f, 20.0f));
}

// The image (10, 20, 200 x 100) on a 1000 x 1000 page that holds its blocks
// inside (overshoot 0): a drag of its right edge or corner by 1000 stops at
// the page's right edge when the constraint applies, and only then.
TEST_F(CropResize, TheMovementConstraintHoldsTheDragInsideThePage) {
  reg().emplace<designblocks::Page>(page);
  reg().emplace<editor::BlockMovementConstraint>(image, editor::BlockMovementConstraint{0.0f});
  reg().emplace<types::ContentFillMode>(image, types::ContentFillMode::Crop);
  runAll();
  struct Case {
    glm::vec2 handle;
    bool keepAspectRatio;
    bool constrained;
    Size expected;
  };
  // Taken once before the loop, so each case starts from the 200 x 100 frame, whatever size the
  // case before it left.
  const designblocks::DesignBlockFrame frame = reg().get<DesignBlockFrame>(image);
  const glm::mat4 world = reg().get<scene::LocalToWorld>(image).value;
  // Free, the width grows to 200 + 1000 = 1200. Held, it stops at 1000 - 10 = 990, and the edge
  // handle ignores the vertical drag. The corner keeps 2:1, so 990 brings 495, well within the 980
  // between the image's top and the page's bottom.
  for (const Case c : {Case{{1.0f, 0.5f}, false, false, Size(1200.0f, 100.0f)},
                       Case{{1.0f, 0.5f}, false, true, Size(990.0f, 100.0f)},
                       Case{{1.0f, 1.0f}, true, true, Size(990.0f, 495.0f)}}) {
    // Set anew for each case, since a resize rewrites it, and large enough that no frame here
    // outgrows the content.
    reg().emplaceOrReplace<types::Crop>(image, types::Crop{20.0f, 20.0f, 0.0f, 0.0f, 0.0f});  // content 4000 x 2000
    editor::resizeBlock(*blockTypes_, *main_, scene(), laidOut(), image, c.handle, frame,
                        types::Crop{20, 20, 0, 0, 0}, world, glm::mat4(1.0f), {1000.0f, 1000.0f}, false,
                        c.keepAspectRatio, c.constrained);
    const Size& size = reg().get<Size>(image);
    EXPECT_NEAR(size.width.value, c.expected.width.value, 1e-3f) << c.handle.y << c.constrained;
    EXPECT_NEAR(size.height.value, c.expected.height.value, 1e-3f) << c.handle.y << c.constrained;
    EXPECT_EQ(reg().get<Position>(image), Position(10.0f, 20.0f));
  }
}

}  // namespace
}  // namespace qor::layout::testing
