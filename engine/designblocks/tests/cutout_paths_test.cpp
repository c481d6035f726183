#include <gtest/gtest.h>

#include "engine/designblocks/blocks/shapes/cutout_path_operations.h"
#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/block_frame.h"

namespace qor::designblocks {
namespace {

struct CutoutFixture : ::testing::Test {
  entities::SceneEntitiesService entities;
  ecs::Entity block = entities.registry.create();
  // The path operations the cut line is built with; none to begin with.
  CutoutPathOperations operations;
  int updates = 0;

  void SetUp() override {
    Cutout cutout;
    // The triangle spans x 10 to 30 and y 10 to 20. Fitted to the 100 x 50 frame both axes grow by
    // 5 and the corner moves to (0, 0), so (30, 20) becomes (100, 50).
    cutout.path = "M10 10 L30 10 L30 20 Z";
    entities.registry.emplace<Cutout>(block, cutout);
    DesignBlockFrame frame;
    frame.dimensions = {100.0f, 50.0f, 0.0f};
    entities.registry.emplace<DesignBlockFrame>(block, frame);
    entities.registry.emplace<CachedPaths>(block);
    entities.registry.onUpdate<CachedPaths>().connect<&CutoutFixture::onUpdate>(*this);
  }
  const CachedPaths& cutoutPaths() { return getCutoutPaths(entities, block, operations); }
  void onUpdate(ecs::Registry&, ecs::Entity) { ++updates; }
};

TEST_F(CutoutFixture, FitsTheOutlineToTheFrameAndCaches) {
  const CachedPaths& paths = cutoutPaths();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(gfx::toSvgPathData(paths.outline), "M0 0L100 0L100 50Z");
  EXPECT_EQ(paths.outline.fillRule(), gfx::FillRule::EvenOdd);
  // With offset and smoothing at their initial values the cut line is the outline itself and needs
  // no path operations.
  EXPECT_EQ(paths.cutPath, paths.outline);
  cutoutPaths();
  EXPECT_EQ(updates, 1);

  // Moving the frame keeps the cache; resizing it rebuilds.
  entities.registry.patch<DesignBlockFrame>(block, [](DesignBlockFrame& f) { f.origin = {5.0f, 5.0f, 0.0f}; });
  cutoutPaths();
  EXPECT_EQ(updates, 1);
  entities.registry.patch<DesignBlockFrame>(block, [](DesignBlockFrame& f) { f.dimensions.x = 200.0f; });
  EXPECT_EQ(gfx::toSvgPathData(cutoutPaths().outline), "M0 0L200 0L200 50Z");
  EXPECT_EQ(updates, 2);
  // The cut line's type is not part of the key.
  entities.registry.patch<Cutout>(block, [](Cutout& c) { c.type = types::CutoutType::Dashed; });
  cutoutPaths();
  EXPECT_EQ(updates, 2);
}

TEST_F(CutoutFixture, UnparsableOrFlatDataGivesSafePaths) {
  entities.registry.patch<Cutout>(block, [](Cutout& c) { c.path = "M10 10 L"; });
  const CachedPaths& broken = cutoutPaths();
  EXPECT_TRUE(broken.outline.isEmpty());
  EXPECT_TRUE(broken.cutPath.isEmpty());
  // The cache notes the text it was built from even when that text did not parse.
  EXPECT_EQ(broken.path, "M10 10 L");

  // A horizontal line has no height: it is moved to the top, not scaled.
  const gfx::Path flat = fitCutoutOutline("M10 7 L30 7", 100.0f, 50.0f);
  // The x range 10 to 30 is scaled to 0 to 100, while the height of 0 gives no factor to scale by,
  // so y 7 is just shifted to 0.
  EXPECT_EQ(gfx::toSvgPathData(flat), "M0 0L100 0");
  EXPECT_TRUE(fitCutoutOutline("M0 0 L1 1", std::nanf(""), 5.0f).isEmpty());
}

TEST_F(CutoutFixture, OffsetAndSmoothingGoThroughThePathOperations) {
  entities.registry.patch<Cutout>(block, [](Cutout& c) {
    c.offset = 5.0f;
    c.smoothing = 3.0f;
  });
  // Without path operations the cut line stays empty.
  EXPECT_TRUE(cutoutPaths().cutPath.isEmpty());

  float seenDistance = 0.0f;
  float seenRadius = 0.0f;
  operations = {[&](const gfx::Path& in, float distance, gfx::Path& out) {
                  seenDistance = distance;
                  out = in;
                  // Doubles the coordinates, so the expected cut line shows that the operation's
                  // output is used and not the plain outline.
                  out.transform(glm::mat3(2.0f));
                  return true;
                },
                [&](gfx::Path&, float radius) {
                  seenRadius = radius;
                  return true;
                }};
  entities.registry.patch<Cutout>(block, [](Cutout& c) { c.offset = -5.0f; });
  const CachedPaths& paths = cutoutPaths();
  // The operation is handed twice the cutout's offset with its sign kept, while the cache, checked
  // below, records the -5 as set.
  EXPECT_FLOAT_EQ(seenDistance, -10.0f);
  EXPECT_FLOAT_EQ(seenRadius, 3.0f);
  EXPECT_EQ(gfx::toSvgPathData(paths.cutPath), "M0 0L200 0L200 100Z");
  EXPECT_FLOAT_EQ(paths.offset, -5.0f);
  EXPECT_FLOAT_EQ(paths.smoothing, 3.0f);
}

TEST_F(CutoutFixture, DrawingLayerOperationsGrowShrinkAndRound) {
  // A 100 x 50 rectangle outline.
  entities.registry.patch<Cutout>(block, [](Cutout& c) { c.path = "M0 0 L100 0 L100 50 L0 50 Z"; });
  operations = makeCutoutPathOperations();
  struct Case {
    float offset;
    gfx::Rect bounds;
  };
  const Case cases[] = {{5.0f, {-5.0f, -5.0f, 105.0f, 55.0f}}, {-5.0f, {5.0f, 5.0f, 95.0f, 45.0f}}};
  for (const Case& c : cases) {
    entities.registry.patch<Cutout>(block, [&](Cutout& cut) { cut.offset = c.offset; });
    const gfx::Rect bounds = cutoutPaths().cutPath.bounds();
    EXPECT_NEAR(bounds.left, c.bounds.left, 0.01f) << c.offset;
    EXPECT_NEAR(bounds.top, c.bounds.top, 0.01f) << c.offset;
    EXPECT_NEAR(bounds.right, c.bounds.right, 0.01f) << c.offset;
    EXPECT_NEAR(bounds.bottom, c.bounds.bottom, 0.01f) << c.offset;
    // Square joins keep the corners sharp.
    EXPECT_TRUE(cutoutPaths().cutPath.contains({c.bounds.left + 0.2f, c.bounds.top + 0.2f}));
  }
  // Smoothing cuts the corners off: the corner point leaves the area.
  entities.registry.patch<Cutout>(block, [](Cutout& c) {
    c.offset = 0.0f;
    c.smoothing = 10.0f;
  });
  const gfx::Path& smooth = cutoutPaths().cutPath;
  EXPECT_FALSE(smooth.isEmpty());
  EXPECT_FALSE(smooth.contains({0.5f, 0.5f}));
  // Just as close to the top edge as the point before, but halfway along it: the edges stay, the
  // corners go.
  EXPECT_TRUE(smooth.contains({50.0f, 0.5f}));
}

}  // namespace
}  // namespace qor::designblocks
