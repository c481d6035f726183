/*
 * Checks the crop of a block's fill: which blocks can be cropped, how a zoom ratio, a content fill
 * mode or a frame resize changes the stored types::Crop, and when a child covers its parent. Most
 * tests build a block with croppable(), run one operation and compare the Crop component left in
 * the registry. setCropScaleRatio takes an UpToDate value, which the fixture obtains from
 * bringSceneUpToDate just before each call. Several tests feed in zero, negative, infinite or NaN
 * sizes and ratios, which must not leave non-finite numbers in a crop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/actions/content_fill.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/blocks/design/frame_block.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/system_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/compute_image.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {
namespace {

namespace utils = DesignBlockUtils;

// Needed beside the equality checks, because an inequality such as EXPECT_NE is also satisfied by
// a crop full of NaN.
bool finite(const types::Crop& c) {
  return std::isfinite(c.scaleX) && std::isfinite(c.scaleY) && std::isfinite(c.rotation) &&
         std::isfinite(c.translationX) && std::isfinite(c.translationY);
}

class CropTest : public ::testing::Test {
 protected:
  testing::OpsServices s;

  CropTest() {
    s.services.add(std::make_unique<entities::SystemService>());
    s.settings().features.implicitUpdatesEnabled = false;
  }
  ecs::Registry& r() { return s.registry(); }
  // The witness the crop zoom needs; these services have no scene passes.
  entities::UpToDate upToDate() { return entities::bringSceneUpToDate(s.services, false).value(); }

  // A block with a croppable fill and a laid-out frame.
  ecs::Entity croppable(float w, float h, types::ContentFillMode mode = types::ContentFillMode::Crop) {
    // The tag that allows cropping sits on the fill and not on the block, so the operations must
    // follow the Fill link. No types::Crop is added: operations create it when needed, and a test
    // that wants a starting crop adds its own.
    const ecs::Entity block = s.block();
    const ecs::Entity fill = r().create();
    r().emplace<RenderBlockTag>(fill);
    r().emplace<editor::CroppableTag>(fill);
    r().emplace<Fill>(block, Fill{true, fill});
    // The frame is written directly, so no layout pass has to run before the crop operations can
    // read the size.
    r().emplace<DesignBlockFrame>(block, DesignBlockFrame{{0, 0, 0}, {w, h, 0}});
    r().emplace<types::ContentFillMode>(block, mode);
    return block;
  }
};

TEST_F(CropTest, Croppability) {
  const ecs::Entity withFill = croppable(10, 10);
  EXPECT_TRUE(utils::isCroppable(*s.scene, withFill));
  // The kind overrules the croppable fill, which is still in place.
  r().emplace<DesignBlockKind>(withFill, DesignBlockKind{"sticker"});
  EXPECT_FALSE(utils::isCroppable(*s.scene, withFill));

  // The tag on the block itself is enough, without any fill.
  const ecs::Entity marked = s.block();
  r().emplace<editor::CroppableTag>(marked);
  EXPECT_TRUE(utils::isCroppable(*s.scene, marked));

  const ecs::Entity plainFill = s.block();
  const ecs::Entity fill = r().create();
  r().emplace<Fill>(plainFill, Fill{true, fill});
  EXPECT_FALSE(utils::isCroppable(*s.scene, plainFill));
  // The Fill component keeps the id of the destroyed entity; the answer must be no, without
  // reading from it.
  r().destroy(fill);
  EXPECT_FALSE(utils::isCroppable(*s.scene, plainFill));
}

TEST_F(CropTest, ZoomingAboutTheFrameCentre) {
  const ecs::Entity block = croppable(100, 100, types::ContentFillMode::Cover);
  // A block without a crop reports the neutral ratio 1.
  EXPECT_EQ(editor::getCropScaleRatio(*s.scene, block), 1.0f);
  ASSERT_TRUE(editor::setCropScaleRatio(upToDate(), s.services, block, 2.0f).has_value());
  const types::Crop crop = r().get<types::Crop>(block);
  EXPECT_FLOAT_EQ(crop.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(crop.scaleY, 2.0f);
  // Translations are fractions of the frame. The centre at 0.5 lands on 2 * 0.5 = 1 after scaling,
  // so -0.5 brings it back.
  EXPECT_FLOAT_EQ(crop.translationX, -0.5f);
  EXPECT_FLOAT_EQ(crop.translationY, -0.5f);
  // The switch to Crop protects the zoom: in Cover mode the next applyContentFillMode would fit
  // the content again and overwrite it.
  EXPECT_EQ(r().get<types::ContentFillMode>(block), types::ContentFillMode::Crop);
  EXPECT_FLOAT_EQ(editor::getCropScaleRatio(*s.scene, block), 2.0f);

  // The same ratio changes nothing, not even the mode.
  r().replace<types::ContentFillMode>(block, types::ContentFillMode::Cover);
  ASSERT_TRUE(editor::setCropScaleRatio(upToDate(), s.services, block, 2.0f).has_value());
  EXPECT_EQ(r().get<types::ContentFillMode>(block), types::ContentFillMode::Cover);
  EXPECT_EQ(r().get<types::Crop>(block), crop);
}

TEST_F(CropTest, UnusableRatios) {
  for (float ratio : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    const ecs::Entity block = croppable(100, 100);
    // Zero, negative and NaN ratios are no error; they are raised to the tiny scale 1e-7, which
    // keeps the crop's numbers finite.
    ASSERT_TRUE(editor::setCropScaleRatio(upToDate(), s.services, block, ratio).has_value());
    EXPECT_FLOAT_EQ(r().get<types::Crop>(block).scaleX, 1e-7f);
    EXPECT_TRUE(finite(r().get<types::Crop>(block)));
  }
  const ecs::Entity block = croppable(100, 100);
  const float endless = std::numeric_limits<float>::infinity();
  ASSERT_TRUE(editor::setCropScaleRatio(upToDate(), s.services, block, endless).has_value());
  // Infinity does not end up at that lower limit: the scale is the neutral 1.
  EXPECT_FLOAT_EQ(r().get<types::Crop>(block).scaleX, 1.0f);

  // This block never gets the frame that croppable() writes, and without one there is nothing to
  // zoom about, so the call reports an error with a message.
  const ecs::Entity unlaid = s.block();
  const auto failed = editor::setCropScaleRatio(upToDate(), s.services, unlaid, 2.0f);
  ASSERT_FALSE(failed.has_value());
  EXPECT_FALSE(failed.error().empty());
}

TEST_F(CropTest, ContentFillModeFollowsTheFrame) {
  const ecs::Entity block = croppable(100, 50, types::ContentFillMode::Cover);
  // A crop that does not fit the Cover mode, so that the call has something to correct.
  r().emplace<types::Crop>(block, types::Crop{3, 3, 0, -1, -1});
  utils::applyContentFillMode(s.services, block);
  const types::Crop fitted = r().get<types::Crop>(block);
  EXPECT_NE(fitted, (types::Crop{3, 3, 0, -1, -1}));
  EXPECT_TRUE(finite(fitted));

  // Running the fit again gives the same crop and must not write it, since each write would signal
  // a change to listeners although nothing changed.
  int updates = 0;
  [[maybe_unused]] auto counting = r().onUpdate<types::Crop>().connectCallable([&](ecs::Registry&, ecs::Entity) { ++updates; });
  utils::applyContentFillMode(s.services, block);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(r().get<types::Crop>(block), fitted);

  // Crop mode keeps the user's crop; a degenerate frame stores no NaN.
  const ecs::Entity user = croppable(100, 50, types::ContentFillMode::Crop);
  r().emplace<types::Crop>(user, types::Crop{3, 3, 0, -1, -1});
  utils::applyContentFillMode(s.services, user);
  EXPECT_EQ(r().get<types::Crop>(user), (types::Crop{3, 3, 0, -1, -1}));
  const ecs::Entity flat = croppable(0, 0, types::ContentFillMode::Cover);
  utils::applyContentFillMode(s.services, flat);
  // Both outcomes are accepted for a frame of 0 by 0: no crop stored at all, or one with finite
  // numbers.
  if (const auto* crop = r().tryGet<types::Crop>(flat)) {
    EXPECT_TRUE(finite(*crop));
  }
}

TEST_F(CropTest, TheDefaultPostLayoutOfABlockTypeFitsItsContentFill) {
  const types::Crop stale{3, 3, 0, -1, -1};
  const ecs::Entity laidOut = croppable(100, 50, types::ContentFillMode::Cover);
  r().emplace<types::Crop>(laidOut, stale);
  // postLayout should have the same effect as calling applyContentFillMode directly, so the second
  // block gets the direct call and the two crops are compared.
  FrameBlock{}.postLayout(s.services, laidOut);

  const ecs::Entity fitted = croppable(100, 50, types::ContentFillMode::Cover);
  r().emplace<types::Crop>(fitted, stale);
  utils::applyContentFillMode(s.services, fitted);
  // Without this check the comparison below would also pass if neither call had touched the stale
  // crop.
  ASSERT_NE(r().get<types::Crop>(fitted), stale);
  EXPECT_EQ(r().get<types::Crop>(laidOut), r().get<types::Crop>(fitted));
}

// A picture of a size, nothing more.
class SizedPicture final : public compute::IImage {
 public:
  // The size is all that the fill dimensions need from an image, so no pixels are provided.
  SizedPicture(float width, float height) : width_(width), height_(height) {}
  compute::ImageType getType() const override { return compute::ImageType::Raster; }
  float getWidth() const override { return width_; }
  float getHeight() const override { return height_; }

 private:
  float width_;
  float height_;
};

TEST_F(CropTest, APixelStreamFillsWithItsPictureTurnedByItsOrientation) {
  const ecs::Entity block = croppable(100, 100, types::ContentFillMode::Cover);
  const ecs::Entity fill = r().get<Fill>(block).value;
  const DesignBlockFrame frame{{0, 0, 0}, {100, 100, 0}};
  r().emplace<PixelStreamFill>(fill);
  // Without an image there is no size to report, and the result is empty rather than 0 by 0.
  EXPECT_EQ(layout::fillSourceDimensions(s.services, *s.scene, fill, frame), std::nullopt) << "no picture yet";
  r().patch<PixelStreamFill>(fill, [](PixelStreamFill& p) { p.image = std::make_shared<SizedPicture>(1920, 1080); });
  // [orientation, size]: 2, 3, 6 and 7 stand the picture on its side.
  for (const auto& [orientation, size] : {std::pair{0u, glm::vec2(1920, 1080)}, std::pair{6u, glm::vec2(1080, 1920)},
                                          std::pair{3u, glm::vec2(1080, 1920)}, std::pair{1u, glm::vec2(1920, 1080)}}) {
    r().patch<PixelStreamFill>(fill, [o = orientation](PixelStreamFill& p) { p.orientation = types::ExifOrientation(o); });
    // The sideways orientations swap width and height, so 1920 by 1080 becomes 1080 by 1920.
    EXPECT_EQ(layout::fillSourceDimensions(s.services, *s.scene, fill, frame), std::optional(size)) << orientation;
  }
  // These are the numbers of the enum, not those of the EXIF tag, where 3 is a half turn that
  // keeps the sides. 8 is not known here and gives no size, even though the picture is present.
  r().patch<PixelStreamFill>(fill, [](PixelStreamFill& p) { p.orientation = types::ExifOrientation(8); });
  EXPECT_EQ(layout::fillSourceDimensions(s.services, *s.scene, fill, frame), std::nullopt) << "unknown orientation";
  // Cover of a landscape stream in a square frame: as wide as its aspect.
  r().patch<PixelStreamFill>(fill, [](PixelStreamFill& p) { p.orientation = types::ExifOrientation::Up; });
  utils::applyContentFillMode(s.services, block);
  // To cover the square, the height fits exactly with scale 1 and the width overhangs by 1920 /
  // 1080, about 1.778.
  EXPECT_NEAR(r().get<types::Crop>(block).scaleX, 1920.0f / 1080.0f, 1e-4f);
  EXPECT_NEAR(r().get<types::Crop>(block).scaleY, 1.0f, 1e-6f);
}

TEST_F(CropTest, FrameResizeKeepsCoverAndIgnoresContain) {
  const ecs::Entity contain = croppable(100, 100, types::ContentFillMode::Contain);
  r().emplace<types::Crop>(contain, types::Crop{2, 2, 0, -0.5f, -0.5f});
  // The old size comes first, then the new one: the frame grows from 100 by 100 to 200 by 100. In
  // Contain mode the crop must stay exactly as it was.
  utils::adjustCropToFrameResize(s.services, *s.scene, contain, 100, 100, 200, 100);
  EXPECT_EQ(r().get<types::Crop>(contain), (types::Crop{2, 2, 0, -0.5f, -0.5f}));

  const ecs::Entity cover = croppable(100, 100, types::ContentFillMode::Cover);
  r().emplace<types::Crop>(cover, types::Crop{2, 2, 0, -0.5f, -0.5f});
  utils::adjustCropToFrameResize(s.services, *s.scene, cover, 100, 100, 200, 100);
  const types::Crop resized = r().get<types::Crop>(cover);
  EXPECT_TRUE(finite(resized));
  // Content of scale s shifted by t spans t to t + s and fills the frame from 0 to 1 only if t is
  // at most 0 and at least 1 - s. For a scale of 2 that allows -1 to 0. The small margin absorbs
  // rounding.
  EXPECT_GE(resized.translationX, 1.0f - resized.scaleX - 1e-6f);
  EXPECT_LE(resized.translationX, 0.0f);
  EXPECT_GE(resized.translationY, 1.0f - resized.scaleY - 1e-6f);
  EXPECT_LE(resized.translationY, 0.0f);

  // An unusable new width leaves the crop as the last valid resize made it.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity()}) {
    utils::adjustCropToFrameResize(s.services, *s.scene, cover, 100, 100, bad, 100);
    EXPECT_EQ(r().get<types::Crop>(cover), resized);
  }
}

TEST_F(CropTest, CoveringTheParent) {
  const ecs::Entity scene = r().create();
  // The scene entity supplies the design unit and the DPI that the tolerance depends on, which the
  // end of this test changes.
  r().emplace<scene::SceneTag>(scene);
  r().emplace<SceneProps>(scene);
  const ecs::Entity parent = s.block();
  r().emplace<layout::Size>(parent, layout::Size(200.0f, 100.0f));
  r().emplace<layout::Margin>(parent, layout::Margin{10, 10, 10, 10});
  // The place is written twice, as layout::Position and as the LocalToParent matrix, and the two
  // must agree because no layout pass derives one from the other here.
  auto child = [&](float x, float y, float w, float h) {
    const ecs::Entity e = s.block();
    r().emplace<layout::Position>(e, layout::Position(x, y));
    r().emplace<layout::Size>(e, layout::Size(w, h));
    r().emplace<DesignBlockFrame>(e, DesignBlockFrame{{0, 0, 0}, {w, h, 0}});
    r().emplace<scene::LocalToParent>(e, scene::LocalToParent{glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0))});
    return e;
  };
  EXPECT_TRUE(utils::coversParent(s.services, child(0, 0, 200, 100), parent, scene));
  // This child reaches 10 beyond each side and so fills the margin too; the one before shows that
  // covering the bare size of 200 by 100 is enough.
  EXPECT_TRUE(utils::coversParent(s.services, child(-10, -10, 220, 120), parent, scene));
  // An offset of 0.05 is within the tolerance, while the gap of 2 in the next line is not,
  // although that child's right edge still lines up at 2 + 198 = 200.
  EXPECT_TRUE(utils::coversParent(s.services, child(0.05f, 0, 200, 100), parent, scene));
  EXPECT_FALSE(utils::coversParent(s.services, child(2, 0, 198, 100), parent, scene));
  const ecs::Entity turned = child(0, 0, 200, 100);
  // Turned by 45 degrees, a child of the same size leaves the parent's corners bare. The matrix
  // remains a pure translation, so the rotation has to be read from this component.
  r().emplace<scene::EulerRotation>(turned, scene::EulerRotation{{0, 0, std::numbers::pi_v<float> / 4}});
  EXPECT_FALSE(utils::coversParent(s.services, turned, parent, scene));
  const ecs::Entity page = child(0, 0, 200, 100);
  // The geometry equals that of the first child, which passed, so the page tag alone causes the
  // refusal.
  r().emplace<PageTag>(page);
  EXPECT_FALSE(utils::coversParent(s.services, page, parent, scene));
  // A DPI of 0 is no reason for a non-finite tolerance.
  r().patch<SceneProps>(scene, [](SceneProps& p) {
    // Millimetres bring the DPI into the conversion, so that a DPI of 0 matters at all.
    p.designUnit = types::DesignUnit::Millimeter;
    p.dpi = 0.0f;
  });
  // An exact fit must still count as covering; with a NaN tolerance its comparisons would be
  // false.
  EXPECT_TRUE(utils::coversParent(s.services, child(0, 0, 200, 100), parent, scene));
}

}  // namespace
}  // namespace qor::designblocks
