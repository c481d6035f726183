/*
 * Runs the shape blocks through creation, outline caching, corner radii, scaling and their JSON
 * forms, on entities in the fixture's scene. Block objects serve as stateless handlers here: the
 * tests pass them an entity, and the props they work on are components of that entity. Outline
 * tests keep one CachedShapePath across several updateShapePath calls and compare its path pointer
 * to see whether the outline was rebuilt. Document tests load literal JSON of several versions, or
 * text saved a moment before, and compare the resulting component as a whole.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/blocks/design/graphic_design_block.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/legacy_shape_blocks.h"
#include "engine/designblocks/blocks/shapes/line_shape_block.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/shape_vertex_count.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/designblocks/blocks/shapes/vector_path_shape_block.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/designblocks/tests/shapes_block_fixture.h"
#include "engine/gfx/core/path.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks {
namespace {

using testing::failure;
using Shapes = testing::ShapesBlockFixture;

// The saved text without the writer's line breaks and indentation.
std::string compact(std::string text) {
  // Spaces inside JSON strings go too, so "M0 0 L1 1" would come out as "M00L11". Use this only
  // for forms without text values, where nothing is lost.
  std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
  return text;
}

// The request refers to the caller's cache, which is how the tests see the outcome of an update.
// The cache must therefore outlive the request, and passing the same one again is what makes reuse
// possible.
ShapePathRequest request(CachedShapePath& cache, float w, float h) {
  DesignBlockFrame frame;
  frame.dimensions = {w, h, 0.0f};
  return ShapePathRequest{frame, cache};
}

TEST_F(Shapes, NewShapeBlocksCarryTheirRenderBlockAndHandleComponents) {
  EllipseShapeBlock ellipse;
  LineShapeBlock line;
  StarShapeBlock star;
  PolygonShapeBlock polygon;
  VectorPathBlock vector;
  const Entity e = make(ellipse, EllipseShapeBlock::kTypeKey);
  const Entity l = make(line, LineShapeBlock::kTypeKey);
  const Entity s = make(star, StarShapeBlock::kTypeKey);
  const Entity p = make(polygon, PolygonShapeBlock::kTypeKey);
  const Entity v = make(vector, VectorPathBlock::kTypeKey);
  for (const Entity block : {e, l, s, p, v}) {
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas of the template list.
    EXPECT_TRUE((reg().allOf<RenderBlockTag, ShapeBlockTag, RenderBlockConnections>(block)));
    // Render blocks get none of the design-block defaults.
    EXPECT_FALSE(reg().allOf<types::BlendMode>(block));
  }
  EXPECT_EQ(reg().get<editor::EdgeHandleBehavior>(l), (editor::EdgeHandleBehavior{4, 3, false}));
  EXPECT_EQ(reg().get<editor::CornerHandleBehavior>(l).mode, 0u);
  EXPECT_TRUE((reg().allOf<editor::RotateWhileResizingTag, DontShowShapeOutlineHighlight>(l)));
  EXPECT_EQ(reg().get<editor::CornerHandleBehavior>(s).mode, 2u);
  EXPECT_EQ(reg().get<editor::CornerHandleBehavior>(v).mode, 2u);
  // Not every shape asks for corner handles: the ellipse has no such component at all, which
  // differs from having one with mode 0 as the line does.
  EXPECT_FALSE(reg().allOf<editor::CornerHandleBehavior>(e));
  EXPECT_EQ(reg().get<PolygonShape>(p), PolygonShape{});
  EXPECT_EQ(reg().get<StarShape>(s), StarShape{});
}

// A cut-out takes the same outline from a shape and from the legacy shape of
// the same props, for props and frames drawn at random (the seed of a
// mismatch is in its message); a type without such data gives none.
TEST_F(Shapes, AShapeAndItsLegacyTwinGiveACutOutTheSameOutline) {
  // Each pair shares one props type, so both blocks read the same component of the same entity and
  // any difference comes from the block code.
  const std::pair<std::unique_ptr<IDesignBlock>, std::unique_ptr<IDesignBlock>> twins[] = {
      {std::make_unique<RectShapeBlock>(), std::make_unique<LegacyRectShapeBlock>()},
      {std::make_unique<EllipseShapeBlock>(), std::make_unique<LegacyEllipseShapeBlock>()},
      {std::make_unique<LineShapeBlock>(), std::make_unique<LegacyLineShapeBlock>()},
      {std::make_unique<StarShapeBlock>(), std::make_unique<LegacyStarShapeBlock>()},
      {std::make_unique<PolygonShapeBlock>(), std::make_unique<LegacyPolygonShapeBlock>()},
      {std::make_unique<VectorPathBlock>(), std::make_unique<LegacyVectorPathBlock>()},
  };
  // Two of the texts are not drawable, one malformed and one empty. The test still expects an
  // outline for them, so bad path data must not be reported as missing props.
  const char* const paths[] = {"M0 0L10 0L10 10Z", "M1 2C3 4 5 6 7 8", "not path data", ""};
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // A generator seeded per round lets a failing seed be replayed alone. The draws below depend
    // on their order, so inserting one changes the values of those after it.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> length(0.0f, 300.0f);
    // One entity carries the props of all six types, so every pair can be asked about the same
    // block.
    const Entity block = reg().create();
    reg().emplace<RectShape>(block);
    reg().emplace<EllipseShape>(block);
    reg().emplace<LineShape>(block);
    StarShape star;
    star.innerDiameter = length(random) / 300.0f;
    // The remainder is taken while the number is still unsigned, so the count is 0 to 19. That
    // includes 0, 1 and 2, which are too few for a polygon.
    star.points = static_cast<std::int32_t>(random() % 20);
    reg().emplace<StarShape>(block, star);
    PolygonShape polygon;
    polygon.sides = static_cast<std::int32_t>(random() % 20);
    reg().emplace<PolygonShape>(block, polygon);
    VectorPath vector;
    vector.path = paths[random() % 4];
    // Every third seed multiplies the width by 0, so rounds 3, 6, 9 and so on cover a path box
    // without width.
    vector.width = length(random) * static_cast<float>(seed % 3);
    vector.height = length(random);
    reg().emplace<VectorPath>(block, vector);
    const glm::vec2 size(length(random), length(random));
    for (const auto& [shape, legacy] : twins) {
      const std::optional<gfx::Path> outline = shape->cutoutOutline(services, block, size);
      ASSERT_TRUE(outline.has_value()) << shape->typeName;
      // This compares the two optionals by content, not by address; the line above has already
      // ruled out that both are empty.
      EXPECT_EQ(outline, legacy->cutoutOutline(services, block, size)) << shape->typeName << ", seed " << seed;
    }
  }
  // Without the props component the answer is nullopt, not an empty path, so a caller can tell "no
  // shape here" from "a shape without area".
  const Entity bare = reg().create();
  for (const auto& [shape, legacy] : twins) {
    EXPECT_EQ(shape->cutoutOutline(services, bare, {10.0f, 10.0f}), std::nullopt) << shape->typeName;
    EXPECT_EQ(legacy->cutoutOutline(services, bare, {10.0f, 10.0f}), std::nullopt) << legacy->typeName;
  }
  EXPECT_EQ(GraphicDesignBlock().cutoutOutline(services, bare, {10.0f, 10.0f}), std::nullopt);
}

// What the engine asks of a shape type instead of naming it: the props its
// outline comes from, and the radius of its corners.
TEST_F(Shapes, ShapeTypesTellTheirOutlinePropsAndCornerRadius) {
  EllipseShapeBlock ellipse;
  LineShapeBlock line;
  StarShapeBlock star;
  PolygonShapeBlock polygon;
  VectorPathBlock vector;
  RectShapeBlock rect;
  GraphicDesignBlock graphic;
  // The expected storages are compared by address: outlineProps must return the registry's own
  // storage for that props type. The graphic block has no outline props and answers null.
  const std::vector<std::pair<const IDesignBlock*, ecs::StorageBase*>> outlines = {
      {&ellipse, &reg().storage<EllipseShape>()}, {&line, &reg().storage<LineShape>()},
      {&star, &reg().storage<StarShape>()},       {&polygon, &reg().storage<PolygonShape>()},
      {&vector, &reg().storage<VectorPath>()},    {&rect, &reg().storage<RectShape>()},
      {&graphic, nullptr}};
  for (const auto& [type, props] : outlines) {
    EXPECT_EQ(type->outlineProps(reg()), props) << type->typeName;
    // Only the vector path block takes its outline from path text.
    EXPECT_EQ(type->outlineFromPathData(), type == &vector) << type->typeName;
  }

  const Entity s = make(star, StarShapeBlock::kTypeKey);
  const Entity p = make(polygon, PolygonShapeBlock::kTypeKey);
  const Entity r = reg().create();
  reg().emplace<RectShape>(r, RectShape{});
  // One corner of 3 among three of 0 is enough to leave the rectangle without a uniform radius.
  reg().patch<RectShape>(r, [](RectShape& shape) { shape.cornerRadiusTL = 3.0f; });
  const Entity e = make(ellipse, EllipseShapeBlock::kTypeKey);
  EXPECT_EQ(rect.uniformCornerRadius(reg(), r), std::nullopt) << "corners that differ";
  rect.setUniformCornerRadius(reg(), r, 4.0f, false);
  EXPECT_EQ(rect.uniformCornerRadius(reg(), r), 4.0f);
  // The uniform setter must reach all the corners; the bottom right one was still 0 before the
  // call.
  EXPECT_EQ(reg().get<RectShape>(r).cornerRadiusBR, 4.0f);
  star.setUniformCornerRadius(reg(), s, 2.0f, true);
  EXPECT_EQ(star.uniformCornerRadius(reg(), s), 2.0f);
  polygon.setUniformCornerRadius(reg(), p, 5.0f, true);
  EXPECT_EQ(reg().get<PolygonShape>(p).cornerRadius, 5.0f);
  // Setting a radius on a shape without corners must be harmless, so callers need not check the
  // type first; reading it back still gives nullopt.
  ellipse.setUniformCornerRadius(reg(), e, 5.0f, true);
  EXPECT_EQ(ellipse.uniformCornerRadius(reg(), e), std::nullopt);
}

TEST_F(Shapes, UnchangedInputsReuseTheCachedOutline) {
  EllipseShapeBlock ellipse;
  const Entity e = make(ellipse, EllipseShapeBlock::kTypeKey);
  CachedShapePath cache;
  ellipse.updateShapePath(services, e, request(cache, 200.0f, 100.0f));
  ASSERT_TRUE(cache.path);
  EXPECT_EQ(cache.key, "ellipse");
  // Keeping a second owner of the outline also keeps its address from being used again, so a
  // different pointer later on really means a new outline.
  const auto first = cache.path;
  ellipse.updateShapePath(services, e, request(cache, 200.0f, 100.0f));
  // The same address shows that nothing was rebuilt. Equal content alone would not show that.
  EXPECT_EQ(cache.path.get(), first.get());
  ellipse.updateShapePath(services, e, request(cache, 201.0f, 100.0f));
  EXPECT_NE(cache.path.get(), first.get());
  // A reader still holding the previous outline keeps it intact.
  EXPECT_NEAR(first->bounds().right, 200.0f, 1e-3f);
}

TEST_F(Shapes, NanSizeNeverMatchesTheCache) {
  LineShapeBlock line;
  const Entity l = make(line, LineShapeBlock::kTypeKey);
  CachedShapePath cache;
  // NaN does not compare equal even to itself, so a cached size with NaN in it can never count as
  // unchanged and each update builds a new outline.
  line.updateShapePath(services, l, request(cache, NAN, 10.0f));
  const auto first = cache.path;
  line.updateShapePath(services, l, request(cache, NAN, 10.0f));
  EXPECT_NE(cache.path.get(), first.get());
}

TEST_F(Shapes, PolygonLeavesLegacyRoundingOnlyWhenItsRadiusChanges) {
  PolygonShapeBlock polygon;
  const Entity p = make(polygon, PolygonShapeBlock::kTypeKey);
  // Version 2 of the polygon has no field for the rounding, and loading it turns legacy rounding
  // on. This is how older documents keep their looks until the radius is edited.
  ASSERT_TRUE(load(polygon, p, R"({"version": 2, "sides": 6, "cornerRadius": 5})").hasValue());
  ASSERT_TRUE(reg().get<PolygonShape>(p).useLegacyRounding);

  CachedShapePath cache;
  polygon.updateShapePath(services, p, request(cache, 100.0f, 100.0f));
  // For the polygon, parameters[0] holds the corner radius, parameters[1] the legacy flag as 0 or
  // 1, and count the number of sides.
  EXPECT_EQ(cache.parameters[1], 1.0f);
  EXPECT_EQ(cache.count, 6);
  // Resizing from 100 to 300 rebuilds the outline but is not an edit of the radius, so the flag
  // has to survive it.
  polygon.updateShapePath(services, p, request(cache, 300.0f, 100.0f));
  EXPECT_TRUE(reg().get<PolygonShape>(p).useLegacyRounding);
  EXPECT_EQ(cache.parameters[1], 1.0f);

  reg().patch<PolygonShape>(p, [](PolygonShape& props) { props.cornerRadius = 8.0f; });
  // The flag is still set after the patch from 5 to 8. It is this update that notices the new
  // radius and clears it, so updateShapePath can write to the component and is not purely a
  // reader.
  polygon.updateShapePath(services, p, request(cache, 300.0f, 100.0f));
  EXPECT_FALSE(reg().get<PolygonShape>(p).useLegacyRounding);
  EXPECT_EQ(cache.parameters[0], 8.0f);
  EXPECT_EQ(cache.parameters[1], 0.0f);
}

TEST_F(Shapes, ScalingMultipliesTheCornerRadius) {
  DesignBlocksRegistry types;
  StarShapeBlock star;
  VectorPathBlock vector;
  const Entity s = make(star, StarShapeBlock::kTypeKey);
  const Entity v = make(vector, VectorPathBlock::kTypeKey);
  reg().get<StarShape>(s).cornerRadius = 3.0f;
  reg().get<VectorPath>(v).cornerRadius = 3.0f;
  star.applyScale(types, *scene, s, 2.0f);
  vector.applyUniformScale(types, *scene, v, 0.5f);
  // The radius is multiplied, not replaced: 3 times 2 gives 6 for the star, and 3 times 0.5 gives
  // 1.5 for the path below.
  EXPECT_EQ(reg().get<StarShape>(s).cornerRadius, 6.0f);
  EXPECT_EQ(reg().get<VectorPath>(v).cornerRadius, 1.5f);
  // The path's own width keeps its default. It describes the box of the path data and is not part
  // of what this scaling changes.
  EXPECT_EQ(reg().get<VectorPath>(v).width, 100.0f);
}

TEST_F(Shapes, VectorPathCacheKeysOnTextAndFillRule) {
  VectorPathBlock vector;
  const Entity v = make(vector, VectorPathBlock::kTypeKey);
  reg().get<VectorPath>(v).path = "M0 0 L100 0 L100 100 Z";
  CachedShapePath cache;
  vector.updateShapePath(services, v, request(cache, 200.0f, 50.0f));
  // The key is the path text itself, so two blocks with different text cannot share a cached
  // outline.
  EXPECT_EQ(cache.key, "M0 0 L100 0 L100 100 Z");
  EXPECT_EQ(cache.parameters[2], 0.0f);
  const auto first = cache.path;
  // Text and size stay the same here, so only the fill rule in parameters[2], 0 for EvenOdd and 1
  // for NonZero, can cause the rebuild.
  reg().get<VectorPath>(v).fillRule = FillRule::NonZero;
  vector.updateShapePath(services, v, request(cache, 200.0f, 50.0f));
  EXPECT_NE(cache.path.get(), first.get());
  EXPECT_EQ(cache.parameters[2], 1.0f);

  // Clearing the path clears the cache.
  reg().get<VectorPath>(v).path.clear();
  vector.updateShapePath(services, v, request(cache, 200.0f, 50.0f));
  EXPECT_EQ(cache.key, "");
  // The size is reset to a negative value as well, so no earlier frame size is left behind for a
  // later update to match.
  EXPECT_EQ(cache.size, glm::vec2(-1.0f, -1.0f));
  EXPECT_FALSE(cache.path);
}

TEST_F(Shapes, DocumentFormsRoundTrip) {
  PolygonShapeBlock polygon;
  StarShapeBlock star;
  VectorPathBlock vector;
  const Entity p = make(polygon, PolygonShapeBlock::kTypeKey);
  const Entity s = make(star, StarShapeBlock::kTypeKey);
  const Entity v = make(vector, VectorPathBlock::kTypeKey);
  // The leading empty braces stand for the base; the rest is sides, radius and the legacy flag.
  // Each value differs from the default, so a field lost on the way would show.
  reg().get<PolygonShape>(p) = PolygonShape{{}, 7, 2.5f, true};
  reg().get<StarShape>(s) = StarShape{{}, 0.25f, 9, 1.0f};
  reg().get<VectorPath>(v) = VectorPath{{}, "M0 0 L1 1", 20.0f, 30.0f, 4.0f, true, FillRule::NonZero};
  // Version number, key names and key order are all part of this comparison. Changing the written
  // form means changing the text here and keeping a reader for the old version.
  EXPECT_EQ(compact(save(polygon, p)), R"({"version":3,"sides":7,"cornerRadius":2.5,"useLegacyRounding":true})");
  EXPECT_EQ(compact(save(star, s)), R"({"version":2,"innerDiameter":0.25,"points":9,"cornerRadius":1.0})");

  const Entity p2 = make(polygon, PolygonShapeBlock::kTypeKey);
  const Entity s2 = make(star, StarShapeBlock::kTypeKey);
  const Entity v2 = make(vector, VectorPathBlock::kTypeKey);
  // The targets are new entities with default props, so equality can only come from what the
  // document carried.
  ASSERT_TRUE(load(polygon, p2, save(polygon, p)).hasValue());
  ASSERT_TRUE(load(star, s2, save(star, s)).hasValue());
  ASSERT_TRUE(load(vector, v2, save(vector, v)).hasValue());
  EXPECT_EQ(reg().get<PolygonShape>(p2), reg().get<PolygonShape>(p));
  EXPECT_EQ(reg().get<StarShape>(s2), reg().get<StarShape>(s));
  EXPECT_EQ(reg().get<VectorPath>(v2), reg().get<VectorPath>(v));

  EllipseShapeBlock ellipse;
  LineShapeBlock line;
  // Ellipse and line have no props to save, so the version is the whole document.
  EXPECT_EQ(compact(save(ellipse, make(ellipse, EllipseShapeBlock::kTypeKey))), R"({"version":1})");
  EXPECT_EQ(compact(save(line, make(line, LineShapeBlock::kTypeKey))), R"({"version":2})");
}

TEST_F(Shapes, OlderDocumentVersionsGetTheirFixedValues) {
  PolygonShapeBlock polygon;
  StarShapeBlock star;
  VectorPathBlock vector;
  {
    const Entity p = make(polygon, PolygonShapeBlock::kTypeKey);
    // The radius is set to 9 beforehand to show that loading version 1 writes 0 over it and does
    // not keep what the entity had.
    reg().get<PolygonShape>(p).cornerRadius = 9.0f;
    ASSERT_TRUE(load(polygon, p, R"({"version": 1, "sides": 4})").hasValue());
    EXPECT_EQ(reg().get<PolygonShape>(p), (PolygonShape{{}, 4, 0.0f, false}));
  }
  {
    const Entity s = make(star, StarShapeBlock::kTypeKey);
    ASSERT_TRUE(load(star, s, R"({"version": 1, "innerDiameter": 0.3, "points": 6})").hasValue());
    EXPECT_EQ(reg().get<StarShape>(s), (StarShape{{}, 0.3f, 6, 0.0f}));
  }
  struct VectorCase {
    const char* json;
    VectorPath expected;
  };
  // The legacy flag takes a different route in each version: off for version 1, which has no
  // radius; on for version 2, which has a radius but no flag; and read from the document in
  // version 3. None of them names a fill rule, so all get EvenOdd.
  const VectorCase cases[] = {
      {R"({"version": 1, "path": "M0 0", "width": 5, "height": 6})", {{}, "M0 0", 5.0f, 6.0f, 0.0f, false, FillRule::EvenOdd}},
      {R"({"version": 2, "path": "M0 0", "width": 5, "height": 6, "cornerRadius": 2})",
       {{}, "M0 0", 5.0f, 6.0f, 2.0f, true, FillRule::EvenOdd}},
      {R"({"version": 3, "path": "M0 0", "width": 5, "height": 6, "cornerRadius": 2, "useLegacyRounding": false})",
       {{}, "M0 0", 5.0f, 6.0f, 2.0f, false, FillRule::EvenOdd}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Entity v = make(vector, VectorPathBlock::kTypeKey);
    // The text after the assertion is evaluated only when it fails, so the second load merely
    // fetches the message.
    ASSERT_TRUE(load(vector, v, c.json).hasValue()) << failure(load(vector, v, c.json));
    EXPECT_EQ(reg().get<VectorPath>(v), c.expected);
  }
}

TEST_F(Shapes, UntrustedDocumentsFailOrAreClamped) {
  PolygonShapeBlock polygon;
  StarShapeBlock star;
  VectorPathBlock vector;
  const Entity p = make(polygon, PolygonShapeBlock::kTypeKey);
  const Entity s = make(star, StarShapeBlock::kTypeKey);
  const Entity v = make(vector, VectorPathBlock::kTypeKey);

  struct Failing {
    const IDesignBlock* type;
    Entity entity;
    const char* json;
    const char* message;
  };
  // Each message is a fragment the error must contain, usually the field at fault. 1e300 is a
  // valid JSON number but too large for a float, hence "finite", and 7 names no fill rule, as only
  // 0 and 1 exist.
  const Failing failing[] = {
      {&polygon, p, R"({"version": 3, "sides": 5, "cornerRadius": 1})", "useLegacyRounding"},
      {&polygon, p, R"({"version": 3, "sides": 5, "cornerRadius": 1e300, "useLegacyRounding": false})", "finite"},
      {&polygon, p, R"({"version": 3, "sides": "five", "cornerRadius": 1, "useLegacyRounding": false})", "JSON"},
      {&polygon, p, R"({"version": 70000, "sides": 5})", "version"},
      {&star, s, R"({"version": 2, "innerDiameter": 0.5, "points": 5})", "cornerRadius"},
      {&vector, v, R"({"version": 4, "path": "", "width": 1, "height": 1, "cornerRadius": 0,
                      "useLegacyRounding": false, "fillRule": 7})", "enum"},
      {&vector, v, R"({"version": 4, "path": "", "width": 1, "height": 1, "cornerRadius": 0,
                      "useLegacyRounding": false})", "fillRule"},
  };
  for (const auto& f : failing) {
    SCOPED_TRACE(f.json);
    const auto result = load(*f.type, f.entity, f.json);
    // This has to stop the test, since the error may be read only from a result that has no value.
    ASSERT_FALSE(result.hasValue());
    EXPECT_NE(failure(result).find(f.message), std::string::npos) << failure(result);
  }
  // Nothing was stored by the failed reads.
  EXPECT_EQ(reg().get<PolygonShape>(p), PolygonShape{});
  // The failing texts set width and height to 1 where the default is 100, so a read that stored
  // fields before it failed would be seen here.
  EXPECT_EQ(reg().get<VectorPath>(v), VectorPath{});

  // A count that can be read but is out of range is corrected, not refused: 0 sides become the
  // minimum.
  ASSERT_TRUE(load(polygon, p, R"({"version": 1, "sides": 0})").hasValue());
  EXPECT_EQ(reg().get<PolygonShape>(p).sides, kMinShapeVertexCount);
  // This number does not fit into 32 bits. It has to end at the maximum and must not wrap around
  // to some other count on the way to the field.
  ASSERT_TRUE(load(star, s, R"({"version": 1, "innerDiameter": 0.5, "points": 99999999999})").hasValue());
  EXPECT_EQ(reg().get<StarShape>(s).points, kMaxShapeVertexCount);
}

TEST_F(Shapes, LineOwnerIsFoundThroughConnectionsOrShapes) {
  LineShapeBlock line;
  const Entity l = make(line, LineShapeBlock::kTypeKey);
  // A line that no block uses has no owner, and the answer is the null entity.
  EXPECT_EQ(LineShapeBlock::findOwner(*scene, l), ecs::nullEntity);
  const Entity a = reg().create();
  const Entity b = reg().create();
  // Both blocks name the same line, which makes the owner ambiguous and lets the order of the two
  // decide.
  reg().emplace<DesignBlockShape>(a, DesignBlockShape{l});
  reg().emplace<DesignBlockShape>(b, DesignBlockShape{l});
  // Without connections the last block naming the line wins.
  EXPECT_EQ(LineShapeBlock::findOwner(*scene, l), b);
  // A connection outranks the shape components: both blocks still name the line, yet the connected
  // one is now found instead of the last one.
  reg().get<RenderBlockConnections>(l).connections.insert(a);
  EXPECT_EQ(LineShapeBlock::findOwner(*scene, l), a);
}

}  // namespace
}  // namespace qor::designblocks
