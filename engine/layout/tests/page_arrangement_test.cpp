// Moving the pages of a free scene after a resize.
#include <vector>

#include <gtest/gtest.h>

#include "engine/layout/page_arrangement.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/types/component_values.h"

namespace qor::layout::testing {
namespace {

// Checks how the pages under one root move when some of them change size. The usual order is to
// place pages, record their sizes with recordInitialPageSizes, resize, then call
// arrangePagesAfterResize, which takes the record as the state before the resize. A page that the
// call does not name can still be pushed away by one that grew. The last two tests cover which
// pages count and how the default gap is derived.
class Pages : public LayoutFixture {
 protected:
  Pages() { root = block(); }
  Entity page(float left, float top, float w, float h) {
    const Entity p = child(root);
    reg().emplace<designblocks::PageTag>(p);
    reg().emplace<Position>(p, left, top);
    reg().emplace<Size>(p, w, h);
    return p;
  }
  void resize(Entity p, float w, float h) { reg().emplaceOrReplace<Size>(p, w, h); }
  float left(Entity p) { return reg().get<Position>(p).left.value; }
  float top(Entity p) { return reg().get<Position>(p).top.value; }
  Entity root;
};

TEST_F(Pages, ReflowKeepsOrderAndCapsGaps) {
  const Entity a = page(0, 0, 100, 100);
  const Entity b = page(140, 0, 100, 100);
  const Entity c = page(280, 0, 100, 100);
  const auto initial = recordInitialPageSizes(scene(), root);
  ASSERT_EQ(initial.size(), 3u);
  for (Entity p : {a, b, c}) resize(p, 200, 100);
  arrangePagesAfterResize(scene(), root, {a, b, c}, initial);
  // The gaps of 40 survive the growth: 0 + 200 + 40 = 240, then 240 + 200 + 40 = 480.
  EXPECT_EQ(left(a), 0.0f);
  EXPECT_EQ(left(b), 240.0f);
  EXPECT_EQ(left(c), 480.0f);
  EXPECT_EQ(top(b), 0.0f);
}

TEST_F(Pages, UnchangedSizesKeepWideGaps) {
  const Entity a = page(0, 0, 100, 100);
  const Entity b = page(400, 0, 100, 100);
  const auto initial = recordInitialPageSizes(scene(), root);
  arrangePagesAfterResize(scene(), root, {a, b}, initial);
  // The gap of 300 is far above the default of 40, yet it stays because no page changed its size.
  EXPECT_EQ(left(b), 400.0f);
}

TEST_F(Pages, SeparatePushesOverlappingPagesApart) {
  const Entity a = page(0, 0, 100, 100);
  const Entity b = page(110, 0, 100, 100);
  const auto initial = recordInitialPageSizes(scene(), root);
  resize(a, 200, 100);
  arrangePagesAfterResize(scene(), root, {a}, initial);
  EXPECT_EQ(left(a), 0.0f);
  // Page a now ends at 200, past b's left edge at 110. The new gap is the default 40, not the 10
  // that stood there before.
  EXPECT_EQ(left(b), 240.0f);
}

TEST_F(Pages, SeparateAlongTheSpreadAxis) {
  const Entity a = page(0, 0, 100, 100);
  const Entity b = page(0, 110, 100, 100);
  // With this third page the scene clearly spreads downwards, so b moves from 110 to 200 + 40 =
  // 240 in y and keeps its x.
  page(0, 500, 100, 100);
  const auto initial = recordInitialPageSizes(scene(), root);
  resize(a, 100, 200);
  arrangePagesAfterResize(scene(), root, {a}, initial);
  EXPECT_EQ(left(b), 0.0f);
  EXPECT_EQ(top(b), 240.0f);
}

TEST_F(Pages, OnlyDesignUnitPagesTakePart) {
  const Entity a = page(0, 0, 100, 100);
  const Entity b = page(50, 0, 100, 100);
  reg().get<Position>(b).left = LayoutValue::percent(0.1f);
  EXPECT_EQ(collectPageRects(scene(), root).size(), 1u);
  resize(a, 200, 100);
  arrangePagesAfterResize(scene(), root, {a}, recordInitialPageSizes(scene(), root));
  EXPECT_EQ(reg().get<Position>(b).left, LayoutValue::percent(0.1f));
}

TEST_F(Pages, DefaultGapFollowsTheDesignUnit) {
  EXPECT_EQ(defaultPageGap(scene(), root), 40.0f);
  auto& props = reg().emplace<designblocks::SceneProps>(root);
  props.designUnit = types::DesignUnit::Inch;
  props.dpi = 72.0f;
  EXPECT_FLOAT_EQ(defaultPageGap(scene(), root), 40.0f / 72.0f);
  props.designUnit = types::DesignUnit::Millimeter;
  // 40 pixels at 72 dpi are about 0.556 inches, or 14.11 millimetres.
  EXPECT_FLOAT_EQ(defaultPageGap(scene(), root), 40.0f / 72.0f * 25.4f);
}

}  // namespace
}  // namespace qor::layout::testing
