// The crop, content fill mode and crop fitting methods of the facade: the
// block check, scope and value checks in their order, the stored crop, the
// switch to Crop mode, the page size swap, the flips and the fitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "api/tests/geometry_test_support.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/editor_components.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::testing {
namespace {

using types::ContentFillMode;
using types::Crop;

// Calls the facade's crop methods on blocks of known size and then inspects the stored crop and
// fill mode in the registry. A crop lists its two scales, the rotation and the two translations,
// with translations given as fractions of the frame, so 1 is a full width or height. Starting
// states are written straight into the registry, which bypasses the facade's checks and mode
// switch. Each test therefore sets both crop and mode where they matter, and tests of refusals
// also look at what was left behind.
class CropTest : public GeometryTest {
 public:
  // The base setup has to run first, because the block is created in the page it provides. The 200
  // x 100 frame is deliberately not square, so mixing up width and height shows in the results.
  void SetUp() override {
    GeometryTest::SetUp();
    block = graphicAt(page, 10.0f, 20.0f, 200.0f, 100.0f);
  }

  // Works whether or not the block already has a crop, and leaves the fill mode as it is.
  void setCrop(Block b, const Crop& crop) { reg().emplaceOrReplace<Crop>(toEntity(b), crop); }
  // Gives null for a block without a crop, which is how tests see that a call created none. The
  // pointer leads into the registry, so it is fetched anew after each call.
  const Crop* cropOf(Block b) { return reg().tryGet<Crop>(toEntity(b)); }
  ContentFillMode modeOf(Block b) { return reg().get<ContentFillMode>(toEntity(b)); }
  // Replaces an existing mode, so it is not for a block whose mode has been removed.
  void setMode(Block b, ContentFillMode mode) { reg().replace<ContentFillMode>(toEntity(b), mode); }

  Block block = 0;
};

// Takes a pointer so that a missing crop is reported as a failure. The assertion leaves only this
// helper, before the null pointer is used; the calling test carries on.
void expectCrop(const Crop* crop, const Crop& expected) {
  ASSERT_NE(crop, nullptr);
  EXPECT_NEAR(crop->scaleX, expected.scaleX, 1e-5f);
  EXPECT_NEAR(crop->scaleY, expected.scaleY, 1e-5f);
  EXPECT_NEAR(crop->rotation, expected.rotation, 1e-5f);
  EXPECT_NEAR(crop->translationX, expected.translationX, 1e-5f);
  EXPECT_NEAR(crop->translationY, expected.translationY, 1e-5f);
}

TEST_F(CropTest, SupportsCropFollowsRenderBlocksCroppabilityAndTheComponent) {
  EXPECT_EQ(idOf(qor().supportsCrop(9999)), "BLOCK.UNKNOWN");
  EXPECT_FALSE(qor().supportsCrop(block).value());  // a graphic without a croppable fill
  const Block fill = fillBlock();
  setCrop(fill, Crop{});
  EXPECT_FALSE(qor().supportsCrop(fill).value());  // render blocks never, even with a Crop
  // The component alone is enough for a graphic: nothing else about the block changed since the
  // first check gave false.
  setCrop(block, Crop{});
  EXPECT_TRUE(qor().supportsCrop(block).value());
}

// The values are those of a default Crop{}: scale 1, no rotation and no translation.
TEST_F(CropTest, GettersWithoutACropGiveTheNeutralCrop) {
  EXPECT_EQ(qor().getCropScaleX(block).value(), 1.0f);
  EXPECT_EQ(qor().getCropScaleY(block).value(), 1.0f);
  EXPECT_EQ(qor().getCropRotation(block).value(), 0.0f);
  EXPECT_EQ(qor().getCropTranslationX(block).value(), 0.0f);
  EXPECT_EQ(qor().getCropTranslationY(block).value(), 0.0f);
  EXPECT_EQ(qor().getCropScaleRatio(block).value(), 1.0f);
  EXPECT_EQ(idOf(qor().getCropScaleX(9999)), "BLOCK.UNKNOWN");
  EXPECT_EQ(cropOf(block), nullptr);  // reading creates nothing
}

TEST_F(CropTest, ValueSettersStoreOneFieldAndSwitchToCrop) {
  // Pairs a setter with its getter through member pointers, so one loop covers all four
  // properties.
  struct Case {
    const char* name;
    QORResult<void> (QOR::*set)(Block, float);
    QORResult<float> (QOR::*get)(Block);
    Crop expected;
  };
  // Only the field being set differs from the neutral crop, so a setter that wrote to a second
  // field would fail the comparison.
  const Case cases[] = {
      {"scaleX", &QOR::setCropScaleX, &QOR::getCropScaleX, Crop{-0.5f, 1, 0, 0, 0}},
      {"scaleY", &QOR::setCropScaleY, &QOR::getCropScaleY, Crop{1, -0.5f, 0, 0, 0}},
      {"translationX", &QOR::setCropTranslationX, &QOR::getCropTranslationX, Crop{1, 1, 0, -0.5f, 0}},
      {"translationY", &QOR::setCropTranslationY, &QOR::getCropTranslationY, Crop{1, 1, 0, 0, -0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh block per case starts without a crop and in Cover, so nothing carries over from the
    // previous setter.
    const Block b = graphicAt(page, 0, 0, 200, 100);
    EXPECT_EQ(modeOf(b), ContentFillMode::Cover);
    // A negative value is legal here: as a scale it mirrors the content, as a translation it moves
    // it left or up.
    ASSERT_TRUE((qor().*c.set)(b, -0.5f).hasValue());
    expectCrop(cropOf(b), c.expected);
    EXPECT_EQ((qor().*c.get)(b).value(), -0.5f);
    EXPECT_EQ(modeOf(b), ContentFillMode::Crop);
    EXPECT_TRUE(qor().supportsCrop(b).value());

    // Non-finite values are refused as a whole. The crop is compared again after the loop to show
    // that none of them was stored.
    for (const float bad : {kNaN, kInf, -kInf}) {
      auto refused = (qor().*c.set)(b, bad);
      EXPECT_EQ(idOf(refused), "BLOCK.VALUE_NOT_FINITE");
    }
    expectCrop(cropOf(b), c.expected);
    EXPECT_EQ(idOf((qor().*c.set)(9999, 1.0f)), "BLOCK.UNKNOWN");
  }
}

TEST_F(CropTest, TheScopeIsCheckedBeforeTheValue) {
  denyLayerScope(&types::GlobalScopes::Layer::crop);
  // The value is bad as well, so getting the scope error shows which check comes first.
  EXPECT_EQ(idOf(qor().setCropScaleX(block, kNaN)), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(idOf(qor().setCropRotation(block, 1.0f)), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(idOf(qor().setCropScaleRatio(block, 2.0f)), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(idOf(qor().adjustCropToFillFrame(block, 1.0f)), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(idOf(qor().resetCrop(block)), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(idOf(qor().setContentFillMode(block, ContentFillMode::Crop)), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(idOf(qor().setCropAspectRatioLocked(block, true)), "BLOCK.SCOPE_PERMISSION_DENIED");
  // None of the refused calls may leave a crop behind, not even a neutral one.
  EXPECT_EQ(cropOf(block), nullptr);
  // Flipping the crop asks for no scope.
  EXPECT_TRUE(qor().flipCropHorizontal(block).hasValue());
}

TEST_F(CropTest, ScaleRatio) {
  setCrop(block, Crop{-2.0f, 0.5f, 0, 0, 0});
  setMode(block, ContentFillMode::Crop);
  // The scales -2 and 0.5 give 0.5, the smaller magnitude, and not -2, the smaller signed value.
  EXPECT_EQ(qor().getCropScaleRatio(block).value(), 0.5f);

  // The current ratio changes nothing, not even the mode.
  setMode(block, ContentFillMode::Cover);
  ASSERT_TRUE(qor().setCropScaleRatio(block, 0.5f).hasValue());
  expectCrop(cropOf(block), Crop{-2.0f, 0.5f, 0, 0, 0});
  EXPECT_EQ(modeOf(block), ContentFillMode::Cover);

  // Doubling keeps the signs and the content point under the frame centre.
  setCrop(block, Crop{1, 1, 0, 0, 0});
  // The centre lies at 0.5 of the frame. Doubling puts that content point at 1, so a translation
  // of 0.5 - 1 = -0.5 brings it back on both axes.
  ASSERT_TRUE(qor().setCropScaleRatio(block, 2.0f).hasValue());
  expectCrop(cropOf(block), Crop{2, 2, 0, -0.5f, -0.5f});
  EXPECT_EQ(modeOf(block), ContentFillMode::Crop);

  // A ratio of 0 or below counts as 1e-7: finite, tiny, never zero.
  ASSERT_TRUE(qor().setCropScaleRatio(block, -3.0f).hasValue());
  // The tolerance is one percent of the expected value; a wider one would let zero pass.
  EXPECT_NEAR(qor().getCropScaleRatio(block).value(), 1e-7f, 1e-9f);
  // NaN is refused and not raised to the minimum as negative ratios are.
  EXPECT_EQ(idOf(qor().setCropScaleRatio(block, kNaN)), "BLOCK.VALUE_NOT_FINITE");
}

TEST_F(CropTest, RotationTurnsAboutTheFrameCentreAndKeepsTheMode) {
  // The turned origin is stored as a share of the frame: 150 / 200 = 0.75 across and -50 / 100 =
  // -0.5 down.
  ASSERT_TRUE(qor().setCropRotation(block, std::numbers::pi_v<float> / 2.0f).hasValue());
  // (0, 0) relative to the centre of a 200 x 100 frame is (-100, -50);
  // turned a quarter it is (50, -100), so the origin lands at (150, -50).
  expectCrop(cropOf(block), Crop{1, 1, std::numbers::pi_v<float> / 2.0f, 0.75f, -0.5f});
  // The scale, translation and ratio setters switch the mode to Crop; rotation does not.
  EXPECT_EQ(modeOf(block), ContentFillMode::Cover);
  EXPECT_NEAR(qor().getCropRotation(block).value(), std::numbers::pi_v<float> / 2.0f, 1e-6f);

  // Without a frame to read the call fails, and the crop it added stays.
  const Block detached = detachedGraphic();
  // The turn needs the frame's size to find the centre. That read fails only after the crop was
  // added, so a failed call can still change the block.
  EXPECT_EQ(idOf(qor().setCropRotation(detached, 1.0f)), "BLOCK.NOT_ATTACHED_TO_SCENE");
  expectCrop(cropOf(detached), Crop{});
}

TEST_F(CropTest, QuarterTurnsOfAPageCropSwapItsSizeWhenTheSettingIsOn) {
  const float pi = std::numbers::pi_v<float>;
  struct Case {
    float angle;
    bool swapped;
  };
  settings().page.flipDimensionsOn90DegreeCropRotation = true;
  // Odd multiples of a quarter turn swap the sides, in either direction and also beyond a half
  // turn. A half turn leaves them as they are.
  for (const Case c : {Case{pi / 2, true}, Case{-pi / 2, true}, Case{3 * pi / 2, true}, Case{pi, false}}) {
    SCOPED_TRACE(c.angle);
    // An earlier case may have left the page at 600 x 800, so size and crop are both set back
    // before each turn.
    place(page, 0, 0, 800, 600);
    setCrop(page, Crop{});
    // Brings the page's frame in line with the restored size before the rotation works with it.
    api->update();
    ASSERT_TRUE(qor().setCropRotation(page, c.angle).hasValue());
    EXPECT_EQ(qor().getWidth(page).value(), c.swapped ? 600.0f : 800.0f);
    EXPECT_EQ(qor().getHeight(page).value(), c.swapped ? 800.0f : 600.0f);
  }
  // The same quarter turn with the setting off must leave the width alone, which ties the swap to
  // the setting and not to the angle.
  settings().page.flipDimensionsOn90DegreeCropRotation = false;
  place(page, 0, 0, 800, 600);
  setCrop(page, Crop{});
  api->update();
  ASSERT_TRUE(qor().setCropRotation(page, pi / 2).hasValue());
  EXPECT_EQ(qor().getWidth(page).value(), 800.0f);
}

TEST_F(CropTest, FlipsMirrorTheContentInPlaceAndAskForAnUndoStep) {
  // Scaling by -1 sends the content from 0..1 to -1..0, and a translation of 1 moves it back over
  // the frame. That is why the flip changes both fields.
  ASSERT_TRUE(qor().flipCropHorizontal(block).hasValue());
  expectCrop(cropOf(block), Crop{-1, 1, 0, 1, 0});
  EXPECT_EQ(modeOf(block), ContentFillMode::Cover);  // a present mode stays
  const ecs::Entity sceneEntity = toEntity(sceneId);
  // The request for an undo step and its name are kept on the scene's entity, not on the flipped
  // block.
  EXPECT_TRUE(reg().allOf<editor::NeedsHistorySnapshotTag>(sceneEntity));
  EXPECT_EQ(reg().get<editor::HistoryEditName>(sceneEntity).value, "action.block.flipX");
  ASSERT_TRUE(qor().flipCropHorizontal(block).hasValue());
  expectCrop(cropOf(block), Crop{});

  ASSERT_TRUE(qor().flipCropVertical(block).hasValue());
  expectCrop(cropOf(block), Crop{1, -1, 0, 0, 1});
  // The later flip replaces the name left by the horizontal ones.
  EXPECT_EQ(reg().get<editor::HistoryEditName>(sceneEntity).value, "action.block.flipY");

  // A rotated, zoomed crop flipped twice comes back.
  const Crop turned{2.0f, 1.5f, 0.3f, -0.2f, -0.4f};
  setCrop(block, turned);
  // With rotation and zoom involved, a flip must still be its own inverse. An error in the
  // recomputed rotation or translation would remain after the second call.
  ASSERT_TRUE(qor().flipCropVertical(block).hasValue());
  ASSERT_TRUE(qor().flipCropVertical(block).hasValue());
  expectCrop(cropOf(block), turned);

  // A block without the mode gets Crop.
  reg().remove<ContentFillMode>(toEntity(block));
  ASSERT_TRUE(qor().flipCropHorizontal(block).hasValue());
  EXPECT_EQ(modeOf(block), ContentFillMode::Crop);

  EXPECT_EQ(idOf(qor().flipCropHorizontal(9999)), "BLOCK.UNKNOWN");
  // A fill block keeps no crop in its document.
  const Block fill = fillBlock();
  EXPECT_EQ(idOf(qor().flipCropVertical(fill)), "EDITOR.CROP_ELEMENT_NOT_CROPPABLE");
  // Unlike the failed rotation of a detached block, this refusal comes before a crop is added.
  EXPECT_EQ(cropOf(fill), nullptr);
}

// With the setting on, the blocks of a page stay on their spot of its fill:
// mirroring the page's crop mirrors them within the page.
TEST_F(CropTest, APagesBlocksFollowItsMirroredContentWhenTheSettingIsOn) {
  // The round with the setting off comes first and shows that the block stays put when only the
  // page's content is mirrored.
  for (const bool follow : {false, true}) {
    settings().page.moveChildrenWhenCroppingFill = follow;
    place(block, 10, 20, 200, 100);
    // Gives each round an unmirrored block, so the scale checked at the end can only come from
    // this round's flip.
    reg().emplaceOrReplace<scene::Scale>(toEntity(block), scene::Scale{glm::vec3(1.0f)});
    setCrop(page, Crop{});
    api->update();
    ASSERT_TRUE(qor().flipCropHorizontal(page).hasValue());
    api->update();
    // The left edge at 10 is mirrored within the 800 wide page to 800 - 10 = 790. With an x scale
    // of -1 the block extends left from there and covers 590 to 790, the mirror image of 10 to
    // 210.
    EXPECT_NEAR(qor().getPositionX(block).value(), follow ? 790.0f : 10.0f, 1e-3f) << follow;
    EXPECT_EQ(reg().get<scene::Scale>(toEntity(block)).value.x, follow ? -1.0f : 1.0f) << follow;
  }
  settings().page.moveChildrenWhenCroppingFill = false;
}

TEST_F(CropTest, AdjustCropToFillFrameZoomsToTheCoveringCropWithAMinimum) {
  struct Case {
    const char* name;
    Crop start;
    float minScaleRatio;
    Crop expected;
  };
  const float root2 = std::sqrt(2.0f);
  const float quarter = std::numbers::pi_v<float> / 4.0f;
  // Without rotation a centred crop of scale s has the translation (1 - s) / 2: -0.5 for 2, -0.25
  // for 1.5 and 0.25 for 0.5. With a mirrored x scale it is (1 + s) / 2, which gives 1.5 for 2 and
  // 1 for 1.
  const Case cases[] = {
      // Twice over, centred: down to just covering about the centre.
      {"shrinks", Crop{2, 2, 0, -0.5f, -0.5f}, 0.0f, Crop{1, 1, 0, 0, 0}},
      {"negative minimum is none", Crop{2, 2, 0, -0.5f, -0.5f}, -5.0f, Crop{1, 1, 0, 0, 0}},
      {"minimum wins", Crop{2, 2, 0, -0.5f, -0.5f}, 1.5f, Crop{1.5f, 1.5f, 0, -0.25f, -0.25f}},
      {"mirroring stays", Crop{-2, 2, 0, 1.5f, -0.5f}, 0.0f, Crop{-1, 1, 0, 1, 0}},
      // Too small: the content grows (and moves) until it covers.
      {"grows", Crop{0.5f, 0.5f, 0, 0.25f, 0.25f}, 0.0f, Crop{1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCrop(block, c.start);
    ASSERT_TRUE(qor().adjustCropToFillFrame(block, c.minScaleRatio).hasValue());
    expectCrop(cropOf(block), c.expected);
    EXPECT_EQ(modeOf(block), ContentFillMode::Crop);
    // Goes back to Cover so that the next case's mode check cannot pass on what this one left.
    setMode(block, ContentFillMode::Cover);
  }

  // A turned crop on a square frame needs sqrt(2) to cover.
  const Block square = graphicAt(page, 0, 0, 100, 100);
  // Turned by 45 degrees about its origin, the unit content has its centre at (0, sqrt(2) / 2).
  // This translation moves it to (0.5, 0.5), so the crop starts centred and only its scale is too
  // small.
  setCrop(square, Crop{1, 1, quarter, 0.5f, 0.5f - root2 / 2.0f});
  // To cover the unit frame, content turned by 45 degrees needs sides of cos + sin = sqrt(2), so
  // the scale grows from 1 to about 1.414.
  ASSERT_TRUE(qor().adjustCropToFillFrame(square, 0.0f).hasValue());
  EXPECT_NEAR(cropOf(square)->scaleX, root2, 1e-4f);
  EXPECT_NEAR(cropOf(square)->scaleY, root2, 1e-4f);

  // A crop scaled to nothing starts over at scale 1; nothing infinite.
  setCrop(block, Crop{0, 0, 0, 0, 0});
  ASSERT_TRUE(qor().adjustCropToFillFrame(block, 1.0f).hasValue());
  expectCrop(cropOf(block), Crop{1, 1, 0, 0, 0});

  EXPECT_EQ(idOf(qor().adjustCropToFillFrame(block, kNaN)), "BLOCK.VALUE_NOT_FINITE");
  const Block fill = fillBlock();
  EXPECT_EQ(idOf(qor().adjustCropToFillFrame(fill, 1.0f)), "EDITOR.CROP_ELEMENT_NOT_CROPPABLE");
  EXPECT_EQ(cropOf(fill), nullptr);
}

TEST_F(CropTest, ResetCropReturnsToTheNeutralCropInCover) {
  // All five fields differ from the neutral crop, so one that the reset skipped would show.
  setCrop(block, Crop{-2.0f, 3.0f, 0.4f, 0.1f, 0.2f});
  setMode(block, ContentFillMode::Crop);
  ASSERT_TRUE(qor().resetCrop(block).hasValue());
  expectCrop(cropOf(block), Crop{});
  EXPECT_EQ(modeOf(block), ContentFillMode::Cover);

  reg().remove<ContentFillMode>(toEntity(block));
  // The reset adds the missing mode as Cover, whereas a flip in the same situation adds Crop.
  ASSERT_TRUE(qor().resetCrop(block).hasValue());
  EXPECT_EQ(modeOf(block), ContentFillMode::Cover);
  EXPECT_EQ(idOf(qor().resetCrop(9999)), "BLOCK.UNKNOWN");
}

TEST_F(CropTest, ContentFillModeAndAlignments) {
  EXPECT_TRUE(qor().supportsContentFillMode(block).value());
  EXPECT_EQ(qor().getContentFillMode(block).value(), ContentFillMode::Cover);
  EXPECT_EQ(qor().getContentFillHorizontalAlignment(block).value(), types::HorizontalContentFillAlignment::Center);
  EXPECT_EQ(idOf(qor().supportsContentFillMode(9999)), "BLOCK.UNKNOWN");

  const Block fill = fillBlock();
  EXPECT_FALSE(qor().supportsContentFillMode(fill).value());
  // The getter reports the absent component, while the setters below report the feature as
  // unsupported, so callers meet different ids for the same block.
  EXPECT_EQ(idOf(qor().getContentFillMode(fill)), "BLOCK.MISSING_REQUESTED_COMPONENT");
  EXPECT_EQ(idOf(qor().setContentFillMode(fill, ContentFillMode::Cover)), "BLOCK.CONTENT_FILL_MODE_UNSUPPORTED");
  EXPECT_EQ(idOf(qor().setContentFillVerticalAlignment(fill, types::VerticalContentFillAlignment::Top)),
            "BLOCK.CONTENT_FILL_ALIGNMENT_UNSUPPORTED");
  // The refused setter must not have added the mode, or the fill would seem to support it from
  // then on.
  EXPECT_FALSE(reg().allOf<ContentFillMode>(toEntity(fill)));

  // The mode without the alignment components.
  reg().remove<types::HorizontalContentFillAlignment>(toEntity(block));
  EXPECT_EQ(idOf(qor().setContentFillHorizontalAlignment(block, types::HorizontalContentFillAlignment::Left)),
            "BLOCK.CONTENT_FILL_ALIGNMENT_UNSUPPORTED");
  // Each axis depends on its own component, so the vertical alignment still works after the
  // horizontal one was removed.
  ASSERT_TRUE(qor().setContentFillVerticalAlignment(block, types::VerticalContentFillAlignment::Bottom).hasValue());
  EXPECT_EQ(qor().getContentFillVerticalAlignment(block).value(), types::VerticalContentFillAlignment::Bottom);

  // Crop to Contain stores the mode and leaves the crop alone.
  setMode(block, ContentFillMode::Crop);
  setCrop(block, Crop{2, 2, 0, -0.5f, -0.5f});
  ASSERT_TRUE(qor().setContentFillMode(block, ContentFillMode::Contain).hasValue());
  EXPECT_EQ(modeOf(block), ContentFillMode::Contain);
  expectCrop(cropOf(block), Crop{2, 2, 0, -0.5f, -0.5f});

  // Leaving Cover for Crop keeps mirroring and rotation, and starts the
  // scale and translation afresh.
  setMode(block, ContentFillMode::Cover);
  setCrop(block, Crop{-3, 2, 0.25f, 0.4f, 0.1f});
  // The scales -3 and 2 become -1 and 1, keeping only their signs, and the rotation of 0.25 stays.
  ASSERT_TRUE(qor().setContentFillMode(block, ContentFillMode::Crop).hasValue());
  expectCrop(cropOf(block), Crop{-1, 1, 0.25f, 0, 0});
  EXPECT_EQ(modeOf(block), ContentFillMode::Crop);
}

TEST_F(CropTest, AspectRatioLock) {
  EXPECT_FALSE(qor().isCropAspectRatioLocked(block).value());
  ASSERT_TRUE(qor().setCropAspectRatioLocked(block, true).hasValue());
  EXPECT_TRUE(qor().isCropAspectRatioLocked(block).value());
  ASSERT_TRUE(qor().setCropAspectRatioLocked(block, false).hasValue());
  EXPECT_FALSE(qor().isCropAspectRatioLocked(block).value());
  // The lock methods report an invalid id as not valid, where the other crop methods call it
  // unknown.
  EXPECT_EQ(idOf(qor().isCropAspectRatioLocked(9999)), "BLOCK.NOT_VALID");
  EXPECT_EQ(idOf(qor().setCropAspectRatioLocked(9999, true)), "BLOCK.NOT_VALID");
}

TEST_F(CropTest, CropAndContentFillKeysUseTheFacade) {
  ASSERT_TRUE(qor().setEnum(block, "contentFill/mode", "Contain").hasValue());
  EXPECT_EQ(modeOf(block), ContentFillMode::Contain);
  EXPECT_EQ(qor().getEnum(block, "contentFill/verticalAlignment").value(), "Center");
  // A name that is not among the mode's values is refused with an error of its own.
  EXPECT_EQ(idOf(qor().setEnum(block, "contentFill/mode", "Fill")), "BLOCK.PROPERTY_INVALID_ENUM_VALUE_CHOICES");

  auto keys = qor().findAllProperties(block).value();
  // The crop keys are not listed while the block has no crop, yet the next line can set one of
  // them.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "crop/scaleX"), 0);
  ASSERT_TRUE(qor().setFloat(block, "crop/scaleX", 2.0f).hasValue());
  EXPECT_EQ(qor().getFloat(block, "crop/scaleX").value(), 2.0f);
  // Writing through the key switches the mode just as calling the setter does.
  EXPECT_EQ(modeOf(block), ContentFillMode::Crop);
  // The list is fetched again, because the earlier one was taken before the block had a crop.
  keys = qor().findAllProperties(block).value();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "crop/scaleX"), 1);
  // The finite check applies to writes through a key as well.
  EXPECT_EQ(idOf(qor().setFloat(block, "crop/translationY", kNaN)), "BLOCK.VALUE_NOT_FINITE");
}

}  // namespace
}  // namespace qor::testing
