// The transforms pass recomputes only the blocks whose transform inputs
// changed since the last pass, with everything below them.
#include <gtest/gtest.h>

#include "engine/designblocks/base/world_transform.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/layout/transform_change_tracker.h"
#include "engine/model/designblocks/group_props.h"

namespace qor::layout::testing {
namespace {

using scene::LocalToWorld;

class IncrementalTransforms : public LayoutFixture {
 protected:
  IncrementalTransforms() { services.add(std::make_unique<TransformChangeTracker>()); }

  glm::vec2 worldOrigin(Entity e) {
    const glm::mat4& m = reg().get<LocalToWorld>(e).value;
    return {m[3][0], m[3][1]};
  }
  // Overwrites the stored world matrix without a signal, as a stale value
  // that only a recomputation replaces.
  void spoil(Entity e) { reg().tryGet<LocalToWorld>(e)->value[3][0] = -999.0f; }
};

TEST_F(IncrementalTransforms, QuietPassRecomputesNothingAndAnEditRecomputesItsBlock) {
  const Entity page = block();
  setFrame(page, 0, 0, 100, 100);
  const Entity a = child(page);
  const Entity b = child(page);
  setFrame(a, 10, 0, 5, 5);
  setFrame(b, 20, 0, 5, 5);
  runTransforms();
  EXPECT_FLOAT_EQ(worldOrigin(b).x, 20.0f);

  spoil(a);
  spoil(b);
  runTransforms();
  EXPECT_FLOAT_EQ(worldOrigin(a).x, -999.0f);
  EXPECT_FLOAT_EQ(worldOrigin(b).x, -999.0f);

  setFrame(b, 30, 0, 5, 5);
  runTransforms();
  EXPECT_FLOAT_EQ(worldOrigin(b).x, 30.0f);
  EXPECT_FLOAT_EQ(worldOrigin(a).x, -999.0f) << "a block nothing changed on is left alone";

  setFrame(page, 0, 0, 100, 100);
  runTransforms();
  EXPECT_FLOAT_EQ(worldOrigin(a).x, -999.0f) << "the parent's frame was written again unchanged";
}

// Code outside the pass that moves a block may bring its matrices up to
// date at once; its children still follow in the next pass.
TEST_F(IncrementalTransforms, ChildrenFollowAParentUpdatedOutsideThePass) {
  const Entity page = block();
  setFrame(page, 0, 0, 100, 100);
  const Entity parent = child(page);
  setFrame(parent, 10, 0, 50, 50);
  const Entity inner = child(parent);
  setFrame(inner, 1, 0, 5, 5);
  runTransforms();

  setFrame(parent, 20, 0, 50, 50);
  scene::updateLocalToWorld(parent, scene());
  runTransforms();
  EXPECT_FLOAT_EQ(worldOrigin(inner).x, 21.0f);
}

// Each input of a block's transform, changed on the parent, reaches the
// children, also through a group (whose members are placed relative to the
// group's own reference block).
TEST_F(IncrementalTransforms, ChangedParentUpdatesEveryDescendant) {
  struct Case {
    const char* what;
    void (*change)(ecs::Registry&, Entity);
    float memberX;
  };
  const Case cases[] = {
      {"frame", [](ecs::Registry& r, Entity p) { r.patch<DesignBlockFrame>(p, [](auto& f) { f.origin.x = 50.0f; }); },
       53.0f},
      {"scale", [](ecs::Registry& r, Entity p) { r.emplace<scene::Scale>(p, scene::Scale{glm::vec3(2.0f)}); }, 16.0f},
      {"rotation",
       [](ecs::Registry& r, Entity p) {
         r.emplace<scene::EulerRotation>(p, scene::EulerRotation{glm::vec3(0.0f, 0.0f, glm::pi<float>())});
       },
       7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reg().clear();
    const Entity page = block();
    setFrame(page, 0, 0, 100, 100);
    const Entity parent = child(page);
    setFrame(parent, 10, 0, 50, 50);
    const Entity group = child(parent);
    reg().emplace<designblocks::Group>(group);
    setFrame(group, 1, 0, 10, 10);
    const Entity member = child(group);
    setFrame(member, 3, 0, 5, 5);
    runTransforms();
    EXPECT_FLOAT_EQ(worldOrigin(member).x, 13.0f);

    c.change(reg(), parent);
    runTransforms();
    EXPECT_NEAR(worldOrigin(member).x, c.memberX, 1e-4f);
  }
}

TEST_F(IncrementalTransforms, ReparentedSubtreeTakesItsNewParentsPlace) {
  const Entity page = block();
  setFrame(page, 0, 0, 500, 500);
  const Entity left = child(page);
  setFrame(left, 100, 0, 50, 50);
  const Entity right = child(page);
  setFrame(right, 0, 200, 50, 50);
  const Entity moved = child(left);
  setFrame(moved, 5, 5, 10, 10);
  const Entity inner = child(moved);
  setFrame(inner, 1, 1, 2, 2);
  runTransforms();
  EXPECT_EQ(worldOrigin(inner), glm::vec2(106.0f, 6.0f));

  std::erase(reg().get<scene::Children>(left).value, moved);
  attach(moved, right);
  runTransforms();
  EXPECT_EQ(worldOrigin(moved), glm::vec2(5.0f, 205.0f));
  EXPECT_EQ(worldOrigin(inner), glm::vec2(6.0f, 206.0f));
}

TEST_F(IncrementalTransforms, DetachedBlocksWaitUntilTheyJoinATree) {
  const Entity page = block();
  setFrame(page, 40, 0, 100, 100);
  reg().emplace<scene::Children>(page);
  runTransforms();
  const Entity loose = block();
  setFrame(loose, 2, 0, 5, 5);
  runTransforms();
  EXPECT_FALSE(reg().allOf<LocalToWorld>(loose)) << "the full pass does not reach it either";
  // Nor a block with children whose Parent names no entity: it is no root.
  const Entity unparented = block();
  reg().emplace<scene::Parent>(unparented, scene::Parent{ecs::nullEntity});
  const Entity below = child(unparented);
  setFrame(unparented, 3, 0, 5, 5);
  setFrame(below, 1, 0, 1, 1);
  runTransforms();
  EXPECT_FALSE(reg().allOf<LocalToWorld>(unparented));
  EXPECT_FALSE(reg().allOf<LocalToWorld>(below));

  attach(loose, page);
  runTransforms();
  EXPECT_FLOAT_EQ(worldOrigin(loose).x, 42.0f);
}

}  // namespace
}  // namespace qor::layout::testing
