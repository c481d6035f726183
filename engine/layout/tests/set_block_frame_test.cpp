// A page's children following the content of its fill when its crop and
// size change.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/designblocks/base/design_block.h"
#include "engine/layout/set_block_frame.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"

namespace qor::layout::testing {
namespace {

// A 100 x 100 page with a 20 x 10 child at (10, 10).
class SetBlockFrame : public LayoutFixture {
 protected:
  // Page and item get their components by hand, then one pass runs so that frame() has values
  // before a test moves anything. The service container owns the registry, and types_ only points
  // to it.
  SetBlockFrame() {
    types_ = &services.add(std::make_unique<designblocks::DesignBlocksRegistry>());
    page = block();
    reg().emplace<Position>(page, 0.0f, 0.0f);
    reg().emplace<Size>(page, 100.0f, 100.0f);
    item = child(page);
    reg().emplace<Position>(item, 10.0f, 10.0f);
    reg().emplace<Size>(item, 20.0f, 10.0f);
    runAll();
  }
  // Always starts from the default crop and a 100 x 100 page, so a test names only the target. The
  // page's own Size component is not written here; the sizes reach setBlockFrame as arguments. The
  // pass afterwards brings frame(item) up to date.
  void follow(const types::Crop& to, glm::vec2 newSize = {100.0f, 100.0f}) {
    editor::setBlockFrame(*types_, scene(), page, types::Crop{}, to, {100.0f, 100.0f}, newSize);
    runAll();
  }
  // A missing component reads as no turn, so a case may expect 0 whether or not one was written.
  // scaleX does the same with 1.
  float rotation(Entity e) {
    const auto* r = reg().tryGet<scene::EulerRotation>(e);
    return r != nullptr ? r->value.z : 0.0f;
  }
  float scaleX(Entity e) {
    const auto* s = reg().tryGet<scene::Scale>(e);
    return s != nullptr ? s->value.x : 1.0f;
  }

  designblocks::DesignBlocksRegistry* types_;
  Entity page;
  Entity item;
};

TEST_F(SetBlockFrame, TheChildStaysOnItsSpotOfTheContent) {
  struct Case {
    const char* what;
    types::Crop to;
    glm::vec2 newSize;
    glm::vec2 origin;
    glm::vec2 size;
    float rotation;
    float scaleX;
  };
  // The turn is about the page's top left corner: (10, 10) turned by 0.5 radians lands near (3.98,
  // 13.57).
  const float c = std::cos(0.5f);
  const float s = std::sin(0.5f);
  // A crop translation counts in page sizes: mirroring sends x to 100 - x, so the child's origin
  // goes from 10 to 90 and its negative scale draws it leftwards to 70. With the page half as
  // wide, x and both sides of the child halve, while its y stays 10.
  const Case cases[] = {
      {"zoomed twice", {2.0f, 2.0f, 0.0f, 0.0f, 0.0f}, {100, 100}, {20, 20}, {40, 20}, 0.0f, 1.0f},
      {"page half as wide", {1.0f, 1.0f, 0.0f, 0.0f, 0.0f}, {50, 100}, {5, 10}, {10, 5}, 0.0f, 1.0f},
      {"mirrored", {-1.0f, 1.0f, 0.0f, 1.0f, 0.0f}, {100, 100}, {90, 10}, {20, 10}, 0.0f, -1.0f},
      {"turned", {1.0f, 1.0f, 0.5f, 0.0f, 0.0f}, {100, 100}, {10 * c - 10 * s, 10 * s + 10 * c}, {20, 10}, 0.5f, 1.0f},
  };
  for (const Case& k : cases) {
    // The cases share one item and follow() writes to it, so each starts from the same values;
    // otherwise the zoom of the first would carry over into the next.
    reg().replace<Position>(item, Position(10.0f, 10.0f));
    reg().replace<Size>(item, Size(20.0f, 10.0f));
    reg().emplaceOrReplace<scene::EulerRotation>(item, scene::EulerRotation{glm::vec3(0.0f)});
    reg().emplaceOrReplace<scene::Scale>(item, scene::Scale{glm::vec3(1.0f)});
    runAll();
    follow(k.to, k.newSize);
    EXPECT_NEAR(frame(item).origin.x, k.origin.x, 1e-3f) << k.what;
    EXPECT_NEAR(frame(item).origin.y, k.origin.y, 1e-3f) << k.what;
    EXPECT_NEAR(frame(item).dimensions.x, k.size.x, 1e-3f) << k.what;
    EXPECT_NEAR(frame(item).dimensions.y, k.size.y, 1e-3f) << k.what;
    EXPECT_NEAR(rotation(item), k.rotation, 1e-5f) << k.what;
    // A zoom goes into the Size and leaves the scale at 1; only a mirror changes its sign, hence
    // the exact comparison.
    EXPECT_EQ(scaleX(item), k.scaleX) << k.what;
  }
}

TEST_F(SetBlockFrame, GeneratedChildrenAndDegenerateSizesChangeNothing) {
  reg().emplace<designblocks::GeneratedDesignBlockTag>(item);
  follow({2.0f, 2.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(reg().get<Position>(item), Position(10.0f, 10.0f));
  reg().remove<designblocks::GeneratedDesignBlockTag>(item);
  // Called directly because follow() fixes the old size at 100 x 100. An old width of 0 gives no
  // ratio to the new one, so the child must keep its position. The tag is gone by now, so the size
  // alone decides this.
  editor::setBlockFrame(*types_, scene(), page, types::Crop{}, types::Crop{2, 2, 0, 0, 0}, {0.0f, 100.0f},
                        {100.0f, 100.0f});
  EXPECT_EQ(reg().get<Position>(item), Position(10.0f, 10.0f));
}

// A group's members move with the content, and the group's frame follows
// them.
TEST_F(SetBlockFrame, AGroupCarriesItsMembers) {
  const Entity group = child(page);
  reg().emplace<designblocks::Group>(group);
  reg().emplace<Position>(group, 40.0f, 40.0f);
  reg().emplace<Size>(group, 10.0f, 10.0f);
  // The member's position is in page coordinates, not relative to the group: zooming by two takes
  // it from 40 to 80 and its side from 10 to 20.
  const Entity member = child(group);
  reg().emplace<Position>(member, 40.0f, 40.0f);
  reg().emplace<Size>(member, 10.0f, 10.0f);
  runAll();
  follow({2.0f, 2.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_NEAR(frame(member).dimensions.x, 20.0f, 1e-3f);
  EXPECT_NEAR(reg().get<Position>(member).left.value, 80.0f, 1e-3f);
  EXPECT_NEAR(reg().get<Position>(member).top.value, 80.0f, 1e-3f);
}

}  // namespace
}  // namespace qor::layout::testing
