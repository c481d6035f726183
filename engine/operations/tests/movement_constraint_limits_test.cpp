// The movement constraint geometry: moves limited to a page's area, scale
// limits about an anchor, and blocks whose parent is not the page.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/designblocks/base/movement_constraint.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/movement_constraint_limits.h"

namespace qor::editor {
namespace {

namespace db = designblocks;

// A page of 1000 x 800 whose components are set by hand, with no layout pass. Its world position
// (50, 20) is not zero, so a result that mixed world space with page space would come out wrong.
class MovementLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    page = reg().create();
    reg().emplace<db::Page>(page);
    reg().emplace<db::PageTag>(page);
    reg().emplace<db::DesignBlockFrame>(page, db::DesignBlockFrame{{0, 0, 0}, {1000, 800, 0}});
    reg().emplace<scene::LocalToWorld>(page, glm::translate(glm::mat4(1.0f), glm::vec3(50, 20, 0)));
  }
  ecs::Registry& reg() { return entities.registry; }
  // The frames set up here stand for those a pass laid out.
  db::LaidOutScene laidOut() { return db::LaidOutScene::duringPass(reg()); }
  // The position goes into both the frame and the parent transform, so the two agree. No
  // LocalToWorld or PageRef is added; a test that nests blocks more deeply adds them itself.
  ecs::Entity block(ecs::Entity parent, glm::vec2 at, glm::vec2 size, float overshoot) {
    const ecs::Entity b = reg().create();
    reg().emplace<scene::Parent>(b, scene::Parent{parent});
    reg().emplace<db::DesignBlockFrame>(b, db::DesignBlockFrame{{at.x, at.y, 0}, {size.x, size.y, 0}});
    reg().emplace<scene::LocalToParent>(b, glm::translate(glm::mat4(1.0f), glm::vec3(at, 0)));
    reg().emplace<BlockMovementConstraint>(b, BlockMovementConstraint{overshoot});
    return b;
  }

  entities::SceneEntitiesService entities;
  ecs::Entity page = ecs::nullEntity;
};

TEST_F(MovementLimits, AMoveStopsAtTheAreaPlusTheOvershoot) {
  struct Case {
    float overshoot;
    glm::vec2 at;
    glm::vec2 size;
    glm::vec2 delta;
    glm::vec2 allowed;
  };
  // The first block ends at 700 + 200 = 900 and has 100 left. An overshoot of 0.5 adds half its
  // width, 100, so the move of 150 fits. Going up, the top at 50 allows -50. A width of 1200 is
  // centred at (1000 - 1200) / 2 = -100.
  const Case cases[] = {
      {0.0f, {700, 50}, {200, 100}, {150, 0}, {100, 0}},
      {0.5f, {700, 50}, {200, 100}, {150, 0}, {150, 0}},
      {0.0f, {700, 50}, {200, 100}, {0, -80}, {0, -50}},
      // Wider than the page: centred on that axis whatever the move.
      {0.0f, {0, 50}, {1200, 100}, {40, 0}, {-100, 0}},
  };
  for (const Case& c : cases) {
    const ecs::Entity b = block(page, c.at, c.size, c.overshoot);
    const glm::vec2 allowed = limitMoveToMovementConstraint(entities, laidOut(), b, c.delta);
    EXPECT_FLOAT_EQ(allowed.x, c.allowed.x) << c.overshoot;
    EXPECT_FLOAT_EQ(allowed.y, c.allowed.y) << c.overshoot;
  }
}

TEST_F(MovementLimits, ScaleLimitsFollowTheAnchorAndTheUniformRule) {
  struct Case {
    float overshoot;
    glm::vec2 anchor;
    glm::vec2 at;
    bool uniform;
    glm::vec2 limit;
  };
  // About the centre (500, 400), half the size is 50: 500 / 50 = 10 and 400 / 50 = 8, and the
  // uniform rule takes the smaller for both. Overshoot 0.25 adds 25, a quarter of the unscaled
  // size: 525 / 50 = 10.5. From the top left corner, 550 / 100 = 5.5. At x 950 only 50 / 100 = 0.5
  // would fit, but the limit stays at 1.
  const Case cases[] = {
      {0.0f, {0.5f, 0.5f}, {450, 350}, false, {10.0f, 8.0f}},
      {0.0f, {0.5f, 0.5f}, {450, 350}, true, {8.0f, 8.0f}},
      {0.25f, {0.5f, 0.5f}, {450, 350}, false, {10.5f, 8.5f}},
      {0.25f, {0.5f, 0.5f}, {450, 350}, true, {8.5f, 8.5f}},
      {0.0f, {0.0f, 0.0f}, {450, 350}, false, {5.5f, 4.5f}},
      {0.0f, {0.0f, 0.0f}, {950, 350}, false, {1.0f, 4.5f}},
  };
  for (const Case& c : cases) {
    const ecs::Entity b = block(page, c.at, {100, 100}, c.overshoot);
    const glm::vec2 limit =
        getMovementConstraintScaleLimit(entities, laidOut(), b, page, ecs::nullEntity, c.anchor, c.at, {100, 100},
                                        c.uniform);
    EXPECT_FLOAT_EQ(limit.x, c.limit.x) << c.overshoot << " " << c.at.x;
    EXPECT_FLOAT_EQ(limit.y, c.limit.y) << c.overshoot << " " << c.at.x;
  }
}

TEST_F(MovementLimits, ABlockInsideAContainerIsLimitedInThePagesSpace) {
  // A frame at (300, 200) on the page holds the block at (400, 50) of its
  // own space, so the block's right edge is at page x 900.
  const ecs::Entity frame = block(page, {300, 200}, {600, 300}, -1.0f);
  reg().emplace<scene::LocalToWorld>(frame, glm::translate(glm::mat4(1.0f), glm::vec3(350, 220, 0)));
  const ecs::Entity b = block(frame, {400, 50}, {200, 100}, 0.0f);
  // Names the page, since the parent is the frame. The block ends at 400 + 200 = 600, the frame's
  // own width, so measuring against the frame would allow nothing; 100 shows that the page counts.
  reg().emplace<db::PageRef>(b, db::PageRef{page});
  const glm::vec2 allowed = limitMoveToMovementConstraint(entities, laidOut(), b, {150, 0});
  EXPECT_FLOAT_EQ(allowed.x, 100.0f);
  EXPECT_FLOAT_EQ(allowed.y, 0.0f);
}

TEST_F(MovementLimits, APageWithoutAFrameSetsNoConstraint) {
  // Without a frame the page has no area to hold the block in: a move that would stop at 100
  // passes whole, and the scale limit is the unlimited value on both axes.
  reg().remove<db::DesignBlockFrame>(page);
  const ecs::Entity b = block(page, {700, 50}, {200, 100}, 0.0f);
  EXPECT_EQ(limitMoveToMovementConstraint(entities, laidOut(), b, {150, 0}), glm::vec2(150, 0));
  EXPECT_EQ(getMovementConstraintScaleLimit(entities, laidOut(), b, page, ecs::nullEntity, {0.5f, 0.5f}, {700, 50},
                                            {200, 100}, false),
            glm::vec2(kUnlimitedScale));
}

}  // namespace
}  // namespace qor::editor
