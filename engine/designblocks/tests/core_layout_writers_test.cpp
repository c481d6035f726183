// Fitting a block's frame to its children and the change-checking layout
// writers.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/designblocks/base/frame_writes.h"
#include "engine/designblocks/tests/core_test_support.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/layout/layout_components.h"

namespace qor::designblocks::testing {
namespace {

using editor::PositionMember;
using editor::SizeMember;

// The writers under test take the unit as a plain 32-bit number, so the enum values are converted
// once here.
constexpr auto kDesignUnit = static_cast<std::uint32_t>(layout::LayoutUnit::DesignUnit);
constexpr auto kAuto = static_cast<std::uint32_t>(layout::LayoutUnit::Auto);

class LayoutWritersTest : public BlockModelTest {
 protected:
  // Counts the size updates raised while `body` runs. The connection is released before returning,
  // because it points to a local counter.
  int sizeUpdates(const std::function<void()>& body) {
    int count = 0;
    struct Counter {
      int* count;
      void on(const entities::ComponentUpdatedEvent<layout::Size>&) { ++*count; }
    } counter{&count};
    ecs::Connection c = ecs::Sink{scene().getComponentUpdatedSignal<layout::Size>()}.connect<&Counter::on>(counter);
    body();
    c.release();
    return count;
  }
  // Places a child as a finished layout would: the frame and the transform must agree. glm
  // matrices are stored by column, so m[3] is the translation.
  void placeChild(Entity child, glm::vec2 at, glm::vec2 size) {
    reg().emplaceOrReplace<DesignBlockFrame>(child, DesignBlockFrame{{at.x, at.y, 0.0f}, {size.x, size.y, 0.0f}});
    glm::mat4 m(1.0f);
    m[3] = glm::vec4(at, 0.0f, 1.0f);
    reg().emplaceOrReplace<scene::LocalToParent>(child, scene::LocalToParent{m});
  }
};

TEST_F(LayoutWritersTest, WritersRaiseAnUpdateOnlyForAChange) {
  const Entity block = create(kGraphic);
  EXPECT_EQ(sizeUpdates([&] { editor::setSizeValue(reg(), block, SizeMember::Width, kDesignUnit, 10.0f); }), 1);
  // The same unit and number again: the writer has to compare before it writes, or listeners would
  // react to nothing.
  EXPECT_EQ(sizeUpdates([&] { editor::setSizeValue(reg(), block, SizeMember::Width, kDesignUnit, 10.0f); }), 0);
  EXPECT_EQ(sizeUpdates([&] { editor::setSizeValue(reg(), block, SizeMember::Width, kDesignUnit, 12.0f); }), 1);
  // Auto ignores the number.
  EXPECT_EQ(sizeUpdates([&] { editor::setSizeValue(reg(), block, SizeMember::Height, kAuto, 5.0f); }), 0);
  // The width still has the 12 of the last real change, so the ignored height write did not
  // disturb it.
  EXPECT_EQ(reg().get<layout::Size>(block).width.value, 12.0f);
  const auto& position = editor::setPositionValue(reg(), block, PositionMember::Top, kDesignUnit, 3.0f);
  EXPECT_EQ(position.top, layout::LayoutValue::designUnits(3.0f));
  // Setting one edge leaves the others undefined; they are not filled with zeros.
  EXPECT_EQ(position.left.unit, layout::LayoutUnit::Undefined);
}

// The first child covers x 10 to 40 and y 20 to 60, the second x -5 to 5 and y 50 to 80. Together
// that is x -5 to 40 and y 20 to 80: origin (-5, 20), size 45 by 60.
TEST_F(LayoutWritersTest, AFittedFrameEnclosesTheVisibleChildren) {
  const Entity group = create(kGroup);
  reg().emplace<scene::LocalToParent>(group);
  const Entity a = create(kGraphic);
  attach(a, group);
  placeChild(a, {10.0f, 20.0f}, {30.0f, 40.0f});
  const Entity b = create(kGraphic);
  attach(b, group);
  placeChild(b, {-5.0f, 50.0f}, {10.0f, 30.0f});
  const Entity hidden = create(kGraphic);
  attach(hidden, group);
  // Far outside the others, so counting this hidden child would stretch the frame to 501 and fail
  // the test clearly.
  placeChild(hidden, {500.0f, 500.0f}, {1.0f, 1.0f});
  reg().emplace<HiddenTag>(hidden);

  editor::compensateChildTransforms(group, scene());
  const auto& frame = reg().get<DesignBlockFrame>(group);
  EXPECT_EQ(frame.origin, glm::vec3(-5.0f, 20.0f, 0.0f));
  EXPECT_EQ(frame.dimensions, glm::vec3(45.0f, 60.0f, 0.0f));
  // The result goes into the layout components as well as the frame, so both describe the same
  // box.
  EXPECT_EQ(reg().get<layout::Position>(group).left, layout::LayoutValue::designUnits(-5.0f));
  EXPECT_EQ(reg().get<layout::Size>(group).height, layout::LayoutValue::designUnits(60.0f));
}

// With no children there is no box to enclose. The frame takes its origin from the block's own
// translation, (7, 8), and a size of zero, not an infinite or inverted box.
TEST_F(LayoutWritersTest, AnEmptyBlockCollapsesAtItsOrigin) {
  const Entity group = create(kGroup);
  glm::mat4 m(1.0f);
  m[3] = glm::vec4(7.0f, 8.0f, 0.0f, 1.0f);
  reg().emplace<scene::LocalToParent>(group, scene::LocalToParent{m});
  editor::compensateChildTransforms(group, scene());
  const auto& frame = reg().get<DesignBlockFrame>(group);
  EXPECT_EQ(frame.origin, glm::vec3(7.0f, 8.0f, 0.0f));
  EXPECT_EQ(frame.dimensions, glm::vec3(0.0f));
}

TEST_F(LayoutWritersTest, AGroupFrameNeedsPlacedChildren) {
  const SceneTree tree = makeScene();
  reg().emplace<scene::LocalToWorld>(tree.page);
  const Entity group = create(kGroup);
  attach(group, tree.page);
  const Entity child = create(kGraphic);
  attach(child, group);
  // Not laid out, and no absolute position and size: refused.
  EXPECT_FALSE(DesignBlockUtils::initializeGroupFrame(group, scene()));
  // A refusal must leave nothing behind, or the group would seem to be laid out already.
  EXPECT_FALSE(reg().allOf<DesignBlockFrame>(group));

  // Absolute values are enough to work out a frame without a layout pass.
  reg().emplace<layout::Position>(child, layout::Position(4.0f, 6.0f));
  reg().emplace<layout::Size>(child, layout::Size(10.0f, 20.0f));
  ASSERT_TRUE(DesignBlockUtils::initializeGroupFrame(group, scene()));
  // The child gets its own frame on the way. As the one child of the group, its box is also the
  // group's box.
  EXPECT_EQ(reg().get<DesignBlockFrame>(child).dimensions, glm::vec3(10.0f, 20.0f, 0.0f));
  const auto& frame = reg().get<DesignBlockFrame>(group);
  EXPECT_EQ(frame.origin, glm::vec3(4.0f, 6.0f, 0.0f));
  EXPECT_EQ(frame.dimensions, glm::vec3(10.0f, 20.0f, 0.0f));
}

}  // namespace
}  // namespace qor::designblocks::testing
