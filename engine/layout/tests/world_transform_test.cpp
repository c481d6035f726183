// Local and world transforms of single blocks, static and animated, and the
// matrix helpers behind them.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include "engine/designblocks/base/transform_math.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/animated_components.h"

namespace qor::layout::testing {
namespace {

using animation::Animated;
using scene::LocalToParent;
using scene::LocalToWorld;

// glm stores matrices by column, so the first index is the column and the message names the
// failing cell in that order.
void expectMat(const glm::mat4& got, const glm::mat4& want) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], 1e-5f) << "column " << c << " row " << r;
  }
}

glm::mat4 translate(float x, float y) {
  glm::mat4 m(1.0f);
  m[3] = glm::vec4(x, y, 0.0f, 1.0f);
  return m;
}

using WorldTransform = LayoutFixture;

// World is the parent's world times the local matrix: 100 + 10 gives 110 in x. The page has no
// frame, so its world matrix is put in place by hand.
TEST_F(WorldTransform, FrameOriginComposesWithTheParentWorld) {
  const Entity page = block();
  const Entity b = child(page);
  setFrame(b, 10, 20, 5, 5);
  reg().emplace<LocalToWorld>(page, LocalToWorld{translate(100, 0)});
  scene::updateLocalToWorld(b, scene());
  expectMat(reg().get<LocalToParent>(b).value, translate(10, 20));
  expectMat(reg().get<LocalToWorld>(b).value, translate(110, 20));
}

// The columns are the images of the axes, scaled first and turned afterwards: x becomes (2, 0),
// then (0, 2); y becomes (0, 3), then (-3, 0). The other order would swap the 2 and the 3.
TEST_F(WorldTransform, RotationAndMirrorShapeTheColumns) {
  const Entity b = block();
  setFrame(b, 0, 0, 10, 10);
  reg().emplace<scene::EulerRotation>(b, scene::EulerRotation{{0.0f, 0.0f, glm::half_pi<float>()}});
  reg().emplace<scene::Scale>(b, scene::Scale{{2.0f, 3.0f, 1.0f}});
  scene::updateLocalToWorld(b, scene());
  const glm::mat4& m = reg().get<LocalToParent>(b).value;
  EXPECT_NEAR(m[0][0], 0.0f, 1e-6f);
  EXPECT_NEAR(m[0][1], 2.0f, 1e-6f);
  EXPECT_NEAR(m[1][0], -3.0f, 1e-6f);
  EXPECT_NEAR(m[1][1], 0.0f, 1e-6f);

  // The mirror is about the frame's origin, so the translation stays 4 and the block reaches from
  // 4 to -6.
  const Entity mirrored = block();
  setFrame(mirrored, 4, 0, 10, 10);
  reg().emplace<scene::Scale>(mirrored, scene::Scale{{-1.0f, 1.0f, 1.0f}});
  scene::updateLocalToWorld(mirrored, scene());
  glm::mat4 want = translate(4, 0);
  want[0][0] = -1.0f;
  expectMat(reg().get<LocalToParent>(mirrored).value, want);
}

TEST_F(WorldTransform, GroupsAddNoCoordinateFrame) {
  const Entity page = block();
  const Entity group = child(page);
  reg().emplace<designblocks::Group>(group);
  reg().emplace<LocalToWorld>(page, LocalToWorld{translate(100, 50)});
  // A matrix far off on purpose: if the group's own world were used, the member would land near
  // -998 instead of at 101.
  reg().emplace<LocalToWorld>(group, LocalToWorld{translate(-999, -999)});
  const Entity member = child(group);
  setFrame(member, 1, 2, 3, 4);
  scene::updateLocalToWorld(member, scene());
  expectMat(reg().get<LocalToWorld>(member).value, translate(101, 52));
}

TEST_F(WorldTransform, NoReferenceAncestorMeansWorldIsLocal) {
  const Entity orphan = block();
  // A Parent that names no entity must act like a missing one.
  reg().emplace<scene::Parent>(orphan, scene::Parent{ecs::nullEntity});
  setFrame(orphan, 7, 8, 1, 1);
  scene::updateLocalToWorld(orphan, scene());
  expectMat(reg().get<LocalToWorld>(orphan).value, translate(7, 8));
  // A group with nothing regular above it gives its member no ancestor.
  const Entity group = block();
  reg().emplace<designblocks::Group>(group);
  const Entity member = child(group);
  EXPECT_EQ(scene::findReferenceAncestor(scene(), member), ecs::nullEntity);
}

// Without a frame nothing is computed: no local matrix appears, and a world matrix set earlier
// survives.
TEST_F(WorldTransform, BlockWithoutFrameIsLeftAlone) {
  const Entity b = block();
  reg().emplace<LocalToWorld>(b, LocalToWorld{translate(3, 3)});
  scene::updateLocalToWorld(b, scene());
  EXPECT_FALSE(reg().allOf<LocalToParent>(b));
  expectMat(reg().get<LocalToWorld>(b).value, translate(3, 3));
}

// Both blocks are groups, so neither can be the answer, and a climb that did not notice the cycle
// would never end.
TEST_F(WorldTransform, ParentCycleEndsTheAncestorSearch) {
  const Entity a = block();
  const Entity b = block();
  reg().emplace<designblocks::Group>(a);
  reg().emplace<designblocks::Group>(b);
  reg().emplace<scene::Parent>(a, scene::Parent{b});
  reg().emplace<scene::Parent>(b, scene::Parent{a});
  EXPECT_EQ(scene::findReferenceAncestor(scene(), a), ecs::nullEntity);
}

// The reference ancestors a walk keeps in a fold are those a climb from
// each block finds, in seeded forests of groups, tracks and other blocks
// with parents that are gone or come back to themselves, asked in any order.
TEST_F(WorldTransform, ReferenceAncestorsThroughAFoldAreThoseOfAClimb) {
  // The fixed seed makes a failing forest come back on the next run. One fold serves all forests,
  // so it has to be started anew for each.
  std::mt19937 random(105);
  designblocks::AncestorFold<Entity> fold;
  for (int forest = 0; forest < 20; ++forest) {
    std::vector<Entity> blocks;
    for (int i = 0; i < 60; ++i) {
      const Entity e = block();
      switch (random() % 3) {
        case 0: reg().emplace<designblocks::Group>(e); break;
        case 1: reg().emplace<designblocks::Track>(e); break;
        default: break;
      }
      blocks.push_back(e);
    }
    // Mostly a parent made before (a forest), now and then any (cycles),
    // a gone one or none.
    std::vector<Entity> gone;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const unsigned pick = random() % 10;
      // The first block has no earlier one to choose from, and going on would take a remainder by
      // zero.
      if (pick == 0 || i == 0) continue;
      // A pick of 1 draws from all blocks, the block itself and later ones included, which is
      // where cycles come from. Other picks draw only from the blocks before it.
      Entity parent = blocks[random() % (pick == 1 ? blocks.size() : i)];
      if (pick == 2) {
        parent = block();
        gone.push_back(parent);
      }
      reg().emplace<scene::Parent>(blocks[i], scene::Parent{parent});
    }
    // Destroyed only after the links are made, so that the Parent components are left naming
    // entities that no longer exist.
    for (const Entity e : gone) reg().destroy(e);
    // Shuffled so that a block may be asked before or after its ancestors; the fold must answer
    // alike from a fresh climb and from kept results.
    std::shuffle(blocks.begin(), blocks.end(), random);
    // Results kept from the previous forest would belong to blocks that have been destroyed.
    fold.start();
    for (const Entity e : blocks) {
      // The overload without a fold climbs from the block each time and serves as the reference.
      EXPECT_EQ(scene::findReferenceAncestor(reg(), e, fold), scene::findReferenceAncestor(scene(), e))
          << "forest " << forest;
    }
    for (const Entity e : blocks) reg().destroy(e);
  }
}

// A fold asked of every block of a chain steps once per block.
TEST_F(WorldTransform, AFoldClimbsPastEachBlockOnce) {
  std::vector<Entity> chain{block()};
  for (int i = 1; i < 500; ++i) chain.push_back(child(chain.back()));
  designblocks::AncestorFold<std::size_t> depths;
  std::size_t tops = 0;
  std::size_t steps = 0;
  // Gives the value where a climb ends. This chain ends at a block without a parent, so it must
  // never be reported as broken.
  const auto top = [&](Entity, bool broken) {
    EXPECT_FALSE(broken);
    ++tops;
    return std::size_t{0};
  };
  const auto step = [&](std::size_t above, Entity) {
    ++steps;
    return above + 1;
  };
  depths.start();
  // Starts at the deepest block, whose climb fills in the whole chain with 499 steps; the other
  // queries then find their answer kept. Climbing anew for each block would take 124750 steps. The
  // depth of chain[i] is i.
  for (std::size_t i = chain.size(); i-- > 0;) EXPECT_EQ(depths.of(reg(), chain[i], top, step), i);
  EXPECT_EQ(tops, 1u);
  EXPECT_EQ(steps, chain.size() - 1);
  // A new walk forgets them.
  depths.start();
  EXPECT_EQ(depths.of(reg(), chain.back(), top, step), chain.size() - 1);
  // A second full climb of 499 steps brings the count to 998; a fold that kept its results over
  // start() would leave it at 499.
  EXPECT_EQ(steps, 2 * (chain.size() - 1));
}

// Static and animated inputs differ everywhere, so the result shows which were read: the animated
// page at 20 plus the animated origin at 3 gives 23, where the static ones would give 11.
TEST_F(WorldTransform, AnimatedValuesReplaceStaticOnes) {
  const Entity page = block();
  reg().emplace<LocalToWorld>(page, LocalToWorld{translate(10, 0)});
  reg().emplace<Animated<LocalToWorld>>(page, Animated<LocalToWorld>(LocalToWorld{translate(20, 0)}));
  const Entity b = child(page);
  setFrame(b, 1, 1, 5, 5);
  DesignBlockFrame moved;
  moved.origin = {3.0f, 4.0f, 0.0f};
  reg().emplace<Animated<DesignBlockFrame>>(b, Animated<DesignBlockFrame>(moved));
  // Animated scale without a static Scale gives no scale.
  reg().emplace<Animated<scene::Scale>>(b, Animated<scene::Scale>(scene::Scale{{5.0f, 5.0f, 1.0f}}));
  scene::updateAnimatedLocalToWorld(b, scene());
  expectMat(reg().get<Animated<LocalToParent>>(b).value, translate(3, 4));
  expectMat(reg().get<Animated<LocalToWorld>>(b).value, translate(23, 4));
}

// With a turn about a single axis both orders agree, so two are needed. Cell [0][2] is the z of
// the turned x axis: turning about z first gives sin(0.7) * sin(0.4), about 0.25, while turning
// about x first gives 0.
TEST_F(WorldTransform, AnimatedRotationOrderDiffersWithTwoAxes) {
  const Entity b = block();
  setFrame(b, 0, 0, 1, 1);
  reg().emplace<scene::EulerRotation>(b, scene::EulerRotation{{0.4f, 0.0f, 0.7f}});
  scene::updateLocalToWorld(b, scene());
  scene::updateAnimatedLocalToWorld(b, scene());
  expectMat(reg().get<Animated<LocalToParent>>(b).value, types::rotationMatrixFromEulerAngles({0.4f, 0.0f, 0.7f}));
  EXPECT_GT(std::fabs(reg().get<Animated<LocalToParent>>(b).value[0][2] - reg().get<LocalToParent>(b).value[0][2]),
            1e-3f);
}

// The member's frame already includes the group's static place, so only the group's move from
// static to animated is added: 20 - 10 + 15 = 25. Applying the whole animated matrix would give
// 35.
TEST_F(WorldTransform, MemberMovesWithItsAnimatedGroup) {
  const Entity page = block();
  reg().emplace<LocalToWorld>(page, LocalToWorld{glm::mat4(1.0f)});
  const Entity group = child(page);
  reg().emplace<designblocks::Group>(group);
  reg().emplace<LocalToParent>(group, LocalToParent{translate(10, 10)});
  reg().emplace<Animated<LocalToParent>>(group, Animated<LocalToParent>(LocalToParent{translate(15, 10)}));
  const Entity member = child(group);
  setFrame(member, 20, 20, 5, 5);
  scene::updateAnimatedLocalToWorld(member, scene());
  expectMat(reg().get<Animated<LocalToWorld>>(member).value, translate(25, 20));
}

TEST(TransformMath, InvertTransformUndoesAnAffineMatrix) {
  glm::mat4 m = types::rotationMatrixFromEulerAngles({0.0f, 0.0f, 0.5f});
  m[0] *= 2.0f;
  m[3] = glm::vec4(5.0f, -3.0f, 1.0f, 1.0f);
  expectMat(types::invertTransform(m) * m, glm::mat4(1.0f));
}

// Each helper's matrix maps the points as its conventions say: rotation
// order and signs, pivots and the direction-only product.
TEST(TransformMath, HelpersMapPointsByTheirConventions) {
  const float quarter = glm::half_pi<float>();
  struct Case {
    const char* name;
    glm::mat4 matrix;
    glm::vec4 point;
    glm::vec4 want;
  };
  // Pivot cases follow pivot + change * (point - pivot): for the origin, y is 20 + 2 * (0 - 20) =
  // -20. The two cases with turns about x and z share the point (0, 1, 0) to tell the orders
  // apart: x first takes it to (0, 0, 1), z first to (-1, 0, 0).
  const Case cases[] = {
      {"scale around a pivot", types::scaleAroundPivot({1, 2, 3}, {10, 20, 30}), {10, 20, 30, 1}, {10, 20, 30, 1}},
      {"scale around a pivot, origin", types::scaleAroundPivot({1, 2, 3}, {10, 20, 30}), {0, 0, 0, 1}, {0, -20, -60, 1}},
      {"rotate around a pivot", types::rotateAroundPivot({1, 0, 0}, quarter), {2, 0, 0, 1}, {1, 1, 0, 1}},
      {"rotate around a pivot keeps it", types::rotateAroundPivot({1, 0, 5}, quarter), {1, 0, 0, 1}, {1, 0, 0, 1}},
      {"compose turns about x first", types::composeTransform({0, 0, 0}, {quarter, 0, quarter}, {1, 1, 1}),
       {0, 1, 0, 1}, {0, 0, 1, 1}},
      {"compose scales, turns, then moves", types::composeTransform({5, 6, 7}, {0, 0, quarter}, {2, 3, 1}),
       {1, 0, 0, 1}, {5, 8, 7, 1}},
      {"euler angles turn about z first", types::rotationMatrixFromEulerAngles({quarter, 0, quarter}), {0, 1, 0, 1},
       {-1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::vec4 got = c.matrix * c.point;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-5f) << i;
  }
  // The translation of 100 must not show up in the product: the axis is only doubled and turned,
  // to (0, 2, 0).
  glm::mat4 turned = types::composeTransform({100, 0, 0}, {0, 0, quarter}, {2, 2, 1});
  const glm::vec3 axis = types::multiplyMatrixVector(turned, {1, 0, 0});
  EXPECT_NEAR(axis.x, 0.0f, 1e-5f);
  EXPECT_NEAR(axis.y, 2.0f, 1e-5f);
  // Zero times infinity is not a number, so the NaN shows that the translation column is
  // multiplied by a zero fourth coordinate, not left out.
  turned[3].x = INFINITY;
  EXPECT_TRUE(std::isnan(types::multiplyMatrixVector(turned, {1, 0, 0}).x));
}

// Below a 3x3 determinant of 1e-6 the inverse is the general one; both
// paths invert exactly, and a determinant that is not a number takes the
// affine path, whose last row is (0, 0, 0, 1).
TEST(TransformMath, InvertTransformChoosesItsPathByTheDeterminant) {
  // The determinant of the 3x3 block is s cubed: 0.011 gives about 1.33e-6, just above the limit,
  // and 0.009 about 7.3e-7, just below. The corner goes back to 1 to keep the matrix affine.
  auto scaling = [](float s) {
    glm::mat4 m(s);
    m[3][3] = 1.0f;
    return m;
  };
  // Its 3x3 block has an empty first column and so determinant 0, yet the whole matrix is
  // invertible and is its own inverse.
  glm::mat4 swapped(0.0f);  // exchanges the first and the fourth coordinate
  swapped[0][3] = swapped[3][0] = swapped[1][1] = swapped[2][2] = 1.0f;
  const struct {
    const char* name;
    glm::mat4 matrix;
    glm::mat4 want;
  } cases[] = {
      {"affine path", scaling(0.011f), scaling(1.0f / 0.011f)},
      {"general path", scaling(0.009f), scaling(1.0f / 0.009f)},
      {"singular block, regular matrix", swapped, swapped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::mat4 got = types::invertTransform(c.matrix);
    for (int col = 0; col < 4; ++col) {
      // A wider tolerance than expectMat has, as the inverses hold values around 91 and 111.
      for (int row = 0; row < 4; ++row) EXPECT_NEAR(got[col][row], c.want[col][row], 1e-3f) << col << row;
    }
  }
  // A matrix without an inverse gives values that are not finite.
  EXPECT_FALSE(std::isfinite(types::invertTransform(glm::mat4(0.0f))[0][0]));
  glm::mat4 unknown(1.0f);
  // A comparison with NaN is false, so the test for a small determinant does not select the
  // general path. The last row is then exact even though other cells are not numbers.
  unknown[0][0] = NAN;
  const glm::mat4 got = types::invertTransform(unknown);
  EXPECT_EQ(glm::vec4(got[0][3], got[1][3], got[2][3], got[3][3]), glm::vec4(0, 0, 0, 1));
}

}  // namespace
}  // namespace qor::layout::testing
