// Blocks of one shape at one size share the outline built for the first of
// them: outlines taken from the memo equal those built anew, inputs that
// differ in anything get their own, and the memo keeps only a few.
#include <array>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/designblocks/blocks/shapes/shape_outline_memo.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks {
namespace {

TEST(ShapeOutlineMemoTest, RectOutlinesFromTheMemoEqualOutlinesBuiltAnew) {
  std::mt19937 random(11);
  const auto pick = [&](unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); };
  ShapeOutlineMemo memo;
  std::vector<CachedShapePath> shared;
  int reused = 0;
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    // Few sizes and radii, so that inputs come again.
    RectShape props;
    props.cornerRadiusTL = float(pick(3));
    props.cornerRadiusBR = pick(4) == 0 ? 0.5f : 0.0f;
    const glm::vec2 size{float(1 + pick(3)) * 4.5f, pick(2) == 0 ? 9.0f : 9.25f};
    CachedShapePath fromMemo;
    CachedShapePath anew;
    EXPECT_EQ(updateRectOutline(props, size, fromMemo, &memo), updateRectOutline(props, size, anew));
    ASSERT_TRUE(fromMemo.path && anew.path);
    EXPECT_EQ(*fromMemo.path, *anew.path);
    EXPECT_EQ(fromMemo.key, anew.key);
    EXPECT_EQ(fromMemo.size, anew.size);
    EXPECT_EQ(fromMemo.parameters, anew.parameters);
    // An outline is shared only by equal inputs, and the inputs seen last
    // are always kept.
    for (const CachedShapePath& before : shared) {
      if (before.path == fromMemo.path) {
        EXPECT_EQ(before.size, fromMemo.size);
        EXPECT_EQ(before.parameters, fromMemo.parameters);
      }
    }
    if (!shared.empty() && shared.back().size == fromMemo.size && shared.back().parameters == fromMemo.parameters) {
      EXPECT_EQ(shared.back().path, fromMemo.path);
      ++reused;
    }
    shared.push_back(fromMemo);
  }
  EXPECT_GT(reused, 0);
}

TEST(ShapeOutlineMemoTest, KeepsTheLatestOutlinesOnly) {
  ShapeOutlineMemo memo;
  std::vector<CachedShapePath> built;
  for (std::size_t i = 0; i <= ShapeOutlineMemo::kKept; ++i) {
    CachedShapePath cache;
    updateRectOutline(RectShape{}, {float(i + 1), 1.0f}, cache, &memo);
    built.push_back(cache);
  }
  CachedShapePath again;
  // The first was replaced by the last; the second is still kept.
  EXPECT_FALSE(memo.take(again, kRectOutlineKey, 1.0f, 1.0f, 0, {0, 0, 0, 0}));
  ASSERT_TRUE(memo.take(again, kRectOutlineKey, 2.0f, 1.0f, 0, {0, 0, 0, 0}));
  EXPECT_EQ(again.path, built[1].path);
  // Another shape of the same size is not a rectangle.
  EXPECT_FALSE(memo.take(again, "ellipse", 2.0f, 1.0f, 0, {0, 0, 0, 0}));
  memo.reset();
  EXPECT_FALSE(memo.take(again, kRectOutlineKey, 2.0f, 1.0f, 0, {0, 0, 0, 0}));
}

TEST(ShapeOutlineMemoTest, EllipsesOfOneSizeShareTheirOutline) {
  core::ServiceRegistry services;
  auto& scene = services.add(std::make_unique<entities::SceneEntitiesService>());
  services.add(std::make_unique<ShapeOutlineMemo>());
  const EllipseShapeBlock type;
  const ecs::Entity shape = scene.registry.create();
  const auto outline = [&](float w, float h) {
    CachedShapePath cache;
    type.updateShapePath(services, shape, ShapePathRequest{DesignBlockFrame{{0, 0, 0}, {w, h, 0}}, cache});
    return cache;
  };
  const CachedShapePath first = outline(9, 9);
  const CachedShapePath second = outline(9, 9);
  const CachedShapePath wider = outline(10, 9);
  EXPECT_EQ(first.path, second.path);
  EXPECT_NE(first.path, wider.path);
  EXPECT_EQ(*first.path, makeEllipseOutline(9, 9));
  EXPECT_EQ(*wider.path, makeEllipseOutline(10, 9));
}

}  // namespace
}  // namespace qor::designblocks
