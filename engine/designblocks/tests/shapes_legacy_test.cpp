/*
 * Feeds JSON of old element versions through the loading steps and checks the entities that
 * result. A test usually looks twice: after read(), when the block still has its legacy type and
 * components, and after migrateAll(), when the same entity has become a graphic with separate
 * shape and fill entities. Registry, services and scene belong to the fixture, which is built anew
 * for each TEST_F, so entities do not leak between tests. The type registry must be filled before
 * anything is read, since reading looks types up by key. Lookup tables for effect names are
 * checked without a scene.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/design/graphic_design_block.h"
#include "engine/designblocks/blocks/effects/adjustments_block.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/designblocks/blocks/fills/solid_color_block.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/legacy_shape_blocks.h"
#include "engine/designblocks/blocks/shapes/line_shape_block.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/shape_vertex_count.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/designblocks/blocks/shapes/vector_path_shape_block.h"
#include "engine/designblocks/tests/shapes_block_fixture.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/legacy_flip_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"

namespace qor::designblocks {
namespace {

using testing::failure;

// A scene whose type registry holds the graphic, its shapes and fills and
// the legacy types, with the engine clock at 12 seconds.
struct Legacy : testing::ShapesBlockFixture {
  // Not owning: services takes the unique_ptr and this points at the object it holds. It is set
  // first in the constructor because add() goes through it.
  DesignBlocksRegistry* types = nullptr;

  Legacy() {
    types = &services.add(std::make_unique<DesignBlocksRegistry>());
    auto& clock = services.add(std::make_unique<transitions::UpdateTimeService>());
    // Fixed so that lookup deadlines can be compared exactly. The 42.0 expected in the tests below
    // is 30 seconds after this time.
    clock.elapsedTime = 12.0;
    add<GraphicDesignBlock>(kGraphicTypeKey);
    add<RectShapeBlock>("//velmar.qor/shape/rect");
    add<EllipseShapeBlock>(EllipseShapeBlock::kTypeKey);
    add<LineShapeBlock>(LineShapeBlock::kTypeKey);
    add<StarShapeBlock>(StarShapeBlock::kTypeKey);
    add<PolygonShapeBlock>(PolygonShapeBlock::kTypeKey);
    add<VectorPathBlock>(VectorPathBlock::kTypeKey);
    add<SolidColorBlock>("//velmar.qor/fill/color");
    add<ImageFillBlock>(ImageFillBlock::kTypeKey);
    add<AdjustmentsBlock>("//velmar.qor/effect/adjustments");
    add<LegacyRectShapeBlock>(LegacyRectShapeBlock::kTypeKey);
    add<LegacyEllipseShapeBlock>(LegacyEllipseShapeBlock::kTypeKey);
    add<LegacyLineShapeBlock>(LegacyLineShapeBlock::kTypeKey);
    add<LegacyStarShapeBlock>(LegacyStarShapeBlock::kTypeKey);
    add<LegacyPolygonShapeBlock>(LegacyPolygonShapeBlock::kTypeKey);
    add<LegacyVectorPathBlock>(LegacyVectorPathBlock::kTypeKey);
    add<StickerBlock>(StickerBlock::kTypeKey);
    add<LegacyImageBlock>(LegacyImageBlock::kTypeKey);
  }

  // Each type is default constructed and handed to the registry under its key. The same key must
  // be given to read(), and it is also what typeOf() reports for blocks of that type.
  template <typename T>
  void add(const std::string& key) {
    types->add(key, std::make_unique<T>());
  }

  // Reads one element the way the scene loader does: create without render
  // blocks, deserialize, post-deserialize.
  Result<Entity> read(const std::string& key, const std::string& json) {
    // The cast is unchecked, so each type registered for reading has to derive from
    // DesignBlockBase. A deserialization error returns before postDeserialize, which therefore
    // sees just blocks whose JSON was read in full.
    auto& type = static_cast<DesignBlockBase&>(types->get(key));
    const Entity block = make(type, key);
    auto result = load(type, block, json);
    if (!result.hasValue()) return result.error();
    type.postDeserialize(services, block);
    return block;
  }

  // The passes take the whole scene, not a block. A test therefore reads all the elements it needs
  // first and calls this once, after checking whatever holds only before migration.
  void migrateAll() {
    migrateLegacyImageBlocks(services, *scene);
    migrateStickerBlocks(services, *scene);
    migrateLegacyShapeBlocks(services, *scene);
    migrateLegacyVectorPathBlocks(services, *scene);
  }

  // Migration changes this key in place. The entity handle a test got from read() stays valid, and
  // its key goes from the legacy one to kGraphicTypeKey.
  std::string typeOf(Entity e) { return reg().get<DesignBlockType>(e).key; }
};

// The components x, y, z and w hold red, green, blue and alpha, so this reads as makeSRGBColor(1,
// 0, 0, 1). Tests write the bare word RED where a colour belongs and have with() put this object
// in its place.
const char* kRedDocument = R"({"version": 5, "colorSpace": 0, "tint": 1, "externalReference": "",
    "components": {"version": 1, "x": 1, "y": 0, "z": 0, "w": 1}})";
const char* kBlueDocument = R"({"version": 5, "colorSpace": 0, "tint": 1, "externalReference": "",
    "components": {"version": 1, "x": 0, "y": 0, "z": 1, "w": 1}})";

// Replaces each occurrence of name. The search starts from the front again after a replacement, so
// value must not contain name, or the loop would not end. Case matters: RED is replaced, while a
// key such as hueRed is left alone.
std::string with(std::string text, const std::string& name, const char* value) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) text.replace(at, name.size(), value);
  return text;
}

TEST_F(Legacy, OldRectangleBecomesAGraphicWithShapeFillAndOuterStroke) {
  const auto block = read(LegacyRectShapeBlock::kTypeKey,
                          with(with(R"({"version": 1, "opacity": 0.5, "outlineColor": BLUE, "outlineWidth": 3,
                                         "color": RED})", "RED", kRedDocument), "BLUE", kBlueDocument));
  ASSERT_TRUE(block.hasValue()) << block.error().getMessage();
  const Entity b = block.value();
  // The fill value became a colour fill block right after reading.
  EXPECT_FALSE(reg().allOf<types::Fill>(b));
  // Unlike types::Fill, which holds the fill as a value, this Fill names another entity and
  // carries its own enabled flag. The colour has to be read from that entity.
  const Entity fill = reg().get<Fill>(b).value;
  ASSERT_TRUE(reg().valid(fill));
  EXPECT_EQ(reg().get<SolidColor>(fill).value, types::makeSRGBColor(1, 0, 0, 1));

  migrateAll();
  EXPECT_EQ(typeOf(b), kGraphicTypeKey);
  EXPECT_EQ(reg().get<DesignBlockKind>(b).value, "shape");
  EXPECT_FALSE(reg().allOf<LegacyRectShapeBlockTag>(b));
  const Entity shape = reg().get<DesignBlockShape>(b).value;
  EXPECT_EQ(typeOf(shape), "//velmar.qor/shape/rect");
  EXPECT_EQ(reg().get<RectShape>(shape), RectShape{});
  // Version 1 has just outlineColor and outlineWidth. Width 3 and the blue colour are carried
  // over, while enabled and the outer position are supplied during loading or migration, as no key
  // in the element gives them.
  const auto& stroke = reg().get<types::Stroke>(b);
  EXPECT_TRUE(stroke.enabled);
  EXPECT_EQ(stroke.width, 3.0f);
  EXPECT_EQ(stroke.position, types::StrokePosition::Outer);
  EXPECT_EQ(stroke.color, types::makeSRGBColor(0, 0, 1, 1));
  EXPECT_EQ(reg().get<types::Opacity>(b).value, 0.5f);
  // The element says nothing about timing, so the graphic gets an unbounded duration.
  EXPECT_TRUE(std::isinf(reg().get<Duration>(b).value));
  // The fill entity made while reading is kept, not replaced by a new one, so references to it
  // survive migration.
  EXPECT_EQ(reg().get<Fill>(b).value, fill);
}

TEST_F(Legacy, RectangleVersionsReadTheirKeysOnly) {
  const std::string v5 = with(with(R"({"version": 5, "opacity": 1, "outlineColor": BLUE, "outlineWidth": 1,
      "outlineEnabled": false, "color": RED, "colorEnabled": false})", "RED", kRedDocument), "BLUE", kBlueDocument);
  const auto five = read(LegacyRectShapeBlock::kTypeKey, v5);
  ASSERT_TRUE(five.hasValue()) << five.error().getMessage();
  // The two flags go to different components: outlineEnabled to the stroke and colorEnabled to the
  // fill. The colours are still read when a flag is false.
  EXPECT_FALSE(reg().get<types::Stroke>(five.value()).enabled);
  EXPECT_FALSE(reg().get<Fill>(five.value()).enabled);

  // Version 4 has no "exportable"; version 3 needs both flags.
  const std::string v4 = with(with(R"({"version": 4, "opacity": 1, "outlineColor": BLUE, "outlineWidth": 1,
      "color": RED})", "RED", kRedDocument), "BLUE", kBlueDocument);
  EXPECT_TRUE(read(LegacyRectShapeBlock::kTypeKey, v4).hasValue());
  const std::string v3 = with(with(R"({"version": 3, "opacity": 1, "exportable": false, "alwaysOnTop": true,
      "outlineColor": BLUE, "outlineWidth": 1, "color": RED})", "RED", kRedDocument), "BLUE", kBlueDocument);
  const auto three = read(LegacyRectShapeBlock::kTypeKey, v3);
  ASSERT_TRUE(three.hasValue()) << three.error().getMessage();
  EXPECT_FALSE(reg().get<CommonDesignBlockProps>(three.value()).exportable);
  EXPECT_TRUE(reg().get<CommonDesignBlockProps>(three.value()).alwaysOnTop);
  // Differs from the version 3 element above just by the absent alwaysOnTop. The error has to name
  // that key, so that a broken document can be traced to its cause.
  const auto missing = read(LegacyRectShapeBlock::kTypeKey, with(with(R"({"version": 3, "opacity": 1,
      "exportable": false, "outlineColor": BLUE, "outlineWidth": 1, "color": RED})", "RED", kRedDocument), "BLUE", kBlueDocument));
  ASSERT_FALSE(missing.hasValue());
  EXPECT_NE(missing.error().getMessage().find("alwaysOnTop"), std::string::npos);

  // Version 8 reads a whole stroke and no fill at all.
  const auto eight = read(LegacyRectShapeBlock::kTypeKey, R"({"version": 8, "opacity": 1, "stroke": {"version": 4,
      "color": {"version": 5, "colorSpace": 0, "tint": 1, "externalReference": "", "components": {"version": 1, "x": 0, "y": 0, "z": 0, "w": 1}},
      "width": 2, "style": 5, "position": 0, "cornerGeometry": 1, "enabled": true, "cap": 0, "dashArray": [],
      "dashOffset": 0, "startCap": 0, "endCap": 0, "dashStartCap": 0, "dashEndCap": 0}})");
  ASSERT_TRUE(eight.hasValue()) << eight.error().getMessage();
  // The Fill component exists even without fill keys, but it names no entity. Code that follows it
  // has to test for nullEntity first.
  EXPECT_EQ(reg().get<Fill>(eight.value()).value, ecs::nullEntity);
  EXPECT_EQ(reg().get<types::Stroke>(eight.value()).width, 2.0f);
}

TEST_F(Legacy, StarAndPolygonCountsAndPropsMoveToTheShape) {
  // Version 3 stores the count as a floating-point number and drops the fraction: 5.9 gives 5
  // sides, not 6.
  const auto poly3 = read(LegacyPolygonShapeBlock::kTypeKey,
                          with(R"({"version": 3, "opacity": 1, "sides": 5.9, "exportable": true, "alwaysOnTop": false,
                                   "outlineColor": RED, "outlineWidth": 1, "color": RED})", "RED", kRedDocument));
  ASSERT_TRUE(poly3.hasValue()) << poly3.error().getMessage();
  EXPECT_EQ(reg().get<PolygonShape>(poly3.value()).sides, 5);
  const auto poly4 = read(LegacyPolygonShapeBlock::kTypeKey,
                          with(R"({"version": 4, "opacity": 1, "sides": 5.9, "exportable": true, "alwaysOnTop": false,
                                   "outlineColor": RED, "outlineWidth": 1, "color": RED})", "RED", kRedDocument));
  EXPECT_FALSE(poly4.hasValue());  // an integer from version 4 on
  // The value 3e30 is far outside even the 64-bit integer range, and converting such a number to
  // an integer is undefined in C++. It has to be limited while still floating point, which gives
  // the maximum count.
  const auto hugeStar = read(LegacyStarShapeBlock::kTypeKey,
                             with(R"({"version": 2, "opacity": 1, "innerDiameter": 0.3, "points": 3e30,
                                      "exportable": true, "outlineColor": RED, "outlineWidth": 1, "color": RED})",
                                  "RED", kRedDocument));
  ASSERT_TRUE(hugeStar.hasValue()) << hugeStar.error().getMessage();
  EXPECT_EQ(reg().get<StarShape>(hugeStar.value()).points, kMaxShapeVertexCount);

  migrateAll();
  const Entity star = hugeStar.value();
  // The props component leaves the block and reappears on the new shape entity. If it stayed on
  // both, two copies of the count could drift apart.
  EXPECT_FALSE(reg().allOf<StarShape>(star));
  const Entity shape = reg().get<DesignBlockShape>(star).value;
  EXPECT_EQ(typeOf(shape), StarShapeBlock::kTypeKey);
  EXPECT_FLOAT_EQ(reg().get<StarShape>(shape).innerDiameter, 0.3f);
  EXPECT_EQ(reg().get<PolygonShape>(reg().get<DesignBlockShape>(poly3.value()).value).sides, 5);
}

TEST_F(Legacy, OldLineGetsALineShapeAndTheLineLook) {
  const auto line = read(LegacyLineShapeBlock::kTypeKey, with(R"({"version": 5, "opacity": 1, "color": RED,
      "colorEnabled": true})", "RED", kRedDocument));
  ASSERT_TRUE(line.hasValue()) << line.error().getMessage();
  migrateAll();
  const Entity b = line.value();
  const Entity shape = reg().get<DesignBlockShape>(b).value;
  EXPECT_EQ(typeOf(shape), LineShapeBlock::kTypeKey);
  EXPECT_TRUE(reg().allOf<LineShape>(shape));
  EXPECT_FALSE(reg().allOf<LineShape>(b));
  EXPECT_TRUE(reg().get<types::Stroke>(b).enabled);
  // A line has no area to fill, so its colour moves to the stroke. The fill ends up disabled even
  // though the element has colorEnabled set to true.
  EXPECT_EQ(reg().get<types::Stroke>(b).color, types::makeSRGBColor(1, 0, 0, 1));
  EXPECT_FALSE(reg().get<Fill>(b).enabled);
}

TEST_F(Legacy, NoLegacyBlockSurvivesLoading) {
  ASSERT_TRUE(read(LegacyEllipseShapeBlock::kTypeKey, with(R"({"version": 6, "opacity": 1, "stroke": {"version": 4,
      "color": RED, "width": 2, "style": 5, "position": 0, "cornerGeometry": 1, "enabled": true, "cap": 0,
      "dashArray": [], "dashOffset": 0, "startCap": 0, "endCap": 0, "dashStartCap": 0, "dashEndCap": 0},
      "color": RED, "colorEnabled": true})", "RED", kRedDocument)).hasValue());
  ASSERT_TRUE(read(StickerBlock::kTypeKey, R"({"version": 8, "previewFileURI": "p", "externalReference": "e",
      "imageFileURI": "i", "opacity": 1})").hasValue());
  migrateAll();
  const std::string legacyKeys[] = {LegacyRectShapeBlock::kTypeKey, LegacyEllipseShapeBlock::kTypeKey,
                                    LegacyLineShapeBlock::kTypeKey,  LegacyStarShapeBlock::kTypeKey,
                                    LegacyPolygonShapeBlock::kTypeKey, LegacyVectorPathBlock::kTypeKey,
                                    StickerBlock::kTypeKey,          LegacyImageBlock::kTypeKey};
  // Walks all entities that have a type, including the shapes and fills created by the migration,
  // not just the two elements read above.
  for (const Entity e : reg().storage<DesignBlockType>()) {
    for (const auto& key : legacyKeys) EXPECT_NE(typeOf(e), key);
  }
  // Looks at one graphic, the first in the storage's iteration order, and so relies on the
  // migration having made at least one. The extra parentheses are needed because the preprocessor
  // would otherwise split the macro argument at the commas of the template list.
  EXPECT_FALSE((reg().anyOf<LegacyEllipseShapeBlockTag, LegacySticker, EllipseShape>(
      *reg().storage<GraphicProps>().begin())));
}

TEST_F(Legacy, StickerAssetLookupMovesToTheImageFill) {
  const auto sticker = read(StickerBlock::kTypeKey, R"({"version": 5, "assetUri": "//velmar/stickers/cat",
      "opacity": 1, "flipX": true, "flipY": false})");
  ASSERT_TRUE(sticker.hasValue()) << sticker.error().getMessage();
  const Entity b = sticker.value();
  EXPECT_TRUE(reg().allOf<NeedsLegacyStickerAssetLookupTag>(b));
  EXPECT_EQ(reg().get<assets::LegacyAssetLookupTimeout>(b).value, 42.0);
  // The flips are kept as a request on the block instead of being applied at once. Differing
  // values for x and y would reveal a swap.
  EXPECT_EQ(reg().get<editor::NeedsLegacyFlip>(b), (editor::NeedsLegacyFlip{true, false}));
  // Set by hand to a mode the migration must overwrite. Without it, the Contain expected below
  // could simply be what reading had left behind.
  reg().emplaceOrReplace<types::ContentFillMode>(b, types::ContentFillMode::Cover);
  migrateAll();
  const Entity fill = reg().get<Fill>(b).value;
  EXPECT_EQ(reg().get<ImageFill>(fill).externalReference, "//velmar/stickers/cat");
  // The pending lookup changes its kind on the way: the sticker tag on the block becomes an image
  // tag on the fill. The deadline has to go along with it, and the block must keep neither, or the
  // same asset would be looked up for two entities.
  EXPECT_TRUE(reg().allOf<NeedsLegacyImageAssetLookupTag>(fill));
  EXPECT_EQ(reg().get<assets::LegacyAssetLookupTimeout>(fill).value, 42.0);
  EXPECT_FALSE((reg().anyOf<NeedsLegacyStickerAssetLookupTag, assets::LegacyAssetLookupTimeout>(b)));
  EXPECT_EQ(reg().get<types::ContentFillMode>(b), types::ContentFillMode::Contain);
  EXPECT_EQ(reg().get<DesignBlockKind>(b).value, "sticker");
  EXPECT_EQ(typeOf(reg().get<DesignBlockShape>(b).value), "//velmar.qor/shape/rect");
}

TEST_F(Legacy, VectorPathKeyLookupMovesToTheShape) {
  const auto path = read(LegacyVectorPathBlock::kTypeKey, with(R"({"version": 4, "opacity": 1, "path": "",
      "exportable": true, "alwaysOnTop": false, "pathKey": "//velmar/shapes/heart", "color": RED,
      "colorEnabled": true})", "RED", kRedDocument));
  ASSERT_TRUE(path.hasValue()) << path.error().getMessage();
  const Entity b = path.value();
  // Until the lookup is done, the path field holds the asset key where path data would normally
  // stand. The lookup tag tells the two apart, so it has to travel with the path.
  EXPECT_EQ(reg().get<VectorPath>(b).path, "//velmar/shapes/heart");
  migrateAll();
  const Entity shape = reg().get<DesignBlockShape>(b).value;
  EXPECT_EQ(typeOf(shape), VectorPathBlock::kTypeKey);
  EXPECT_EQ(reg().get<VectorPath>(shape).path, "//velmar/shapes/heart");
  EXPECT_TRUE(reg().allOf<NeedsLegacyVectorPathAssetLookupTag>(shape));
  EXPECT_EQ(reg().get<assets::LegacyAssetLookupTimeout>(shape).value, 42.0);
  EXPECT_FALSE((reg().anyOf<VectorPath, NeedsLegacyVectorPathAssetLookupTag, assets::LegacyAssetLookupTimeout>(b)));

  // Version 9 reads no fill keys and a stroke.
  const auto nine = read(LegacyVectorPathBlock::kTypeKey, with(R"({"version": 9, "opacity": 1, "path": "M0 0",
      "width": 5, "height": 5, "stroke": {"version": 4, "color": RED, "width": 2, "style": 5, "position": 0,
      "cornerGeometry": 1, "enabled": true, "cap": 0, "dashArray": [], "dashOffset": 0, "startCap": 0, "endCap": 0,
      "dashStartCap": 0, "dashEndCap": 0}})", "RED", kRedDocument));
  ASSERT_TRUE(nine.hasValue()) << nine.error().getMessage();
  EXPECT_EQ(reg().get<Fill>(nine.value()).value, ecs::nullEntity);
}

// A closing brace follows extra directly, so extra must be a list of JSON members without a
// leading or trailing comma.
std::string imageElement(int version, const std::string& extra) {
  return "{\"version\": " + std::to_string(version) + ", \"opacity\": 1, " + extra + "}";
}

// Has no comma at either end, so a string put in front must end with one and anything appended
// must start with one. Brightness is the one value that is not zero, which lets a test follow it
// into the effect.
const char* kAdjustments = R"("adjustments/brightness": 0.1, "adjustments/saturation": 0, "adjustments/exposure": 0,
    "adjustments/contrast": 0, "adjustments/gamma": 0, "adjustments/shadows": 0, "adjustments/highlights": 0,
    "adjustments/whites": 0, "adjustments/blacks": 0, "adjustments/clarity": 0, "adjustments/temperature": 0,
    "adjustments/sharpness": 0)";

TEST_F(Legacy, OldImageOfVersion5HasAllFlagsOnAndAUniformBlur) {
  const std::string extra = std::string(R"("uri": "//velmar/images/a", "exportable": true, "alwaysOnTop": false,
      "cropScaleX": 1, "cropScaleY": 1, "cropRotation": 0, "cropTranslationX": 0, "cropTranslationY": 0,
      "duoToneFilter/enabled": false, "duoToneFilter/intensity": 0, "duoToneFilter/assetUri": "  ",
      "lutFilter/enabled": false, "lutFilter/assetUri": "", "lutFilter/intensity": 0, "uniformBlur/intensity": 0.4,
      "base_props_version": 1, )") +
                            kAdjustments;
  const auto image = read(LegacyImageBlock::kTypeKey, imageElement(5, extra));
  ASSERT_TRUE(image.hasValue()) << image.error().getMessage();
  const Entity b = image.value();
  const auto& filters = reg().get<LegacyImage>(b).filters;
  // The element has enabled keys just for the duotone and LUT filters. These four switches have no
  // key in version 5 and must come out on, or old images would lose their look.
  EXPECT_TRUE(filters.filterEnabled && filters.adjustments.enabled && filters.effect.enabled && filters.blur.enabled);
  // No blur identifier is given, just uniformBlur/intensity. The reader has to supply type 1
  // itself for that intensity to count as a blur.
  EXPECT_EQ(filters.blur.type, 1u);
  EXPECT_FLOAT_EQ(filters.uniformBlurIntensity, 0.4f);
  EXPECT_EQ(reg().get<LegacyImage>(b).externalReference, "//velmar/images/a");
  EXPECT_TRUE(reg().allOf<NeedsLegacyImageAssetLookupTag>(b));
  EXPECT_FALSE(reg().allOf<NeedsLegacyDuoToneAssetLookupTag>(b));  // only blanks
  EXPECT_EQ(reg().get<types::ContentFillMode>(b), types::ContentFillMode::Crop);

  migrateAll();
  EXPECT_EQ(typeOf(b), kGraphicTypeKey);
  const Entity fill = reg().get<Fill>(b).value;
  EXPECT_EQ(reg().get<ImageFill>(fill).externalReference, "//velmar/images/a");
  EXPECT_TRUE(reg().allOf<NeedsLegacyImageAssetLookupTag>(fill));
  EXPECT_EQ(reg().get<assets::LegacyAssetLookupTimeout>(fill).value, 42.0);
  // Adjustments are registered here: they became the only effect.
  const auto& effects = reg().get<DesignBlockEffectsStack>(b).effects;
  // Asserted, not merely expected, because the next check reads effects[0].
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_FLOAT_EQ(reg().get<Adjustments>(effects[0]).brightness, 0.1f);
  EXPECT_FALSE((reg().anyOf<LegacyImage, NeedsLegacyImageAssetLookupTag, assets::LegacyAssetLookupTimeout>(b)));
}

TEST_F(Legacy, CoverWithAnIdentityCropBecomesCrop) {
  const std::string common = std::string(R"("imageFileURI": "img", "externalReference": "",
      "duoToneFilter/enabled": false, "duoToneFilter/intensity": 0, "duoToneFilter/lightColor": RED,
      "duoToneFilter/darkColor": RED, "duoToneFilter/externalReference": "", "lutFilter/enabled": false,
      "lutFilter/externalReference": "", "lutFilter/lutFileURI": "", "lutFilter/intensity": 0,
      "lutFilter/horizontalTileCount": 5, "lutFilter/verticalTileCount": 5, "blur/identifier": 0,
      "effect/identifier": 0, "adjustments/enabled": true, "hspSelectiveAdjustments/enabled": true,
      "effect/enabled": true, "filterEnabled": true, "base_props_version": 1, )") + kAdjustments;
  std::string hsp;
  for (const char* group : {"hue", "saturation", "perceivedBrightness"}) {
    for (const char* colour : {"Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple", "Magenta"}) {
      // Three groups times eight colours give 24 keys, such as hspSelectiveAdjustments/hueRed.
      // Each piece starts with a comma because it follows kAdjustments, which ends without one.
      hsp += std::string(", \"hspSelectiveAdjustments/") + group + colour + "\": 0";
    }
  }
  // Both arguments are JSON text and not numbers, so a test can choose exactly how a value is
  // written. They are appended after the RED replacement, which leaves them untouched.
  const auto element = [&](const char* mode, const char* scaleX) {
    return imageElement(15, with(common + hsp, "RED", kRedDocument) + ", \"contentFillMode\": " + mode +
                                ", \"cropScaleX\": " + scaleX +
                                R"(, "cropScaleY": 1, "cropRotation": 0, "cropTranslationX": 0, "cropTranslationY": 0)");
  };
  // Mode 1 is Cover. A scale of 1.0000001 is not exactly 1, even as a float, so the crop counts as
  // identity just within a tolerance. The mode then becomes Crop and the crop is set to the exact
  // default, which the comparison with Crop{} below shows.
  const auto cover = read(LegacyImageBlock::kTypeKey, element("1", "1.0000001"));
  ASSERT_TRUE(cover.hasValue()) << cover.error().getMessage();
  EXPECT_EQ(reg().get<types::ContentFillMode>(cover.value()), types::ContentFillMode::Crop);
  EXPECT_EQ(reg().get<types::Crop>(cover.value()), types::Crop{});
  // Mode 2 is Contain and takes no part in that conversion: the same scale of 1.0000001 is kept as
  // it was read, so the crop differs from the default.
  const auto contain = read(LegacyImageBlock::kTypeKey, element("2", "1.0000001"));
  ASSERT_TRUE(contain.hasValue());
  EXPECT_EQ(reg().get<types::ContentFillMode>(contain.value()), types::ContentFillMode::Contain);
  EXPECT_NE(reg().get<types::Crop>(contain.value()), types::Crop{});
  // Enumerations outside their range fail the document.
  EXPECT_FALSE(read(LegacyImageBlock::kTypeKey, element("9", "1")).hasValue());
  // The text to replace has to match the element to the space. Otherwise nothing is replaced, the
  // element stays readable and the check below fails.
  const std::string badEffect = with(element("1", "1"), "\"effect/identifier\": 0", "\"effect/identifier\": 40");
  EXPECT_FALSE(read(LegacyImageBlock::kTypeKey, badEffect).hasValue());
  // The name table gives 5 as RadialBlur, so 6 is the first identifier beyond that entry.
  const std::string badBlur = with(element("1", "1"), "\"blur/identifier\": 0", "\"blur/identifier\": 6");
  EXPECT_FALSE(read(LegacyImageBlock::kTypeKey, badBlur).hasValue());
}

TEST(ShapesLegacyEffects, NameTables) {
  // Maps old effect names to their present ones, so a name that is missing here has no renaming.
  // Callers have to test with contains first, as at() throws for an unknown key.
  const auto& names = legacyEffectPropertyNames();
  EXPECT_EQ(names.size(), 15u);
  EXPECT_EQ(names.at("Pixelize"), "Pixelate");
  EXPECT_EQ(names.at("ExtrudeBlur"), "BarrelBlur");
  EXPECT_FALSE(names.contains("Mirror"));
  EXPECT_FALSE(names.contains("Glow"));
  EXPECT_EQ(legacyEffectName(23), "Sharpie");
  EXPECT_EQ(legacyEffectName(12), "TvGlitch");
  // One past Sharpie at 23. An identifier without a name gives an empty string and does not fail.
  EXPECT_EQ(legacyEffectName(24), "");
  EXPECT_EQ(legacyBlurName(5), "RadialBlur");
}

TEST_F(Legacy, FilterMigrationHonoursTheSwitches) {
  const Entity block = make(static_cast<DesignBlockBase&>(types->get(kGraphicTypeKey)), kGraphicTypeKey);
  LegacyImageFilters filters;
  // The general filter switch is off while the LUT and duotone filters are each on. Adjustments
  // have a switch of their own, so they are the one effect expected from this call.
  filters.filterEnabled = false;
  filters.lutFilter.enabled = true;
  filters.duoToneFilter.enabled = true;
  filters.adjustments.enabled = true;
  // Index 3 is contrast, the same place it has in kAdjustments: brightness, saturation, exposure,
  // contrast. The check on the created effect depends on this order.
  filters.adjustments.values[3] = 0.7f;
  std::vector<Entity> effects;
  Blur blur{true, ecs::nullEntity};
  RenderBlockCreationContext context;
  // Stands in for the loader's way of creating blocks: it makes the block by key and records the
  // owner in its connections. It captures by reference, so context must not outlive this test.
  context.generateRenderBlock = [&](const std::string& key, Entity owner) {
    const Entity e = DesignBlockActions::createBlock(services, key);
    reg().get<RenderBlockConnections>(e).connections.insert(owner);
    return e;
  };
  migrateLegacyImageFilters(block, services, *scene, context, filters, effects, blur);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_FLOAT_EQ(reg().get<Adjustments>(effects[0]).contrast, 0.7f);
  EXPECT_EQ(blur.value, ecs::nullEntity);

  // The contrast of 0.7 is still set, so this shows that the switch decides and not whether a
  // value differs from zero.
  filters.adjustments.enabled = false;
  // Emptied so that the effect from the first call cannot be mistaken for a result of the second.
  effects.clear();
  migrateLegacyImageFilters(block, services, *scene, context, filters, effects, blur);
  EXPECT_TRUE(effects.empty());
}

}  // namespace
}  // namespace qor::designblocks
