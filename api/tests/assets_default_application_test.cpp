// The engine's own application of assets through the facade: the sizes of
// new blocks, the geometry presets on existing blocks, and the colour and
// animation sources' applications.
#include <gtest/gtest.h>

#include <optional>

#include "api/tests/api_test_support.h"
#include "engine/assetapply/animation_presets.h"
#include "engine/assetapply/block_from_asset.h"
#include "engine/assetapply/scene_colors_source.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/layout/layout_components.h"

namespace qor::testing {
namespace {

// Applies hand-built assets through the facade and compares the resulting sizes, font sizes and
// crops with worked values. The fixture's apply helpers capture the callback's answer during the
// call itself, and sceneWithPage runs one update first, so that an asset meets a page that already
// has its layout. Results are read back through the facade or straight from the registry's
// components. The colour and animation tests need no scene and check pure conversions.
class DefaultApplicationTest : public FacadeTest {
 protected:
  // Applies the asset and waits for no update: every path here answers at once.
  QORResult<Block> apply(const assets::FindAssetResult& asset) {
    std::optional<QORResult<Block>> answer;
    qor().defaultApplyAsset(asset, [&](const QORResult<Block>& result) { answer = result; });
    EXPECT_TRUE(answer.has_value());
    // A callback that never ran becomes an error result, so the caller's own check fails in the
    // ordinary way instead of reading an empty optional.
    return answer.value_or(QORResult<Block>(makeError(ErrorId::SCENE_NOT_IMPLEMENTED)));
  }
  QORResult<void> applyToBlock(const assets::FindAssetResult& asset, Block block) {
    std::optional<QORResult<void>> answer;
    qor().defaultApplyAssetToBlock(asset, block, [&](const QORResult<void>& result) { answer = result; });
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(QORResult<void>(makeError(ErrorId::SCENE_NOT_IMPLEMENTED)));
  }
  void setZoom(Block sceneBlock, float zoom) {
    // The zoom belongs to the scene's camera, a separate entity, so it has to be looked up from
    // the scene block first.
    const ecs::Entity camera = designblocks::DesignBlockUtils::findCameraOfScene(scene(), toEntity(sceneBlock));
    scene().registry.patch<designblocks::Camera>(camera, [zoom](designblocks::Camera& c) { c.zoomLevel = zoom; });
  }
  // A scene with one laid-out page of the size; returns {scene, page}.
  std::pair<Block, Block> sceneWithPage(float w, float h) {
    const auto blocks = createSceneWithPage(w, h);
    EXPECT_TRUE(qor().setWidth(blocks.second, w, false).hasValue());
    EXPECT_TRUE(qor().setHeight(blocks.second, h, false).hasValue());
    qor().update();
    return blocks;
  }
  float width(Block block) { return qor().getWidth(block).value(); }
  float height(Block block) { return qor().getHeight(block).value(); }
};

assets::FindAssetResult imageAsset(const char* mimeType, const char* w, const char* h) {
  assets::FindAssetResult asset;
  asset.id = "image";
  // Width and height are metadata text, so the code under test has to parse them.
  asset.meta = {{"uri", "file:///missing/picture"}, {"mimeType", mimeType}, {"width", w}, {"height", h}};
  return asset;
}

TEST_F(DefaultApplicationTest, RasterImagesKeepTheirPixelSizeYetStayVisibleWhenZoomedOut) {
  struct Case {
    const char* mimeType;
    float zoom;
    float width;
    float height;
  };
  // All rows keep the 2:1 ratio of the 10 by 5 asset. At zoom 0.5 the raster would show as 5 by
  // 2.5 on screen; it grows 3.2 times to 32 by 16 and shows as 16 by 8. The SVG does not keep 10
  // by 5 as its size: it comes out 8/13 of the 1000 wide page, 615.38, and half that in height.
  const Case cases[] = {
      {"image/png", 1.0f, 10.0f, 5.0f},
      {"image/png", 0.5f, 32.0f, 16.0f},
      {"image/svg+xml", 1.0f, 615.38f, 307.69f},
  };
  for (const Case& c : cases) {
    // A new scene for each row keeps the zoom and blocks of one row out of the next.
    const auto [sceneBlock, page] = sceneWithPage(1000.0f, 1000.0f);
    // Has to precede apply, which settles the size before it returns.
    setZoom(sceneBlock, c.zoom);
    auto block = apply(imageAsset(c.mimeType, "10", "5"));
    ASSERT_TRUE(block.hasValue()) << c.mimeType;
    EXPECT_NEAR(width(block.value()), c.width, 0.01f) << c.mimeType << " " << c.zoom;
    EXPECT_NEAR(height(block.value()), c.height, 0.01f) << c.mimeType << " " << c.zoom;
  }
}

TEST_F(DefaultApplicationTest, StartingSizesWithoutAParent) {
  sceneWithPage(1000.0f, 1000.0f);
  struct Case {
    const char* w;
    const char* h;
    float width;
    float height;
  };
  // The longer side is brought down to 100 with the ratio kept: 400 by 200 becomes 100 by 50. For
  // 1 by 1000 the factor 0.1 would give a width of 0.1, which is raised to 1. A size that fits, 50
  // by 80, is unchanged. "12px" is read up to its leading number, 12, and "x", which has none,
  // gives 100.
  const Case cases[] = {{"400", "200", 100, 50}, {"1", "1000", 1, 100}, {"50", "80", 50, 80}, {"12px", "x", 12, 100}};
  for (const Case& c : cases) {
    assets::FindAssetResult asset;
    asset.meta = {{"width", c.w}, {"height", c.h}};
    // Goes below the facade with a null parent, so the size is the starting one, not fitted to the
    // page.
    auto block = assetapply::createFromAsset(services(), {}, asset, ecs::nullEntity);
    ASSERT_TRUE(block.hasValue());
    const auto& size = scene().registry.get<layout::Size>(block.value());
    EXPECT_EQ(size.width.value, c.width) << c.w;
    EXPECT_EQ(size.height.value, c.height) << c.h;
  }
}

TEST_F(DefaultApplicationTest, TextTakesAShareOfThePageAsItsFontSize) {
  sceneWithPage(1080.0f, 1920.0f);
  assets::FindAssetResult asset;
  asset.label = "Headline";
  asset.meta = {{"blockType", "//velmar.qor/text"}};
  auto block = apply(asset);
  ASSERT_TRUE(block.hasValue());
  const auto& text = scene().registry.get<designblocks::Text>(toEntity(block.value()));
  EXPECT_EQ(text.text, "Headline");
  EXPECT_EQ(text.fontSize, 12.0f);
  asset.meta["fontScale"] = "2";
  // Each apply makes a new block, so the component is fetched again. The result is 25, not 24,
  // because the scale is applied before the size becomes a whole number.
  EXPECT_EQ(scene().registry.get<designblocks::Text>(toEntity(apply(asset).value())).fontSize, 25.0f);
}

TEST_F(DefaultApplicationTest, AFixedRatioCutsTheFrameAndKeepsTheContentInPlace) {
  const auto [sceneBlock, page] = sceneWithPage(1000.0f, 1000.0f);
  const Block block = qor().create("graphic").value();
  ASSERT_TRUE(qor().setFill(block, qor().createFill("image").value()).hasValue());
  ASSERT_TRUE(qor().appendChild(page, block).hasValue());
  ASSERT_TRUE(qor().setWidth(block, 400.0f, false).hasValue());
  ASSERT_TRUE(qor().setHeight(block, 400.0f, false).hasValue());
  qor().update();
  // Read after the update and before the preset, as the base for the expected shift.
  const float y = qor().getPositionY(block).value();
  assets::FindAssetResult asset;
  // At 16:9 the width of 400 stays and the height becomes 400 * 9 / 16 = 225. The 175 removed is
  // split evenly, so the top edge moves down by 87.5.
  asset.payload.transformPreset = assets::AssetFixedAspectRatio{16.0f, 9.0f};
  ASSERT_TRUE(applyToBlock(asset, block).hasValue());
  EXPECT_NEAR(width(block), 400.0f, 0.01f);
  EXPECT_NEAR(height(block), 225.0f, 0.01f);
  EXPECT_NEAR(qor().getPositionY(block).value(), y + 87.5f, 0.01f);
  // The crop is in units of the new frame. The content is still 400 high, so scaleY is 400 / 225,
  // about 1.778, and it starts 87.5 above the frame, so translationY is -87.5 / 225, about -0.389.
  // Together with the moved frame this leaves the content where it was.
  const auto& crop = scene().registry.get<types::Crop>(toEntity(block));
  EXPECT_NEAR(crop.scaleX, 1.0f, 1e-5f);
  EXPECT_NEAR(crop.scaleY, 400.0f / 225.0f, 1e-5f);
  EXPECT_NEAR(crop.translationY, -87.5f / 225.0f, 1e-5f);
  EXPECT_TRUE(qor().isCropAspectRatioLocked(block).value());
}

TEST_F(DefaultApplicationTest, ColourKeysRoundHalvesAwayAndWrapPastAByte) {
  const struct {
    types::Color color;
    const char* key;
  } cases[] = {
      {types::makeSRGBColor(1.0f, 0.5f, 0.0f, 1.0f), "#ff8000"},
      {types::Color{types::ColorSpace::CMYK, {0.0f, 0.5f, 1.0f, 0.0f}, {}, 1.0f, {}}, "C 0 M 50 Y 100 K 0"},
      {types::Color{types::ColorSpace::CMYK, {0.125f, 0.0f, 0.0f, 0.0f}, {}, 1.0f, {}}, "C 13 M 0 Y 0 K 0"},
      {types::Color{types::ColorSpace::SpotColor, {}, "Brand Blue", 1.0f, {}}, "Brand Blue"},
      {types::makeSRGBColor(2.0f, 0.0f, 0.0f, 1.0f), "#fe0000"},
  };
  // In sRGB, 0.5 * 255 = 127.5 rounds to 128, hex 80. The CMYK 0.125 is 12.5 percent and gives 13,
  // where rounding halves to even would give 12. A component of 2.0 gives 510, which wraps to 510
  // - 256 = 254, hex fe, instead of being clamped. A spot colour is keyed by its name alone.
  for (const auto& c : cases) EXPECT_EQ(assetapply::colorKey(c.color), c.key);
}

TEST(AnimationPresets, AnglesGiveTheNearestDirection) {
  // Angles are in radians and grow from Right towards Down, so a quarter turn is Down and minus a
  // quarter turn is Up. A full turn wraps back to Right. The first row, an eighth of a turn, lies
  // halfway between Right and Down and must give Right.
  const struct {
    float angle;
    const char* name;
  } cases[] = {{0.7853982f, "Right"}, {6.2831855f, "Right"}, {1.5707964f, "Down"},
               {-1.5707964f, "Up"},  {3.1415927f, "Left"},  {0.0f, "Right"}};
  for (const auto& c : cases) {
    // directionFromAngle gives an index into directionNames, so the two must keep the same order.
    EXPECT_EQ(assetapply::directionNames()[assetapply::directionFromAngle(c.angle)], c.name) << c.angle;
  }
}

}  // namespace
}  // namespace qor::testing
