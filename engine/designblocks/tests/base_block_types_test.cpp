// The scene, page, graphic, group and frame block types, the rectangle shape
// and the colour fill, on a scene registry with the real block types.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/design/frame_block.h"
#include "engine/designblocks/blocks/design/graphic_design_block.h"
#include "engine/designblocks/blocks/design/group_block.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/blocks/design/page_duration_tracker.h"
#include "engine/designblocks/blocks/design/scene_block.h"
#include "engine/designblocks/blocks/decorations/solid_border.h"
#include "engine/designblocks/blocks/decorations/solid_color_fill.h"
#include "engine/designblocks/blocks/fills/solid_color_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_change_tracker.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/ecs/signal.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_service.h"
#include "engine/gfx/core/path.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/solid_border_props.h"
#include "engine/model/designblocks/solid_color_fill_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {
namespace {

using Json = nlohmann::json;

// Camera blocks only need their props here.
class CameraType final : public DesignBlock<CameraType, Camera> {};

// GoogleTest builds a new fixture for each test, so blocks, settings and the extra services some
// tests add never carry over to the next. Tests either call a block type's own methods through
// typeOf or run a whole system over the services. No layout runs here: tests set frames and
// positions by hand.
class BaseBlocksTest : public ::testing::Test {
 protected:
  // The raw pointers come from the references that add returns, while the objects belong to
  // services. Every key a block uses for blocks of its own must be registered as well: a page
  // makes a colour fill and a rectangle shape when it is created, and borders and margin fills
  // when it updates.
  BaseBlocksTest() {
    scene_ = &services.add(std::make_unique<SceneEntitiesService>());
    main_ = &services.add(std::make_unique<entities::MainEntitiesService>());
    types_ = &services.add(std::make_unique<DesignBlocksRegistry>());
    services.add(std::make_unique<entities::SystemService>());
    types_->add(kSceneTypeKey, std::make_unique<Scene>());
    types_->add(kPageTypeKey, std::make_unique<PageBlock>());
    types_->add(kGraphicTypeKey, std::make_unique<GraphicDesignBlock>());
    types_->add(kGroupTypeKey, std::make_unique<GroupBlock>());
    types_->add(kFrameTypeKey, std::make_unique<FrameBlock>());
    types_->add(kRectShapeTypeKey, std::make_unique<RectShapeBlock>());
    types_->add(kColorFillTypeKey, std::make_unique<SolidColorBlock>());
    types_->add(kSolidBorderTypeKey, std::make_unique<SolidBorder>());
    types_->add(kSolidColorFillTypeKey, std::make_unique<SolidColorFill>());
    types_->add("//velmar.qor/camera", std::make_unique<CameraType>());
  }

  ecs::Registry& reg() { return scene_->registry; }
  Entity create(const std::string& key) { return DesignBlockActions::createBlock(services, key); }
  // ASSERT_TRUE in a void helper returns from the helper alone. After a failed attach the test
  // body goes on, with the failure already recorded.
  void attach(Entity child, Entity parent) {
    ASSERT_TRUE(DesignBlockActions::addToParent(*scene_, child, parent).hasValue());
  }
  IDesignBlock& typeOf(Entity block) { return types_->getOf(*scene_, block); }

  // Set the unit before creating blocks that are to use it: the default stroke width is worked out
  // when the block is created. The props are patched rather than written in place, so listeners
  // hear of the change.
  Entity makeScene(types::DesignUnit unit = types::DesignUnit::Pixel, types::SceneLayout layout = types::SceneLayout::Free) {
    const Entity scene = create(kSceneTypeKey);
    reg().patch<SceneProps>(scene, [&](SceneProps& props) {
      props.designUnit = unit;
      props.layout = layout;
    });
    return scene;
  }

  // Plays the part of the layout by writing its result. The first triple is the position and the
  // second the size, so a block ends up at the origin with size w by h whether or not it had a
  // frame before.
  void setFrame(Entity block, float w, float h) {
    reg().emplaceOrReplace<DesignBlockFrame>(block, DesignBlockFrame{{0, 0, 0}, {w, h, 0}});
  }

  // Writes through the block's own type, then parses the text so tests can look at single keys. A
  // value the writer refuses comes back as the error and nothing is parsed.
  Result<Json> save(Entity block) {
    auto text = types::writeJsonObject(
        [&](cereal::JSONOutputArchive& archive) { typeOf(block).serialize(services, archive, block); });
    if (!text) return text.error();
    return qor::types::parseJson(*text);
  }
  // Runs deserialize alone. The later step postDeserialize, which gives a loaded page its shape,
  // has to be called by the test that wants it.
  Result<void> load(Entity block, const Json& entry) {
    return types::readJsonObject(entry.dump(), [&](cereal::JSONInputArchive& archive) {
      typeOf(block).deserialize(services, archive, block);
    });
  }

  // Runs a page's update with a context that makes generated blocks through
  // their types and records them.
  std::vector<Entity> updatePage(Entity page) {
    // Kept in the order of the calls, which tests rely on when they index the result: for a page
    // with a margin, index 2 is the margin fill and 3 the outer frame.
    std::vector<Entity> generated;
    DesignBlockContext context;
    // This context sets no keepGeneratedBlocks callback. The test about kept decorations builds a
    // context of its own to supply one.
    context.generateDesignBlock = [&](const std::string& key) {
      const Entity made = types_->get(key).createEntity(key, services, core::EditorRole::Creator);
      generated.push_back(made);
      return made;
    };
    typeOf(page).update(services, page, context);
    return generated;
  }

  // Owner of the services that the three pointers below borrow, so those pointers are good only as
  // long as this member lives.
  core::ServiceRegistry services;
  SceneEntitiesService* scene_ = nullptr;
  entities::MainEntitiesService* main_ = nullptr;
  DesignBlocksRegistry* types_ = nullptr;
};

// --- graphic -----------------------------------------------------------------

TEST_F(BaseBlocksTest, NewGraphicHasItsDefaultsAndAStrokeInTheSceneUnit) {
  // Created before any scene exists, so there is no unit to convert the width to and the plain 4
  // stays.
  const Entity orphan = create(kGraphicTypeKey);
  EXPECT_EQ(reg().get<types::Stroke>(orphan).width, 4.0f);  // no scene yet

  struct Case {
    types::DesignUnit unit;
    float width;
  };
  // The three widths are one physical width: 0.8 mm / 25.4 = 0.031496 inch, and 0.031496 inch at
  // 300 pixels per inch is 9.4488 pixels.
  for (const Case c : {Case{types::DesignUnit::Pixel, 9.448819f}, Case{types::DesignUnit::Millimeter, 0.8f},
                       Case{types::DesignUnit::Inch, 0.031496f}}) {
    const Entity scene = makeScene(c.unit);
    const Entity graphic = create(kGraphicTypeKey);
    const auto& stroke = reg().get<types::Stroke>(graphic);
    EXPECT_FALSE(stroke.enabled);
    EXPECT_NEAR(stroke.width, c.width, 1e-5f);
    EXPECT_EQ(stroke.color, types::makeSRGBColor(0.67f, 0.67f, 0.67f, 1.0f));
    // Removed so that the next round has just one scene, and its unit is the one a new graphic
    // finds.
    scene_->destroyEntity(scene);
  }

  const Entity graphic = create(kGraphicTypeKey);
  EXPECT_EQ(reg().get<Duration>(graphic).value, 5.0);
  EXPECT_EQ(reg().get<TimeOffset>(graphic).value, 0.0);
  // Fill and blur start switched on but refer to no block. Unlike a page, a new graphic does not
  // get a fill block made for it here.
  EXPECT_EQ(reg().get<Fill>(graphic), (Fill{true, ecs::nullEntity}));
  EXPECT_EQ(reg().get<Blur>(graphic), (Blur{true, ecs::nullEntity}));
  EXPECT_EQ(reg().get<editor::CornerHandleBehavior>(graphic).mode, 2u);
  EXPECT_EQ(reg().get<types::Opacity>(graphic).value, 1.0f);
  EXPECT_FALSE(reg().get<types::DropShadow>(graphic).enabled);
  EXPECT_TRUE(reg().allOf<GraphicProps>(graphic));
}

TEST_F(BaseBlocksTest, GraphicOutlineFollowsItsRectangleShape) {
  const Entity graphic = create(kGraphicTypeKey);
  const Entity shape = create(kRectShapeTypeKey);
  reg().replace<DesignBlockShape>(graphic, DesignBlockShape{shape});
  setFrame(graphic, 100, 50);
  int updates = 0;
  // The lambda refers to the local counter, so the connection is declared after it and is cut
  // first when the test ends.
  ecs::ScopedConnection connection = ecs::Sink(scene_->getComponentUpdatedSignal<CachedShapePath>())
                                         .connectCallable([&](const entities::ComponentUpdatedEvent<CachedShapePath>&) { ++updates; });

  // Called directly, without the post-layout system, so each call below is exactly one pass over
  // this graphic.
  typeOf(graphic).postLayout(services, graphic);
  const auto first = reg().get<CachedShapePath>(graphic).path;
  ASSERT_TRUE(first);
  gfx::Rect rect;
  // isRect gives back the rectangle it found, so the next check covers the size as well as the
  // form.
  EXPECT_TRUE(first->isRect(&rect));
  EXPECT_EQ(rect, (gfx::Rect{0, 0, 100, 50}));
  // The tag is put on the shape block, not on the graphic. It is there while the outline is a
  // plain rectangle and goes away once a corner is rounded, as the steps below show.
  EXPECT_TRUE(reg().allOf<DontShowShapeOutlineHighlight>(shape));

  // Same size and radii: the very same path, and still an update signal.
  typeOf(graphic).postLayout(services, graphic);
  // Pointers are compared, not path contents: the cache has to hand out the same object. The count
  // is 2 because the first build and the reuse each send one update signal.
  EXPECT_EQ(reg().get<CachedShapePath>(graphic).path, first);
  EXPECT_EQ(updates, 2);

  // One rounded corner is enough to stop the outline from being a rectangle.
  reg().patch<RectShape>(shape, [](RectShape& r) { r.cornerRadiusTL = 5.0f; });
  typeOf(graphic).postLayout(services, graphic);
  EXPECT_FALSE(reg().get<CachedShapePath>(graphic).path->isRect());
  EXPECT_FALSE(reg().allOf<DontShowShapeOutlineHighlight>(shape));

  // A negative radius counts as no radius: with -3 the outline is a rectangle again and the tag
  // returns to the shape.
  reg().patch<RectShape>(shape, [](RectShape& r) { r.cornerRadiusTL = -3.0f; });
  typeOf(graphic).postLayout(services, graphic);
  EXPECT_TRUE(reg().get<CachedShapePath>(graphic).path->isRect());
  EXPECT_TRUE(reg().allOf<DontShowShapeOutlineHighlight>(shape));

  // A changed height rebuilds.
  const auto beforeResize = reg().get<CachedShapePath>(graphic).path;
  setFrame(graphic, 100, 60);
  typeOf(graphic).postLayout(services, graphic);
  // The width is still 100 and only the height went from 50 to 60, so a cache that compared the
  // width alone would fail here.
  EXPECT_NE(reg().get<CachedShapePath>(graphic).path, beforeResize);

  // Once the shape is gone, so is the cache.
  scene_->destroyEntity(shape);
  typeOf(graphic).postLayout(services, graphic);
  EXPECT_FALSE(reg().allOf<CachedShapePath>(graphic));
}

TEST_F(BaseBlocksTest, PostLayoutRebuildsOnlyTheOutlinesWhoseInputsChanged) {
  // The fixture leaves this service out. It is added before any block exists, so the tracker is
  // there for all the changes that follow.
  services.add(std::make_unique<PostLayoutChangeTracker>());
  const Entity scene = makeScene();
  const Entity camera = create("//velmar.qor/camera");
  attach(camera, scene);
  const Entity page = create(kPageTypeKey);
  attach(page, scene);
  std::vector<Entity> graphics;
  std::vector<Entity> shapes;
  for (int i = 0; i < 4; ++i) {
    graphics.push_back(create(kGraphicTypeKey));
    shapes.push_back(create(kRectShapeTypeKey));
    DesignBlockActions::setShape(*scene_, graphics.back(), shapes.back(), false);
    attach(graphics.back(), page);
    setFrame(graphics.back(), 10, 10);
  }
  setFrame(scene, 100, 100);
  setFrame(page, 100, 100);
  int updates = 0;
  // Records update signals, not new paths. A signal is sent even when the cached path is reused,
  // so an entry here means that the block was post-laid out.
  std::vector<Entity> rebuilt;
  ecs::ScopedConnection connection =
      ecs::Sink(scene_->getComponentUpdatedSignal<CachedShapePath>())
          .connectCallable([&](const entities::ComponentUpdatedEvent<CachedShapePath>& event) {
            ++updates;
            rebuilt.push_back(event.entity);
          });
  // Gives the cached rectangle, or one with all values at -1 when there is no path or it is not a
  // rectangle. No outline of these graphics has that value, so a comparison with it cannot pass by
  // accident.
  const auto outline = [&](Entity graphic) {
    gfx::Rect rect;
    const auto& path = reg().get<CachedShapePath>(graphic).path;
    return path != nullptr && path->isRect(&rect) ? rect : gfx::Rect{-1, -1, -1, -1};
  };

  // The first pass knows nothing and does every block.
  DesignBlocksPostLayoutSystem{}.update(services);
  for (const Entity graphic : graphics) EXPECT_EQ(outline(graphic), (gfx::Rect{0, 0, 10, 10}));
  rebuilt.clear();

  // Nothing changed: no graphic is post-laid out.
  DesignBlocksPostLayoutSystem{}.update(services);
  for (const Entity graphic : graphics) EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), graphic), 0);

  // Moved, resized, a changed shape and an untouched block.
  reg().replace<DesignBlockFrame>(graphics[0], DesignBlockFrame{{5, 0, 0}, {10, 10, 0}});
  // Both sides change, from 10 by 10 to 30 by 20, and the outline checked below has to take over
  // the new size.
  setFrame(graphics[1], 30, 20);
  // The change is made on the shape entity, but the block that has to be post-laid out is the
  // graphic that uses it. This step shows that the change finds its way from one to the other.
  reg().patch<RectShape>(shapes[2], [](RectShape& r) { r.cornerRadiusTL = 4.0f; });
  rebuilt.clear();
  DesignBlocksPostLayoutSystem{}.update(services);
  // This graphic only moved: its size is still 10 by 10. Writing the frame is enough to have it
  // visited again.
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), graphics[0]), 1);
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), graphics[1]), 1);
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), graphics[2]), 1);
  // The untouched neighbour shows that a change on one child of the page does not bring in its
  // siblings.
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), graphics[3]), 0);
  EXPECT_EQ(outline(graphics[1]), (gfx::Rect{0, 0, 30, 20}));
  EXPECT_FALSE(reg().get<CachedShapePath>(graphics[2]).path->isRect());
  EXPECT_EQ(outline(graphics[3]), (gfx::Rect{0, 0, 10, 10}));

  // Its work done, the next pass is quiet again.
  rebuilt.clear();
  DesignBlocksPostLayoutSystem{}.update(services);
  // Counted for each graphic rather than asking for an empty list, so a signal from another block,
  // such as the page, does not matter.
  for (const Entity graphic : graphics) EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), graphic), 0);
  // Guards the zero counts above: had the listener never been called, they would hold for the
  // wrong reason.
  EXPECT_GT(updates, 0);
}

TEST_F(BaseBlocksTest, OversizedRadiiShrinkToFitTheBox) {
  RectShape props;
  // Two corners share each side, so every side is asked for 100 + 100 = 200 but has 50. All radii
  // shrink by 50 / 200 = 0.25, from 100 to 25, which turns the square into a circle.
  props.cornerRadiusTL = props.cornerRadiusTR = props.cornerRadiusBR = props.cornerRadiusBL = 100.0f;
  CachedShapePath cache;
  EXPECT_TRUE(updateRectOutline(props, {50, 50}, cache));
  EXPECT_EQ(cache.key, "rect");
  // The cache keeps the radii as they were asked for, not the shrunk 25, so the next call can
  // compare them directly with the props.
  EXPECT_EQ(cache.parameters, (std::array<float, 4>{100, 100, 100, 100}));
  EXPECT_EQ(cache.path->bounds(), (gfx::Rect{0, 0, 50, 50}));
  gfx::Path circle;
  circle.addRoundRect({0, 0, 50, 50}, 25.0f, 25.0f);
  // Here the path contents are compared, since the expected circle is a separate object.
  EXPECT_EQ(*cache.path, circle);
}

TEST_F(BaseBlocksTest, UnusableFrameSizesGiveAnEmptyOutline) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Only the width is unusable in each case. It becomes 0 while the good height of 10 is kept, so
  // each side is cleaned on its own.
  for (const glm::vec2 size : {glm::vec2(nan, 10), glm::vec2(-5, 10), glm::vec2(std::numeric_limits<float>::infinity(), 10)}) {
    CachedShapePath cache;
    updateRectOutline(RectShape{}, size, cache);
    // Storing the raw size would defeat the cache for NaN, which is not equal to itself: every
    // call would look like a new size and build the path again.
    EXPECT_EQ(cache.size, glm::vec2(0, 10));
    EXPECT_EQ(cache.path->bounds(), (gfx::Rect{0, 0, 0, 10}));
    // The cleaned size is what the cache compares, so the outline is reused.
    const auto path = cache.path;
    updateRectOutline(RectShape{}, size, cache);
    // Pointer comparison again: the second call with the same unusable size must not build a new
    // path.
    EXPECT_EQ(cache.path, path);
  }
}

TEST_F(BaseBlocksTest, GraphicEntryRoundTripsAndRejectsBadValues) {
  const Entity graphic = create(kGraphicTypeKey);
  reg().replace<types::Opacity>(graphic, types::Opacity{0.5f});
  reg().patch<types::Stroke>(graphic, [](types::Stroke& s) {
    s.style = types::StrokeStyle::Dashed;
    s.dashArray = {4.0f, 2.0f};
  });
  auto written = save(graphic);
  ASSERT_TRUE(written.hasValue());
  EXPECT_EQ((*written)["version"], 1);
  // 0.5 is exact both as a float and as a double, so it can be compared with the parsed number
  // directly. The group test below needs a cast for 0.3.
  EXPECT_EQ((*written)["opacity"], 0.5);

  const Entity copy = create(kGraphicTypeKey);
  ASSERT_TRUE(load(copy, *written).hasValue());
  EXPECT_EQ(reg().get<types::Opacity>(copy).value, 0.5f);
  EXPECT_EQ(reg().get<types::Stroke>(copy), reg().get<types::Stroke>(graphic));

  Json missing = *written;
  // The stroke is a required part of the entry. Without it the load fails as a whole instead of
  // falling back to a default stroke.
  missing.erase("stroke");
  auto failed = load(copy, missing);
  ASSERT_FALSE(failed.hasValue());
  // The wording is cereal's message for a name it cannot find. It reaches the caller inside the
  // Result, not as an exception.
  EXPECT_NE(failed.error().getMessage().find("provided NVP (stroke) not found"), std::string::npos);
  EXPECT_EQ(reg().get<types::Opacity>(copy).value, 0.5f);

  // JSON has no number for infinity, so the writer reports an error rather than producing text
  // that could not be read back.
  reg().replace<types::Opacity>(graphic, types::Opacity{std::numeric_limits<float>::infinity()});
  EXPECT_FALSE(save(graphic).hasValue());
}

// --- rectangle shape and colour fill ------------------------------------------

TEST_F(BaseBlocksTest, RectangleEntryVersionsAndScaling) {
  const Entity shape = create(kRectShapeTypeKey);
  EXPECT_TRUE((reg().allOf<RenderBlockTag, ShapeBlockTag, RenderBlockConnections>(shape)));

  // A version 1 entry has its radius ignored: the 9 is not taken over and the shape ends with its
  // defaults. The radii are set to 1 to 4 first, so the test can tell a reset from a load that did
  // nothing.
  const Json v1{{"version", 1}, {"cornerRadiusTL", 9.0}};
  reg().replace<RectShape>(shape, RectShape{{}, 1, 2, 3, 4});
  ASSERT_TRUE(load(shape, v1).hasValue());
  EXPECT_EQ(reg().get<RectShape>(shape), RectShape{});

  reg().replace<RectShape>(shape, RectShape{{}, 1, 2, 3, 4});
  auto written = save(shape);
  ASSERT_TRUE(written.hasValue());
  EXPECT_EQ((*written)["version"], 2);
  const Entity copy = create(kRectShapeTypeKey);
  ASSERT_TRUE(load(copy, *written).hasValue());
  // Four different radii, so two corners swapped between writing and reading would show.
  EXPECT_EQ(reg().get<RectShape>(copy), (RectShape{{}, 1, 2, 3, 4}));

  Json incomplete = *written;
  // From version 2 on the radii are read, and an entry that lacks this one is refused rather than
  // filled up with 0.
  incomplete.erase("cornerRadiusBL");
  EXPECT_FALSE(load(copy, incomplete).hasValue());

  // The factors build on each other: 4 × 2 = 8, then 8 × 0.25 = 2. Both scale methods change the
  // radii in the same way.
  reg().replace<RectShape>(shape, RectShape{{}, 4, 4, 4, 4});
  typeOf(shape).applyScale(*types_, *scene_, shape, 2.0f);
  EXPECT_EQ(reg().get<RectShape>(shape).cornerRadiusTL, 8.0f);
  typeOf(shape).applyUniformScale(*types_, *scene_, shape, 0.25f);
  EXPECT_EQ(reg().get<RectShape>(shape).cornerRadiusBR, 2.0f);
  // A factor has to be finite and greater than zero. Anything else is ignored by both methods, so
  // the radii are still 2 after all eight calls.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    typeOf(shape).applyUniformScale(*types_, *scene_, shape, bad);
    typeOf(shape).applyScale(*types_, *scene_, shape, bad);
  }
  EXPECT_EQ(reg().get<RectShape>(shape), (RectShape{{}, 2, 2, 2, 2}));
}

TEST_F(BaseBlocksTest, ColourFillDefaultsMaskingAndEntry) {
  const Entity fill = create(kColorFillTypeKey);
  EXPECT_EQ(reg().get<SolidColor>(fill).value, types::makeSRGBColor(0, 0, 0, 1));
  EXPECT_TRUE((reg().allOf<RenderBlockTag, FillBlockTag>(fill)));

  // The colour that marks a masked fill during a masking pass. A fill with exactly this value is
  // painted white instead of its own colour.
  const types::Color maskColor = types::makeSRGBColor(1, 0, 1, 1);
  struct Case {
    types::Color value;
    bool maskingPass;
    bool masked;
    bool transparent;
  };
  // Only the colour space is set. The row that uses it shows that such a colour is not taken for a
  // transparent one.
  types::Color cmyk;
  cmyk.colorSpace = types::ColorSpace::CMYK;
  // The columns are value, masking pass, masked, transparent. The first two rows differ in alpha
  // alone: 0 is transparent and 0.01 is not. The last two have the same colour, and it is masked
  // only while a masking pass runs.
  const Case cases[] = {
      {types::makeSRGBColor(1, 0, 0, 0), false, false, true},
      {types::makeSRGBColor(1, 0, 0, 0.01f), false, false, false},
      {cmyk, false, false, false},
      {types::makeSRGBColor(1, 0, 1, 1), true, true, false},
      {types::makeSRGBColor(1, 0, 1, 1), false, false, false},
  };
  for (const auto& c : cases) {
    // An empty optional means that no masking pass is running. The explicit std::optional gives
    // both branches of the conditional types that can be joined.
    const SolidFillPaint paint =
        resolveSolidFillPaint(c.value, c.maskingPass ? std::optional(maskColor) : std::nullopt);
    EXPECT_EQ(paint.masked, c.masked);
    EXPECT_EQ(paint.transparent, c.transparent);
    EXPECT_EQ(paint.color, c.masked ? types::makeSRGBColor(1, 1, 1, 1) : c.value);
  }

  // A spot colour is more than its components: the name and the tint have to survive the trip too,
  // and they are checked one by one below.
  types::Color spot;
  spot.colorSpace = types::ColorSpace::SpotColor;
  spot.spotColorName = "CutContour";
  spot.tint = 0.4f;
  reg().replace<SolidColor>(fill, SolidColor{{}, spot});
  auto written = save(fill);
  ASSERT_TRUE(written.hasValue());
  const Entity copy = create(kColorFillTypeKey);
  ASSERT_TRUE(load(copy, *written).hasValue());
  const types::Color& read = reg().get<SolidColor>(copy).value;
  EXPECT_EQ(read.colorSpace, types::ColorSpace::SpotColor);
  EXPECT_EQ(read.spotColorName, "CutContour");
  EXPECT_EQ(read.tint, 0.4f);
  // The version alone is not enough: a colour fill entry without a value is refused and does not
  // become the default black.
  Json noValue{{"version", 1}};
  EXPECT_FALSE(load(copy, noValue).hasValue());
}

// --- scene, group, frame ------------------------------------------------------

TEST_F(BaseBlocksTest, SceneBlockComponentsScaleAndRootTag) {
  const Entity scene = create(kSceneTypeKey);
  EXPECT_EQ(reg().get<DesignBlockKind>(scene).value, "scene");
  // A scene carries the root tag from its creation, before any update has run, and it can never be
  // selected.
  EXPECT_TRUE((reg().allOf<scene::SceneTag, scene::RootSceneTag, PermanentlyNonSelectableTag, DisableSelectionTag>(scene)));
  EXPECT_EQ(reg().get<PlaybackTime>(scene).value, 0.0);

  // Scaling a scene changes the page size in its props: 210 × 2 = 420 and 297 × 2 = 594. The NaN
  // call after it must leave both numbers alone.
  reg().patch<SceneProps>(scene, [](SceneProps& p) { p.pageDimensions = {210, 297}; });
  typeOf(scene).applyUniformScale(*types_, *scene_, scene, 2.0f);
  EXPECT_EQ(reg().get<SceneProps>(scene).pageDimensions, (types::Size2{420, 594}));
  typeOf(scene).applyUniformScale(*types_, *scene_, scene, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(reg().get<SceneProps>(scene).pageDimensions, (types::Size2{420, 594}));

  // An update puts the root tag back when it is gone. The tag is taken off by hand to show that
  // the update does this, not just the creation.
  reg().remove<scene::RootSceneTag>(scene);
  DesignBlockContext context;
  typeOf(scene).update(services, scene, context);
  EXPECT_TRUE(reg().allOf<scene::RootSceneTag>(scene));
}

TEST_F(BaseBlocksTest, SceneEntryAppliesMigrationsToTheBlock) {
  const Entity scene = create(kSceneTypeKey);
  // A fixed size is put on first, so the check below proves that loading an old entry replaces it
  // with automatic width and height.
  reg().emplace<layout::Size>(scene, layout::Size(10.0f, 10.0f));
  // At version 1 no other key is required. Loading such an entry also changes other components of
  // the block: it resets the size and adds the tag for the duration migration.
  ASSERT_TRUE(load(scene, Json{{"version", 1}}).hasValue());
  EXPECT_EQ(reg().get<layout::Size>(scene), (layout::Size{layout::LayoutValue::autoValue(), layout::LayoutValue::autoValue()}));
  EXPECT_TRUE(reg().allOf<NeedsBlockDurationMigrationTag>(scene));
  EXPECT_FALSE(reg().allOf<IsLegacyVideoSceneTag>(scene));
  // An entry that names no layout gives a vertical stack.
  EXPECT_EQ(reg().get<SceneProps>(scene).layout, types::SceneLayout::VerticalStack);

  // A failed read leaves the block as it was.
  const SceneProps before = reg().get<SceneProps>(scene);
  auto written = save(scene);
  ASSERT_TRUE(written.hasValue());
  Json bad = *written;
  bad["dpi"] = -1;
  bad["layout"] = 0;
  EXPECT_FALSE(load(scene, bad).hasValue());
  // The props are compared as a whole, so a read that had already written some of the fields
  // before it failed would show here.
  EXPECT_EQ(reg().get<SceneProps>(scene), before);

  const Entity copy = create(kSceneTypeKey);
  ASSERT_TRUE(load(copy, *written).hasValue());
  EXPECT_EQ(reg().get<SceneProps>(copy), before);
  EXPECT_FALSE(reg().allOf<editor::MovementConstraintsByType>(copy));
}

TEST_F(BaseBlocksTest, GroupDefaultsSnapPointsAndEntry) {
  const Entity group = create(kGroupTypeKey);
  EXPECT_EQ(reg().get<types::BlendMode>(group), types::BlendMode::PassThrough);
  EXPECT_EQ(reg().get<types::Opacity>(group).value, 1.0f);
  EXPECT_EQ(reg().get<Duration>(group).value, 5.0);
  EXPECT_EQ(reg().get<TimeOffset>(group).value, 0.0);
  EXPECT_EQ(reg().get<DesignBlockKind>(group).value, "group");
  // The handle mode differs by block type: the tests expect 1 for a page, 2 for a graphic and 3
  // for a group.
  EXPECT_EQ(reg().get<editor::CornerHandleBehavior>(group).mode, 3u);
  EXPECT_EQ(reg().get<editor::EdgeHandleBehavior>(group), (editor::EdgeHandleBehavior{4, 4, false}));
  EXPECT_TRUE(reg().allOf<layout::DoNotLayoutTag>(group));

  // The group gets a real frame, so the empty list below comes from the group type itself and not
  // from the lack of a size.
  setFrame(group, 10, 10);
  std::vector<snapping::SnapPoint> points;
  typeOf(group).collectSnapPoints(*scene_, group, glm::mat4(1.0f), points);
  EXPECT_TRUE(points.empty());

  reg().replace<types::Opacity>(group, types::Opacity{0.3f});
  auto written = save(group);
  ASSERT_TRUE(written.hasValue());
  // The whole entry is compared, so one more key would fail the test. The cast matters: 0.3f
  // widened to double is about 0.30000001, which is not equal to the double 0.3.
  EXPECT_EQ(*written, (Json{{"version", 1}, {"opacity", static_cast<double>(0.3f)}}));
  const Entity copy = create(kGroupTypeKey);
  ASSERT_TRUE(load(copy, *written).hasValue());
  EXPECT_EQ(reg().get<types::Opacity>(copy).value, 0.3f);
  // The opacity is required: a group entry with only a version is refused.
  EXPECT_FALSE(load(copy, Json{{"version", 1}}).hasValue());
}

TEST_F(BaseBlocksTest, FrameBlockAddsNothingAndWritesNoKeys) {
  const Entity frame = create(kFrameTypeKey);
  EXPECT_TRUE(reg().allOf<Frame>(frame));
  EXPECT_FALSE(reg().allOf<Fill>(frame));
  EXPECT_FALSE(reg().allOf<DesignBlockShape>(frame));
  EXPECT_FALSE(reg().allOf<types::Stroke>(frame));
  // save() is not used because it parses the text, and a frame, which writes no keys, may leave
  // the text empty. Empty text is not valid JSON.
  auto text = types::writeJsonObject(
      [&](cereal::JSONOutputArchive& archive) { typeOf(frame).serialize(services, archive, frame); });
  ASSERT_TRUE(text.hasValue());
  EXPECT_TRUE(text->empty() || *text == "{}") << *text;
}

// --- page ---------------------------------------------------------------------

TEST_F(BaseBlocksTest, NewPageComponentsAndDefaultRenderBlocks) {
  // The scene has to come first: its pixel unit gives the page stroke the width of 9.448819
  // checked below.
  makeScene();
  const Entity selected = create(kPageTypeKey);
  // The tag must be on before the second page is created, because creation is when a page notes
  // the selected page as its reference. The first page was created with nothing selected and so
  // has a null reference.
  reg().emplace<selection::SelectedTag>(selected);
  const Entity page = create(kPageTypeKey);

  EXPECT_EQ(reg().get<Duration>(page).value, 5.0);
  const auto& playback = reg().get<PlaybackControl>(page);
  EXPECT_TRUE(playback.looping);
  EXPECT_FALSE(playback.muted);
  EXPECT_EQ(playback.speed, 1.0f);
  EXPECT_EQ(playback.volume, 1.0f);
  EXPECT_EQ(reg().get<DesignBlockKind>(page).value, "page");
  // A page refers to itself as its page, so code that follows the reference needs no special case
  // for the page block.
  EXPECT_EQ(reg().get<PageRef>(page).value, page);
  EXPECT_TRUE((reg().allOf<PageTag, PageDurationSourceTag>(page)));
  EXPECT_EQ(reg().get<editor::CornerHandleBehavior>(page).mode, 1u);
  EXPECT_EQ(reg().get<editor::EdgeHandleBehavior>(page), (editor::EdgeHandleBehavior{0, 0, true}));
  EXPECT_EQ(reg().get<Page>(page), Page{});
  EXPECT_EQ(reg().get<NeedsFreeLayoutAutoPositionTag>(page).referencePage, selected);
  EXPECT_EQ(reg().get<NeedsFreeLayoutAutoPositionTag>(selected).referencePage, ecs::nullEntity);
  EXPECT_NEAR(reg().get<types::Stroke>(page).width, 9.448819f, 1e-5f);

  // Creating a page also creates its fill and shape blocks. The fill is the ordinary colour fill,
  // but set to white instead of that type's own default, black.
  const Entity fill = reg().get<Fill>(page).value;
  ASSERT_TRUE(reg().valid(fill));
  EXPECT_EQ(reg().get<DesignBlockType>(fill).key, kColorFillTypeKey);
  EXPECT_EQ(reg().get<SolidColor>(fill).value, types::makeSRGBColor(1, 1, 1, 1));
  EXPECT_TRUE(reg().get<Fill>(page).enabled);
  const Entity shape = reg().get<DesignBlockShape>(page).value;
  ASSERT_TRUE(reg().valid(shape));
  EXPECT_EQ(reg().get<DesignBlockType>(shape).key, kRectShapeTypeKey);
}

TEST_F(BaseBlocksTest, PageScalingAndCopy) {
  const Entity page = create(kPageTypeKey);
  typeOf(page).applyUniformScale(*types_, *scene_, page, 2.0f);
  // The default margin and grid spacing are 10 and double to 20. marginScale is a ratio and not a
  // length, so it stays at 1.
  EXPECT_EQ(reg().get<Page>(page).margin, glm::vec4(20.0f));
  EXPECT_EQ(reg().get<Page>(page).guides.gridSpacingX, 20.0f);
  EXPECT_EQ(reg().get<Page>(page).guides.gridSpacingY, 20.0f);
  EXPECT_EQ(reg().get<Page>(page).marginScale, 1.0f);
  typeOf(page).applyScale(*types_, *scene_, page, 0.5f);
  EXPECT_EQ(reg().get<Page>(page).margin, glm::vec4(10.0f));
  // As with the rectangle, zero and infinity are ignored, so the margin stays at 20 × 0.5 = 10.
  typeOf(page).applyScale(*types_, *scene_, page, 0.0f);
  typeOf(page).applyUniformScale(*types_, *scene_, page, std::numeric_limits<float>::infinity());
  EXPECT_EQ(reg().get<Page>(page).margin, glm::vec4(10.0f));

  const Entity graphic = create(kGraphicTypeKey);
  reg().patch<Page>(page, [](Page& p) { p.titleTemplate = "T"; });
  // The source comes first and the target second. The graphic has no Page component before, so
  // copying has to add one.
  typeOf(page).copyProps(page, graphic, *scene_);
  EXPECT_EQ(reg().get<Page>(graphic).titleTemplate, "T");
  const Entity other = create(kGraphicTypeKey);
  // The source has no Page component this time, and the target keeps what it has: nothing is
  // removed or reset.
  typeOf(page).copyProps(other, graphic, *scene_);
  EXPECT_EQ(reg().get<Page>(graphic).titleTemplate, "T");
}

TEST_F(BaseBlocksTest, PagesAreNumberedAmongTheirSiblingPages) {
  const Entity scene = makeScene();
  std::vector<Entity> pages;
  for (int i = 0; i < 3; ++i) {
    attach(create(kGraphicTypeKey), scene);  // not a page: does not count
    pages.push_back(create(kPageTypeKey));
    attach(pages.back(), scene);
  }
  // One update numbers all three pages, not only the one being updated. The graphics between them
  // are skipped, so the indices are 0, 1, 2 and not the places 1, 3, 5 in the list of children.
  updatePage(pages[1]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reg().get<PageSortIndex>(pages[i]).index, i);
  // The numbers outlive the pass: a later pass without a change of the
  // lists of children writes none of them again.
  for (const Entity page : pages) typeOf(page).postLayout(services, page);
  for (const Entity page : pages) ASSERT_TRUE(reg().allOf<PageSortIndex>(page));
  // Counts each time an index is added or written, even with the same value, so needless writes
  // show up as well as wrong ones.
  struct Writes {
    int count = 0;
    void on(ecs::Registry&, Entity) { ++count; }
  } writes;
  reg().onConstruct<PageSortIndex>().connect<&Writes::on>(writes);
  reg().onUpdate<PageSortIndex>().connect<&Writes::on>(writes);
  for (const Entity page : pages) updatePage(page);
  EXPECT_EQ(writes.count, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reg().get<PageSortIndex>(pages[i]).index, i);
  // A page moved to the front: the pages whose place changed are renumbered
  // by the first of them to update, whichever it is.
  reg().patch<scene::Children>(scene, [&](scene::Children& order) {
    // The order is changed inside a patch, so that whoever listens for changes of the children is
    // told. The new page order is 2, 0, 1.
    std::erase(order.value, pages[2]);
    order.value.insert(order.value.begin(), pages[2]);
  });
  for (const Entity page : pages) typeOf(page).postLayout(services, page);
  updatePage(pages[1]);
  // The listener is a local object and the registry outlives it, so both connections are cut
  // before the test ends.
  reg().onConstruct<PageSortIndex>().disconnect<&Writes::on>(writes);
  reg().onUpdate<PageSortIndex>().disconnect<&Writes::on>(writes);
  // Every page has a new place, and each is written once: the old indices 0, 1, 2 become 1, 2, 0.
  // One update of the page that is now last is enough.
  EXPECT_EQ(writes.count, 3);
  EXPECT_EQ(reg().get<PageSortIndex>(pages[2]).index, 0);
  EXPECT_EQ(reg().get<PageSortIndex>(pages[0]).index, 1);
  EXPECT_EQ(reg().get<PageSortIndex>(pages[1]).index, 2);

  // A page without a parent has no siblings to be counted among, so it gets no index at all rather
  // than 0.
  const Entity lone = create(kPageTypeKey);
  updatePage(lone);
  EXPECT_FALSE(reg().allOf<PageSortIndex>(lone));
  EXPECT_EQ(reg().get<PageRef>(lone).value, lone);
}

TEST_F(BaseBlocksTest, APageTakesTheDurationOfItsContentOnEveryUpdate) {
  const Entity page = create(kPageTypeKey);
  // 42 is far from the end of the content, 1 + 4 = 5, so the two rules below cannot be mistaken
  // for each other.
  reg().emplaceOrReplace<Duration>(page, Duration{42.0});
  const Entity clip = create(kGraphicTypeKey);
  attach(clip, page);
  reg().emplaceOrReplace<TimeOffset>(clip, TimeOffset{1.0});
  reg().emplaceOrReplace<Duration>(clip, Duration{4.0});
  // A new page is its own duration source: it keeps its duration.
  ASSERT_TRUE(reg().allOf<PageDurationSourceTag>(page));
  updatePage(page);
  EXPECT_DOUBLE_EQ(reg().get<Duration>(page).value, 42.0);

  // Otherwise the latest end of its content decides.
  reg().remove<PageDurationSourceTag>(page);
  updatePage(page);
  EXPECT_DOUBLE_EQ(reg().get<Duration>(page).value, 5.0);

  // The offset stays at 1, so the content now ends at 1 + 9 = 10.
  reg().replace<Duration>(clip, Duration{9.0});
  updatePage(page);
  EXPECT_DOUBLE_EQ(reg().get<Duration>(page).value, 10.0);
}

// With the tracker, the page searches its content again only after a change
// of what its duration is computed from, and each such change reaches it.
TEST_F(BaseBlocksTest, APageComputesItsDurationAgainAfterEachChangeOfWhatItIsComputedFrom) {
  // The other duration test runs without this service and finds changes on every update. Here it
  // is present, so an update may skip the search.
  services.add(std::make_unique<PageDurationTracker>());
  // As while exporting: the update generates no decorations (new blocks
  // with spans of their own) every time.
  getSingletonComponent<EngineState>(main_->registry).mode = 1;
  const Entity page = create(kPageTypeKey);
  // While the page is its own duration source its content is not looked at, and none of the steps
  // below would have an effect.
  reg().remove<PageDurationSourceTag>(page);
  const Entity clip = create(kGraphicTypeKey);
  attach(clip, page);
  reg().emplaceOrReplace<TimeOffset>(clip, TimeOffset{1.0});
  reg().emplaceOrReplace<Duration>(clip, Duration{4.0});
  updatePage(page);
  ASSERT_DOUBLE_EQ(reg().get<Duration>(page).value, 5.0);
  updatePage(page);  // the page's own new duration counts as a change once
  // A write that tells nobody is not seen: the content is not searched again.
  reg().get<Duration>(clip).value = 20.0;
  updatePage(page);
  // A new search would have found 1 + 20 = 21. The 4 is then put back in the same silent way, so
  // the steps start from the old state.
  EXPECT_DOUBLE_EQ(reg().get<Duration>(page).value, 5.0);
  reg().get<Duration>(clip).value = 4.0;

  // Made ready but not yet attached, so its 11 does not count until the step that adds it as a
  // child.
  const Entity later = create(kGraphicTypeKey);
  reg().emplaceOrReplace<Duration>(later, Duration{11.0});
  // Tied to the page by its PageRef alone, without being a child. It has no effect until it also
  // gets the duration source tag.
  const Entity source = create(kGraphicTypeKey);
  reg().emplaceOrReplace<Duration>(source, Duration{3.0});
  reg().emplaceOrReplace<PageRef>(source, PageRef{page});
  updatePage(page);
  ASSERT_DOUBLE_EQ(reg().get<Duration>(page).value, 5.0);
  struct Step {
    const char* change;
    std::function<void()> make;
    double duration;
  };
  // Each step builds on the one before, so the order matters. The clip ends at 1 + 6 = 7, then 2 +
  // 6 = 8. The second child ends at 11 until it leaves the list. With the clip marked as generated
  // nothing counts, hence 0. A duration source then decides alone with its 3, until it refers to
  // another page and the clip's 8 returns.
  const Step steps[] = {
      {"a child's duration", [&] { reg().replace<Duration>(clip, Duration{6.0}); }, 7.0},
      {"a child's time offset", [&] { reg().replace<TimeOffset>(clip, TimeOffset{2.0}); }, 8.0},
      {"a new child", [&] { attach(later, page); }, 11.0},
      {"a child out of the list",
       [&] { reg().patch<scene::Children>(page, [&](scene::Children& c) { std::erase(c.value, later); }); }, 8.0},
      {"the generated mark", [&] { reg().emplace<GeneratedDesignBlockTag>(clip); }, 0.0},
      {"the generated mark gone", [&] { reg().remove<GeneratedDesignBlockTag>(clip); }, 8.0},
      {"a duration source", [&] { reg().emplace<PageDurationSourceTag>(source); }, 3.0},
      {"the source's page", [&] { reg().replace<PageRef>(source, PageRef{source}); }, 8.0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    updatePage(page);  // settled: the last step's new duration seen
    step.make();
    updatePage(page);
    EXPECT_DOUBLE_EQ(reg().get<Duration>(page).value, step.duration);
  }
}

TEST_F(BaseBlocksTest, NewPagesInFreeLayoutArePlacedBesideTheSelectedPage) {
  const Entity scene = makeScene();
  const Entity first = create(kPageTypeKey);
  attach(first, scene);
  updatePage(first);  // consumes its own tag; no other page: (0, 0)
  EXPECT_EQ(reg().get<layout::Position>(first), layout::Position(0.0f, 0.0f));
  EXPECT_FALSE(reg().allOf<NeedsFreeLayoutAutoPositionTag>(first));
  // The size is given after the first page has its place. The next pages need it to know where
  // this page ends.
  reg().emplaceOrReplace<layout::Size>(first, layout::Size(100.0f, 100.0f));
  reg().emplace<selection::SelectedTag>(first);

  const Entity second = create(kPageTypeKey);
  attach(second, scene);
  reg().emplaceOrReplace<layout::Size>(second, layout::Size(100.0f, 100.0f));
  updatePage(second);
  // The new page starts behind the selected one with a gap of 40: 100 + 40 = 140.
  EXPECT_EQ(reg().get<layout::Position>(second), layout::Position(140.0f, 0.0f));

  const Entity third = create(kPageTypeKey);
  attach(third, scene);
  reg().emplaceOrReplace<layout::Size>(third, layout::Size(100.0f, 100.0f));
  updatePage(third);
  // The selected page is still the first, but the place at 140 is taken, so the search goes on
  // behind the second page: 140 + 100 + 40 = 280.
  EXPECT_EQ(reg().get<layout::Position>(third), layout::Position(280.0f, 0.0f));

  // The selected page's margin is borrowed by a page without one.
  reg().patch<Page>(first, [](Page& p) {
    p.marginEnabled = true;
    p.margin = glm::vec4(5.0f);
  });
  // Without positions these two no longer occupy a place, so the fourth page can go directly
  // beside the first.
  reg().remove<layout::Position>(second);
  reg().remove<layout::Position>(third);
  const Entity fourth = create(kPageTypeKey);
  attach(fourth, scene);
  reg().emplaceOrReplace<layout::Size>(fourth, layout::Size(100.0f, 100.0f));
  updatePage(fourth);
  // The gap is widened by the selected page's margin on the right and by the same margin borrowed
  // for the new page on the left: 100 + 5 + 40 + 5 = 150.
  EXPECT_EQ(reg().get<layout::Position>(fourth), layout::Position(150.0f, 0.0f));
}

TEST_F(BaseBlocksTest, WithoutASelectionThePageNearestTheCameraIsTheAnchor) {
  const Entity scene = makeScene();
  const Entity camera = create("//velmar.qor/camera");
  attach(camera, scene);
  // The camera at 900 is closer to the page at 800 than to the one at 0, so the page at 800
  // becomes the anchor.
  reg().emplace<layout::Position>(camera, layout::Position(900.0f, 0.0f));
  for (float x : {0.0f, 800.0f}) {
    const Entity page = create(kPageTypeKey);
    attach(page, scene);
    // These pages are placed by hand. With the tag gone, only the page added later still asks for
    // a place.
    reg().remove<NeedsFreeLayoutAutoPositionTag>(page);
    reg().emplace<layout::Position>(page, layout::Position(x, 0.0f));
    reg().emplace<layout::Size>(page, layout::Size(100.0f, 100.0f));
  }
  const Entity added = create(kPageTypeKey);
  attach(added, scene);
  reg().emplace<layout::Size>(added, layout::Size(100.0f, 100.0f));
  updatePage(added);
  // Behind the anchor with the usual gap: 800 + 100 + 40 = 940. Placed beside the page at 0, it
  // would be at 140.
  EXPECT_EQ(reg().get<layout::Position>(added), layout::Position(940.0f, 0.0f));
}

TEST_F(BaseBlocksTest, PagesInStackedScenesAreNotPlaced) {
  const Entity scene = makeScene(types::DesignUnit::Pixel, types::SceneLayout::VerticalStack);
  const Entity page = create(kPageTypeKey);
  attach(page, scene);
  updatePage(page);
  // The request for a place is used up even though no position is given, so it cannot take effect
  // later if the scene changes to a free layout.
  EXPECT_FALSE(reg().allOf<NeedsFreeLayoutAutoPositionTag>(page));
  EXPECT_FALSE(reg().allOf<layout::Position>(page));
}

TEST_F(BaseBlocksTest, EditorFramesGenerateDecorationsAndTheLayoutMargin) {
  const Entity scene = makeScene(types::DesignUnit::Pixel, types::SceneLayout::VerticalStack);
  const Entity page = create(kPageTypeKey);
  attach(page, scene);
  setFrame(page, 100, 50);
  reg().emplace<layout::Position>(page, layout::Position(0.0f, 0.0f));
  // Relative means that the layout flows the page. Only such a page gets a layout margin, as the
  // end of this test shows.
  reg().get<layout::Position>(page).type = layout::PositionType::Relative;

  auto made = updatePage(page);
  // Without a margin the page makes two borders. Both refer to the page and its scene, since they
  // are generated blocks and not attached here.
  ASSERT_EQ(made.size(), 2u);
  for (const Entity border : made) {
    EXPECT_EQ(reg().get<DesignBlockType>(border).key, kSolidBorderTypeKey);
    EXPECT_TRUE(reg().allOf<PageDecorationTag>(border));
    EXPECT_EQ(reg().get<PageRef>(border).value, page);
    EXPECT_EQ(reg().get<scene::SceneRef>(border).value, scene);
    EXPECT_EQ(reg().get<SolidBorderProps>(border).width, 1.0f);
  }
  EXPECT_EQ(reg().get<SolidBorderProps>(made[1]).offset, 1.5f);
  // With the margin switched off the component is still there, with zeros. It is missing only on
  // pages that the layout does not flow.
  EXPECT_EQ(reg().get<layout::Margin>(page), (layout::Margin{0, 0, 0, 0}));

  reg().patch<Page>(page, [](Page& p) {
    p.marginEnabled = true;
    p.margin = {5, 6, 7, 8};
  });
  made = updatePage(page);
  // The margin adds two blocks behind the borders: the margin fill and the outer frame.
  ASSERT_EQ(made.size(), 4u);
  EXPECT_TRUE(reg().allOf<MarginFillTag>(made[2]));
  // The margin is ordered left, top, right, bottom. The fill covers the page with its margin
  // around it, so the hole for the page starts at the left and top margin, 5 and 6.
  EXPECT_EQ(reg().get<SolidColorFillProps>(made[2]).holeOffset, glm::vec2(5, 6));
  EXPECT_EQ(reg().get<SolidColorFillProps>(made[2]).color, settings::getSettings(main_->registry).page.marginFillColor);
  EXPECT_TRUE(reg().allOf<FrameOuterTag>(made[3]));
  EXPECT_EQ(reg().get<layout::Margin>(page), (layout::Margin{5, 6, 7, 8}));

  // The margin fill gets the page size as its hole after layout.
  attach(made[2], page);
  typeOf(page).postLayout(services, page);
  EXPECT_EQ(reg().get<SolidColorFillProps>(made[2]).holeSize, glm::vec2(100, 50));
  ASSERT_TRUE(reg().allOf<CachedShapePath>(page));
  EXPECT_TRUE(reg().get<CachedShapePath>(page).path->isRect());
  // The same with more children than margin fills, and with a margin fill
  // of another page, which keeps its hole.
  for (int i = 0; i < 3; ++i) attach(create(kGraphicTypeKey), page);
  const Entity otherPage = create(kPageTypeKey);
  const Entity otherFill = create(kSolidColorFillTypeKey);
  reg().emplace<MarginFillTag>(otherFill);
  attach(otherFill, otherPage);
  // The hole is set back to zero, so the check below passes only if this second pass writes it
  // again.
  reg().patch<SolidColorFillProps>(made[2], [](SolidColorFillProps& props) { props.holeSize = {0, 0}; });
  typeOf(page).postLayout(services, page);
  EXPECT_EQ(reg().get<SolidColorFillProps>(made[2]).holeSize, glm::vec2(100, 50));
  // The other page has not been post-laid out, and this page must not write to a margin fill that
  // is not its own child.
  EXPECT_EQ(reg().get<SolidColorFillProps>(otherFill).holeSize, glm::vec2(0, 0));

  // While an export renders: the margin, no decorations.
  getSingletonComponent<EngineState>(main_->registry).mode = 1;
  // With a scale other than 1 the margin comes from the page size and not from the four set
  // values: 100 × (1.5 - 1) = 50 more on the larger side, half of it on each side, gives 25.
  reg().patch<Page>(page, [](Page& p) { p.marginScale = 1.5f; });
  EXPECT_TRUE(updatePage(page).empty());
  EXPECT_EQ(reg().get<layout::Margin>(page), (layout::Margin{25, 25, 25, 25}));  // half of the larger side

  // A page the layout does not flow has no layout margin.
  reg().get<layout::Position>(page).type = layout::PositionType::Absolute;
  updatePage(page);
  // The margin from the earlier updates is removed, not just set to zero.
  EXPECT_FALSE(reg().allOf<layout::Margin>(page));
}

// A page placed absolutely never holds a layout margin, not even for a
// moment within its update: a margin written and taken away again would
// have the layout restyle the page in every pass.
TEST_F(BaseBlocksTest, AbsolutelyPlacedPagesLeaveTheMarginAlone) {
  // Counts additions, updates and removals alike, so a margin that is added and taken away within
  // one update would count as two.
  struct MarginEvents {
    int count = 0;
    void on(ecs::Registry&, Entity) { ++count; }
  };
  // Run once for the editor and once for an export, as the two differ in what a page generates but
  // not in this rule.
  for (const std::uint32_t mode : {0u, 1u}) {
    const Entity scene = makeScene(types::DesignUnit::Pixel, types::SceneLayout::Free);
    const Entity page = create(kPageTypeKey);
    attach(page, scene);
    setFrame(page, 100, 50);
    reg().emplaceOrReplace<layout::Position>(page, layout::Position(0.0f, 0.0f));
    reg().patch<Page>(page, [](Page& p) {
      p.marginEnabled = true;
      p.marginScale = 1.0f;
    });
    // A margin left over from a time when the page was flowed. The first update has to take it
    // away.
    reg().emplace<layout::Margin>(page, layout::Margin{1, 2, 3, 4});
    getSingletonComponent<EngineState>(main_->registry).mode = mode;
    updatePage(page);
    EXPECT_FALSE(reg().allOf<layout::Margin>(page)) << mode;

    // Listening starts only after that first update, because the removal it makes is wanted and
    // would be counted.
    MarginEvents events;
    reg().onConstruct<layout::Margin>().connect<&MarginEvents::on>(events);
    reg().onUpdate<layout::Margin>().connect<&MarginEvents::on>(events);
    reg().onDestroy<layout::Margin>().connect<&MarginEvents::on>(events);
    updatePage(page);
    updatePage(page);
    // The counter lives for one round of the loop only, so it is disconnected before the next
    // round creates a new one.
    reg().onConstruct<layout::Margin>().disconnect<&MarginEvents::on>(events);
    reg().onUpdate<layout::Margin>().disconnect<&MarginEvents::on>(events);
    reg().onDestroy<layout::Margin>().disconnect<&MarginEvents::on>(events);
    EXPECT_EQ(events.count, 0) << mode;
    EXPECT_FALSE(reg().allOf<layout::Margin>(page)) << mode;

    // Flowed by the layout again: the margin comes back.
    reg().get<layout::Position>(page).type = layout::PositionType::Relative;
    updatePage(page);
    EXPECT_TRUE(reg().allOf<layout::Margin>(page)) << mode;
  }
  getSingletonComponent<EngineState>(main_->registry).mode = 0;
}

// A page whose decorations would come out as last frame's asks to keep
// those blocks; any change to them generates anew.
TEST_F(BaseBlocksTest, UnchangedDecorationsAreKeptNotGeneratedAgain) {
  const Entity scene = makeScene(types::DesignUnit::Pixel, types::SceneLayout::VerticalStack);
  const Entity page = create(kPageTypeKey);
  attach(page, scene);
  setFrame(page, 100, 50);
  int keepAsked = 0;
  // What the context answers when the page asks to keep its blocks: true means that last frame's
  // blocks are still there and will be kept.
  bool keepAnswer = true;
  // Like updatePage, but with the keep callback, and it returns how many blocks were generated in
  // this frame.
  const auto update = [&]() {
    std::vector<Entity> generated;
    DesignBlockContext context;
    context.generateDesignBlock = [&](const std::string& key) {
      generated.push_back(types_->get(key).createEntity(key, services, core::EditorRole::Creator));
      return generated.back();
    };
    context.keepGeneratedBlocks = [&]() {
      ++keepAsked;
      return keepAnswer;
    };
    typeOf(page).update(services, page, context);
    return generated.size();
  };

  EXPECT_EQ(update(), 2u);
  // In the first frame there is nothing to keep, so the page generates without asking.
  EXPECT_EQ(keepAsked, 0);
  // Nothing has changed, so the page asks once, is told yes and generates no block.
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(keepAsked, 1);

  struct Change {
    const char* what;
    std::function<void()> apply;
    std::size_t generated;
  };
  // The changes add up: once the margin is on it stays on, so the later rows expect 4 blocks and
  // not 2. The last row changes nothing on the page, but the context says no, and the page has to
  // generate all of them again.
  const Change changes[] = {
      {"margin", [&] { reg().patch<Page>(page, [](Page& p) { p.marginEnabled = true; }); }, 4},
      {"frame size, which a rectangular margin's plan does not use", [&] { setFrame(page, 120, 50); }, 0},
      {"colour setting",
       [&] { settings::getSettings(main_->registry).page.innerBorderColor = types::makeSRGBColor(1, 0, 0, 1); }, 4},
      {"last frame's blocks gone", [&] { keepAnswer = false; }, 4},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    EXPECT_EQ(update(), change.generated);
    // Set back after each change, so the next update shows that the page remembers the new plan:
    // it asks, is told yes and generates nothing.
    keepAnswer = true;
    EXPECT_EQ(update(), 0u) << "kept again in the next frame";
  }
}

TEST_F(BaseBlocksTest, PageSnapPointsComeFromItsFrameAndMargin) {
  const Entity page = create(kPageTypeKey);
  setFrame(page, 100, 50);
  reg().patch<Page>(page, [](Page& p) {
    p.marginEnabled = true;
    p.margin = {5, 6, 7, 8};
  });
  std::vector<snapping::SnapPoint> points;
  typeOf(page).collectSnapPoints(*scene_, page, glm::mat4(1.0f), points);
  // Half of the points belong to the margin box, which lies outside the frame, and they come
  // first. They run from its top left corner (0 - 5, 0 - 6) to its bottom right corner (100 + 7,
  // 50 + 8).
  ASSERT_EQ(points.size(), 18u);
  EXPECT_EQ(points[0].position, glm::vec2(-5, -6));
  EXPECT_EQ(points[8].position, glm::vec2(107, 58));
}

TEST_F(BaseBlocksTest, PageEntryThroughTheBlock) {
  makeScene();
  const Entity page = create(kPageTypeKey);
  reg().patch<Page>(page, [](Page& p) {
    p.margin = {1, 2, 3, 4};
    p.marginEnabled = true;
    p.titleTemplate = "Sheet";
  });
  // The fill is painted red so that the next check means something: red has a green part of 0, so
  // a 1 can only come from the fixed white and not from the fill.
  reg().patch<SolidColor>(reg().get<Fill>(page).value, [](SolidColor& c) { c.value = types::makeSRGBColor(1, 0, 0, 1); });
  auto written = save(page);
  ASSERT_TRUE(written.hasValue());
  EXPECT_EQ((*written)["backgroundColor"]["components"]["y"], 1.0);  // always white

  // Loaded as the reader does: without render blocks.
  const Entity copy = reg().create();
  // With false as the last argument no render blocks are made, and the stroke is left out too.
  // Loading then has to supply the stroke itself.
  types_->get(kPageTypeKey).initializeEntity(kPageTypeKey, services, core::EditorRole::Creator, copy, false);
  EXPECT_FALSE(reg().allOf<types::Stroke>(copy));
  ASSERT_TRUE(load(copy, *written).hasValue());
  EXPECT_EQ(reg().get<Page>(copy), reg().get<Page>(page));
  EXPECT_EQ(reg().get<types::Stroke>(copy), reg().get<types::Stroke>(page));
  // types::Fill is a different component from Fill, which refers to a fill block. A current entry
  // does not leave one behind although it has a background colour; the old entry below does.
  EXPECT_FALSE(reg().allOf<types::Fill>(copy));
  // Gives the page a shape when it has no live one. It has to run after load, and running it twice
  // must not replace the first shape.
  typeOf(copy).postDeserialize(services, copy);
  const Entity shape = reg().get<DesignBlockShape>(copy).value;
  ASSERT_TRUE(reg().valid(shape));
  EXPECT_EQ(reg().get<DesignBlockType>(shape).key, kRectShapeTypeKey);
  typeOf(copy).postDeserialize(services, copy);
  EXPECT_EQ(reg().get<DesignBlockShape>(copy).value, shape);  // a live shape is kept

  // An old entry: legacy background, name cleared, exportable read at v4.
  const Entity old = reg().create();
  types_->get(kPageTypeKey).initializeEntity(kPageTypeKey, services, core::EditorRole::Creator, old, false);
  // A name is set first, so the empty name after loading is clearly the work of the load and not
  // the initial value.
  reg().patch<CommonDesignBlockProps>(old, [](CommonDesignBlockProps& c) { c.name = "kept?"; });
  // The entry has a margin but no key that says whether it is enabled, and no stroke. Loading
  // switches the margin on and gives the page the plain default stroke, not the one in the scene's
  // unit.
  const Json v4{{"version", 4},
                {"margin", {{"version", 1}, {"x", 1.0}, {"y", 1.0}, {"z", 1.0}, {"w", 1.0}}},
                {"backgroundColor", qor::types::parseJson(types::toJson(types::makeSRGBColor(0, 0, 1, 1)).value())},
                {"title", "Old"},
                {"exportable", false}};
  ASSERT_TRUE(load(old, v4).hasValue());
  EXPECT_EQ(reg().get<CommonDesignBlockProps>(old).name, "");
  EXPECT_FALSE(reg().get<CommonDesignBlockProps>(old).exportable);
  // The background colour of an old entry is kept as a types::Fill on the page itself, switched
  // on.
  ASSERT_TRUE(reg().allOf<types::Fill>(old));
  EXPECT_TRUE(reg().get<types::Fill>(old).enabled);
  EXPECT_TRUE(reg().get<Page>(old).marginEnabled);
  EXPECT_EQ(reg().get<types::Stroke>(old), types::Stroke{});
}

}  // namespace
}  // namespace qor::designblocks
