// The camera through the facade and its systems: zoom levels by design unit,
// the view actions and the mouse wheel, zoom auto-fit, camera animation and
// camera clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/tests/geometry_test_support.h"
#include "engine/core/action_registry.h"
#include "engine/ecs/meta_any.h"
#include "engine/model/editor/camera_commands.h"
#include "engine/editor/camera/zoom_auto_fit.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/designblocks/camera/camera_zoom.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/inputs/mouse_wheel_event.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

// These tests move the camera through facade calls, named actions, wheel events and an engine
// command, then read the zoom and position from the camera entity's components. The position is
// the centre of the view in design units, and the zoom is stored in pixels per design unit. Direct
// zoom calls, actions and wheel events are checked at once, whereas auto-fit, running animations,
// queued zooms and zoom clamping are checked after an update. The helpers look the camera up from
// the scene on each call, so no reference to it is kept between steps.
class CameraTest : public GeometryTest {
 protected:
  ecs::Entity camera() { return scene::findCameraOfScene(scene(), toEntity(sceneId)); }
  designblocks::Camera& cameraProps() { return reg().get<designblocks::Camera>(camera()); }
  // Leaves position and zoom alone, just as placeCamera leaves the resolution alone, so the two
  // can be called in either order.
  void setView(float width, float height, float pixelRatio = 1.0f) {
    reg().patch<designblocks::Camera>(camera(), [&](designblocks::Camera& c) {
      c.resolution = {width, height};
      c.pixelRatio = pixelRatio;
    });
  }
  // Writes the components directly, past the checks of setZoomLevel and without switching auto-fit
  // off.
  void placeCamera(float x, float y, float zoom) {
    reg().patch<layout::Position>(camera(), [&](layout::Position& p) {
      p.left = layout::LayoutValue::designUnits(x);
      p.top = layout::LayoutValue::designUnits(y);
    });
    reg().patch<designblocks::Camera>(camera(), [&](designblocks::Camera& c) { c.zoomLevel = zoom; });
  }
  float cameraX() { return reg().get<layout::Position>(camera()).left.value; }
  float cameraY() { return reg().get<layout::Position>(camera()).top.value; }
  std::string runAction(const std::string& key, const std::string& arguments) {
    std::string answer = "<none>";
    services().get<core::ActionRegistry>().runAction(
        key, arguments, [&](const std::string& result, const std::optional<std::string>&) { answer = result; });
    return answer;
  }
};

TEST_F(CameraTest, ZoomLevelIsMeasuredInTheScenesDesignUnit) {
  ASSERT_TRUE(qor().setZoomLevel(sceneId, 2.0f).hasValue());
  EXPECT_FLOAT_EQ(cameraProps().zoomLevel, 2.0f);
  // At 300 dpi a millimetre is 300 / 25.4 = 11.81 pixels, so level 1 is stored as 11.81, and
  // getZoomLevel divides that factor out again.
  reg().patch<designblocks::SceneProps>(toEntity(sceneId), [](designblocks::SceneProps& p) {
    p.designUnit = types::DesignUnit::Millimeter;
    p.dpi = 300.0f;
  });
  ASSERT_TRUE(qor().setZoomLevel(sceneId, 1.0f).hasValue());
  EXPECT_NEAR(cameraProps().zoomLevel, 300.0f / 25.4f, 1e-4);
  EXPECT_NEAR(qor().getZoomLevel(sceneId).value(), 1.0f, 1e-6);
  // The camera's own block is accepted as well as the scene, and both give the same level.
  EXPECT_FLOAT_EQ(qor().getZoomLevel(toBlock(camera())).value(), qor().getZoomLevel(sceneId).value());

  // A zoom that a saved scene would not load is refused and changes
  // nothing: 0 or less, or one beyond the largest float in pixels.
  for (const float level : {-2.0f, 0.0f, 3e37f}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(idOf(qor().setZoomLevel(sceneId, level)), "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE");
    EXPECT_NEAR(cameraProps().zoomLevel, 300.0f / 25.4f, 1e-4);
  }
  // A different stored zoom makes sure that the calls below leave the current value alone.
  placeCamera(0.0f, 0.0f, 3.0f);
  EXPECT_EQ(idOf(qor().setZoomLevel(sceneId, kNaN)), "EDITOR.VALUE_NOT_FINITE");
  EXPECT_EQ(idOf(qor().setZoomLevel(sceneId, kInf)), "EDITOR.VALUE_NOT_FINITE");
  EXPECT_EQ(cameraProps().zoomLevel, 3.0f);
  // The page exists but is neither a scene nor a camera, so its error differs from the one for an
  // unknown id.
  EXPECT_EQ(idOf(qor().getZoomLevel(page)), "EDITOR.CAMERA_ENTITY_INVALID");
  EXPECT_EQ(idOf(qor().getZoomLevel(999999)), "BLOCK.UNKNOWN");
}

// The members a scene's reader checks: a value their setters take is one a
// saved scene gives back; one outside the bounds is refused by the setter,
// naming the key, and changes nothing.
TEST_F(CameraTest, CameraAndSceneMembersTakeOnlyValuesASavedSceneLoads) {
  const Block cameraBlock = toBlock(camera());
  struct Case {
    Block block;
    const char* key;
    std::vector<float> refused;
    float taken;
  };
  // Pixel ratio, zoom and dpi must be above 0, and for the first two negative zero is tried too,
  // since it compares equal to 0. Width and height may be 0. The taken values are exactly
  // representable as floats, so they can be compared without a tolerance after loading.
  const std::vector<Case> cases = {
      {cameraBlock, "camera/pixelRatio", {0.0f, -0.0f, -1.0f, -1e30f}, 0.5f},
      {cameraBlock, "camera/zoomLevel", {0.0f, -0.0f, -3.0f}, 4.0f},
      {cameraBlock, "camera/resolution/width", {-1.0f, -1e30f}, 0.0f},
      {cameraBlock, "camera/resolution/height", {-0.5f}, 0.0f},
      {sceneId, "scene/dpi", {0.0f, -72.0f}, 96.0f},
  };
  for (const Case& c : cases) {
    // Read again for each key, because every refused value must leave exactly this number in
    // place.
    const float before = qor().getFloat(c.block, c.key).value();
    for (const float value : c.refused) {
      SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(value));
      const auto refused = qor().setFloat(c.block, c.key, value);
      ASSERT_EQ(idOf(refused), "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE");
      EXPECT_NE(refused.error().getMessage().find(c.key), std::string::npos) << refused.error().getMessage();
      EXPECT_EQ(qor().getFloat(c.block, c.key).value(), before);
    }
    ASSERT_TRUE(qor().setFloat(c.block, c.key, c.taken).hasValue()) << c.key;
  }
  qor().update();

  std::optional<QORResult<std::string>> text;
  SaveToStringOptions options;
  options.allowedResourceSchemes = {"bundle"};
  qor().saveSceneToString(sceneId, [&](QORResult<std::string> document) { text = std::move(document); }, options);
  // Saving and loading answer through callbacks, so updates are run until the answer arrives. The
  // limit of 200 turns a missing answer into a failed assertion instead of an endless loop.
  for (int frame = 0; frame < 200 && !text; ++frame) qor().update();
  ASSERT_TRUE(text && text->hasValue()) << (text ? errorText(text->error()) : "no answer");
  std::optional<QORResult<unsigned int>> loaded;
  qor().loadSceneFromString(text->value(), [&](QORResult<unsigned int> result) { loaded = std::move(result); });
  for (int frame = 0; frame < 200 && !loaded; ++frame) qor().update();
  ASSERT_TRUE(loaded && loaded->hasValue()) << errorText(loaded->error());
  const Block loadedScene = loaded->value();
  const Block loadedCamera = toBlock(scene::findCameraOfScene(scene(), toEntity(loadedScene)));
  for (const Case& c : cases) {
    // The loaded scene has its own block ids, so a case on the old scene is read from the new one,
    // and the other cases from the new camera.
    EXPECT_EQ(qor().getFloat(c.block == sceneId ? loadedScene : loadedCamera, c.key).value(), c.taken) << c.key;
  }
}

TEST_F(CameraTest, ZoomActionKeepsTheAnchorPointInPlace) {
  setView(800.0f, 600.0f);
  placeCamera(0.0f, 0.0f, 1.0f);
  // Without x and y the anchor is the view's top left corner. It lies 400 px left of the centre,
  // which is 400 design units at zoom 1 and 200 at zoom 2, so the centre moves from 0 to -200 to
  // keep the same point there. Vertically 300 becomes 150.
  EXPECT_EQ(runAction("zoom", R"({"level":2})"), "true");
  EXPECT_FLOAT_EQ(cameraProps().zoomLevel, 2.0f);
  EXPECT_FLOAT_EQ(cameraX(), -200.0f);
  EXPECT_FLOAT_EQ(cameraY(), -150.0f);
  // The factor multiplies the current level, 2 * 2 = 4. The anchor (400, 300) is the middle of the
  // 800 x 600 view, so the camera stays where it is.
  EXPECT_EQ(runAction("zoom", R"({"factor":2,"x":400,"y":300})"), "true");
  EXPECT_FLOAT_EQ(cameraProps().zoomLevel, 4.0f);
  EXPECT_FLOAT_EQ(cameraX(), -200.0f);
}

TEST_F(CameraTest, ZoomActionRefusesLevelsThatAreNotPositiveFiniteNumbers) {
  setView(800.0f, 600.0f);
  placeCamera(10.0f, 20.0f, 1.5f);
  // 1e39 is a valid JSON number but too large for a float, so it counts as not finite. The start
  // position is off the origin so that an anchor shift made before the refusal would show.
  for (const char* arguments : {R"({"level":0})", R"({"level":-1})", R"({"factor":0})", R"({"level":1e39})"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(runAction("zoom", arguments), "false");
    EXPECT_EQ(cameraProps().zoomLevel, 1.5f);
    EXPECT_EQ(cameraX(), 10.0f);
    EXPECT_EQ(cameraY(), 20.0f);
  }
}

TEST_F(CameraTest, ZoomActionSwitchesAutoFitOff) {
  // Auto-fit has to end when the user zooms, or the next fit would overwrite the chosen level. It
  // is switched on for the page but can be queried through the scene.
  ASSERT_TRUE(qor().enableZoomAutoFit(page, editor::ZoomAutoFitAxis::Both, 0, 0, 0, 0).hasValue());
  EXPECT_EQ(runAction("zoom", R"({"level":2})"), "true");
  EXPECT_FALSE(qor().isZoomAutoFitEnabled(sceneId).value());
}

TEST_F(CameraTest, MouseWheelZoomsByAtMost25StepsAndScrollsByTheDeltas) {
  setView(800.0f, 600.0f);
  placeCamera(0.0f, 0.0f, 1.0f);
  inputs::MouseWheelEvent none;
  // An event without any delta is reported as not handled.
  EXPECT_FALSE(qor().mouseWheel(none));

  inputs::MouseWheelEvent zoomIn;
  zoomIn.deltaY = -100.0f;
  zoomIn.zoomRequested = true;
  zoomIn.x = 400.0f;
  zoomIn.y = 300.0f;
  EXPECT_TRUE(qor().mouseWheel(zoomIn));
  // A negative deltaY zooms in. The delta of 100 is held at 25 steps, and 1.1892 is 2 to the power
  // of 25 / 100.
  EXPECT_NEAR(cameraProps().zoomLevel, 1.1892, 1e-4);

  placeCamera(0.0f, 0.0f, 2.0f);
  inputs::MouseWheelEvent scroll;
  scroll.deltaX = 10.0f;
  EXPECT_TRUE(qor().mouseWheel(scroll));
  // Wheel deltas are in screen pixels, so at zoom 2 a delta of 10 moves the camera 5 design units.
  EXPECT_FLOAT_EQ(cameraX(), 5.0f);

  // The two settings act separately: zoomRequested decides which of them applies to an event, and
  // a blocked event is reported as not handled.
  settings().mouse.enableScroll = false;
  EXPECT_FALSE(qor().mouseWheel(scroll));
  settings().mouse.enableZoom = false;
  EXPECT_FALSE(qor().mouseWheel(zoomIn));
}

TEST_F(CameraTest, AutoFitFillsTheViewAlongTheChosenAxes) {
  struct Case {
    editor::ZoomAutoFitAxis axis;
    float zoom;
  };
  const Block block = graphicAt(page, 0.0f, 0.0f, 300.0f, 200.0f);
  setView(1000.0f, 800.0f, 2.0f);
  // The padding is multiplied by the pixel ratio, so 50 takes 100 px from each side. Horizontally
  // (1000 - 200) / 300 = 2.67 and vertically (800 - 200) / 200 = 3. Fitting both axes takes the
  // smaller zoom, so that the whole block stays visible.
  for (const Case& c : {Case{editor::ZoomAutoFitAxis::Both, 800.0f / 300.0f},
                        Case{editor::ZoomAutoFitAxis::Horizontal, 800.0f / 300.0f},
                        Case{editor::ZoomAutoFitAxis::Vertical, 3.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    ASSERT_TRUE(qor().enableZoomAutoFit(block, c.axis, 50, 50, 50, 50).hasValue());
    api->update();
    EXPECT_NEAR(cameraProps().zoomLevel, c.zoom, 1e-4);
  }
  EXPECT_TRUE(qor().isZoomAutoFitEnabled(sceneId).value());
  // Setting a zoom by hand ends auto-fit, and the update that follows shows that the level is not
  // pulled back to the fit.
  EXPECT_TRUE(qor().setZoomLevel(sceneId, 1.0f).hasValue());
  EXPECT_FALSE(qor().isZoomAutoFitEnabled(block).value());
  api->update();
  EXPECT_FLOAT_EQ(cameraProps().zoomLevel, 1.0f);
}

TEST_F(CameraTest, AutoFitKeepsOneBlockPerSceneAndChecksItsArguments) {
  const Block a = graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f);
  const Block b = graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f);
  // The paddings are given as left, top, right, bottom. A horizontal fit keeps only left and
  // right, so 10, 20, 30, 40 is stored as 10, 0, 30, 0.
  ASSERT_TRUE(qor().enableZoomAutoFit(a, editor::ZoomAutoFitAxis::Horizontal, 10, 20, 30, 40).hasValue());
  // This reference points into the registry and is read only until b is enabled, because that call
  // ends the fit of a.
  const auto& fit = reg().get<editor::ZoomAutoFit>(toEntity(a));
  EXPECT_EQ(fit.paddingLeft, 10.0f);
  EXPECT_EQ(fit.paddingTop, 0.0f);
  EXPECT_EQ(fit.paddingRight, 30.0f);
  EXPECT_EQ(fit.paddingBottom, 0.0f);
  ASSERT_TRUE(qor().enableZoomAutoFit(b, editor::ZoomAutoFitAxis::Both, 0, 0, 0, 0).hasValue());
  EXPECT_FALSE(qor().isZoomAutoFitEnabled(a).value());
  EXPECT_TRUE(qor().isZoomAutoFitEnabled(b).value());
  EXPECT_EQ(idOf(qor().disableZoomAutoFit(a)), "EDITOR.ZOOM_AUTO_FIT_NOT_ENABLED");
  // The arguments are checked before the scene's current fit is replaced, so b keeps its fit after
  // this refusal.
  EXPECT_EQ(idOf(qor().enableZoomAutoFit(a, editor::ZoomAutoFitAxis::Both, kNaN, 0, 0, 0)),
            "EDITOR.PADDING_NOT_FINITE");
  EXPECT_TRUE(qor().isZoomAutoFitEnabled(b).value());
  // With both a bad id and a bad padding the id is reported, so the block is checked first.
  EXPECT_EQ(idOf(qor().enableZoomAutoFit(999999, editor::ZoomAutoFitAxis::Both, kNaN, 0, 0, 0)), "BLOCK.UNKNOWN");
  EXPECT_TRUE(qor().disableZoomAutoFit(sceneId).hasValue());
  EXPECT_EQ(idOf(qor().disableZoomAutoFit(sceneId)), "EDITOR.ZOOM_AUTO_FIT_NOT_ENABLED");
}

TEST_F(CameraTest, AutoFitOfDegenerateSizesNeverGivesZero) {
  const float none[4] = {0, 0, 0, 0};
  editor::ZoomAutoFit fit;
  fit.axis = editor::ZoomAutoFitAxis::Horizontal;
  fit.paddingLeft = fit.paddingRight = 5000.0f;
  // Padding of 5000 on both sides leaves less than nothing of the 1000 px view. The free width is
  // held at 1, which gives 1 / 200 instead of a negative zoom.
  EXPECT_FLOAT_EQ(editor::autoFitZoom(fit, 1000, 800, 1, none, 200, 100), 1.0f / 200.0f);
  fit.paddingLeft = fit.paddingRight = 0.0f;
  // A block width of 0 is treated as 1, so the result is 1000 / 1 and no division by zero happens.
  EXPECT_FLOAT_EQ(editor::autoFitZoom(fit, 1000, 800, 1, none, 0, 100), 1000.0f);
  fit.minZoomLevel = 2000.0f;
  // The minimum zoom is applied to the result and raises 1000 to 2000.
  EXPECT_FLOAT_EQ(editor::autoFitZoom(fit, 1000, 800, 1, none, 0, 100), 2000.0f);
}

TEST_F(CameraTest, AnimatedZoomEndsAtTheFramingAndReportsOnce) {
  const Block block = graphicAt(page, 100.0f, 100.0f, 200.0f, 100.0f);
  setView(800.0f, 600.0f);
  int first = 0;
  int second = 0;
  ASSERT_TRUE(qor().zoomToBlockWithAnimation(block, [&] { ++first; }, true, 0, 0, 0, 0, 10.0,
                                             animation::AnimationEasing::Linear, false)
                  .hasValue());
  // One update is not enough to finish an animation of length 10, so its callback must still be
  // silent.
  api->update();
  EXPECT_EQ(first, 0);
  // A new animation on the same camera replaces the running one, and the callback of the replaced
  // one runs inside this call. With a length of 0 the new one finishes in the next update.
  ASSERT_TRUE(qor().zoomToBlockWithAnimation(block, [&] { ++second; }, true, 0, 0, 0, 0, 0.0,
                                             animation::AnimationEasing::Linear, false)
                  .hasValue());
  EXPECT_EQ(first, 1);
  api->update();
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(reg().allOf<editor::CameraAnimationRequest>(camera()));
  // The 200 x 100 block fits the 800 x 600 view at min(800 / 200, 600 / 100) = 4. Its centre is
  // (100 + 100, 100 + 50) = (200, 150), which is where the camera ends.
  EXPECT_NEAR(cameraProps().zoomLevel, 4.0f, 1e-4);
  EXPECT_NEAR(cameraX(), 200.0f, 1e-3);
  EXPECT_NEAR(cameraY(), 150.0f, 1e-3);
  EXPECT_EQ(idOf(qor().zoomToBlockWithAnimation(block, nullptr, true, kNaN, 0, 0, 0, 1.0,
                                                animation::AnimationEasing::Linear, false)),
            "EDITOR.PADDING_NOT_FINITE");
  // A block outside any scene has no camera to move, which is an error of its own.
  EXPECT_EQ(idOf(qor().immediateZoomToBlock(detachedGraphic(), 0, 0, 0, 0, false, false)), "EDITOR.ZOOM_NO_CAMERA");
}

TEST_F(CameraTest, QueuedZoomToBlockAnswersInALaterUpdate) {
  const Block block = graphicAt(page, 100.0f, 100.0f, 200.0f, 100.0f);
  std::vector<std::string> answers;
  auto record = [&](QORResult<void> result) { answers.push_back(idOf(result)); };
  // A bad padding is answered before the call returns, and nothing is queued for it.
  qor().zoomToBlock(block, kNaN, 0, 0, 0, record);
  ASSERT_EQ(answers, std::vector<std::string>{"EDITOR.PADDING_NOT_FINITE"});
  // A valid request only tags the block and waits, so the number of answers stays at 1 until the
  // next update, which answers it and takes the tag off again.
  qor().zoomToBlock(block, 0, 0, 0, 0, record);
  EXPECT_TRUE(reg().allOf<editor::PageCarouselTemporaryDisabledTag>(toEntity(block)));
  EXPECT_EQ(answers.size(), 1u);
  api->update();
  EXPECT_EQ(answers.back(), "<success>");
  EXPECT_FALSE(reg().allOf<editor::PageCarouselTemporaryDisabledTag>(toEntity(block)));
}

TEST_F(CameraTest, ClampingRequestsAreCheckedInOrder) {
  const Block block = graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f);
  const std::vector<Block> targets{page};
  struct Case {
    std::string name;
    QORResult<void> result;
    std::string expected;
  };
  // The calls run in the order of the rows while the array is built, so the successful ones leave
  // clamping enabled for the checks after the loop. "NaN limit" also has an empty list and a NaN
  // padding, which shows that limits are checked first. A limit of -1 means open, but not for both
  // at once. Position clamping, unlike zoom clamping, accepts a NaN padding.
  Case cases[] = {
      {"empty position list", qor().unstable_enableCameraPositionClamping({}, 0, 0, 0, 0, 0, 0, 0, 0),
       "EDITOR.CAMERA_CLAMP_EMPTY_BLOCKS"},
      {"empty zoom list", qor().unstable_enableCameraZoomClamping({}, 1, 2, 0, 0, 0, 0),
       "EDITOR.CAMERA_CLAMP_BLOCKS_WITHOUT_SCENE"},
      {"detached", qor().unstable_enableCameraPositionClamping({detachedGraphic()}, 0, 0, 0, 0, 0, 0, 0, 0),
       "BLOCK.NOT_ATTACHED_TO_SCENE"},
      {"NaN limit", qor().unstable_enableCameraZoomClamping({}, kNaN, 2, kNaN, 0, 0, 0),
       "EDITOR.CAMERA_ZOOM_LIMITS_NOT_FINITE"},
      {"NaN padding", qor().unstable_enableCameraZoomClamping(targets, 1, 2, kNaN, 0, 0, 0),
       "EDITOR.PADDING_NOT_FINITE"},
      {"no limits", qor().unstable_enableCameraZoomClamping(targets, -1, -1, 0, 0, 0, 0),
       "EDITOR.CAMERA_ZOOM_CLAMP_LIMITS_INVALID"},
      {"zero limits", qor().unstable_enableCameraZoomClamping(targets, 0, 0, 0, 0, 0, 0),
       "EDITOR.CAMERA_ZOOM_CLAMP_LIMITS_INVALID"},
      {"order", qor().unstable_enableCameraZoomClamping(targets, 2, 1, 0, 0, 0, 0),
       "EDITOR.CAMERA_ZOOM_CLAMP_LIMITS_ORDER"},
      {"open maximum", qor().unstable_enableCameraZoomClamping(targets, 2, -1, 0, 0, 0, 0), "<success>"},
      {"defaults of the binding",
       qor().unstable_enableCameraZoomClamping(targets, 0, std::numeric_limits<float>::max(), 0, 0, 0, 0),
       "<success>"},
      {"equal", qor().unstable_enableCameraZoomClamping(targets, 1, 1, 0, 0, 0, 0), "<success>"},
      {"NaN position padding is stored",
       qor().unstable_enableCameraPositionClamping({block}, kNaN, 0, 0, 0, 0, 0, 0, 0), "<success>"},
  };
  for (const Case& c : cases) EXPECT_EQ(idOf(c.result), c.expected) << c.name;
  // Zoom clamping was enabled for the page, yet it can be queried and disabled through another
  // block of the same scene. The position clamp is likewise disabled through the scene.
  EXPECT_TRUE(qor().unstable_isCameraZoomClampingEnabled(block).value());
  EXPECT_TRUE(qor().unstable_disableCameraZoomClamping(block).hasValue());
  EXPECT_EQ(idOf(qor().unstable_disableCameraZoomClamping(block)), "EDITOR.CAMERA_ZOOM_CLAMP_NOT_ENABLED");
  EXPECT_TRUE(qor().unstable_disableCameraPositionClamping(sceneId).hasValue());
  EXPECT_EQ(idOf(qor().unstable_disableCameraPositionClamping(sceneId)),
            "EDITOR.CAMERA_POSITION_CLAMP_NOT_ENABLED");
  // With the page carousel on, the empty list that was refused above is accepted, but the call
  // enables no clamping.
  settings().features.pageCarouselEnabled = true;
  EXPECT_EQ(idOf(qor().unstable_enableCameraPositionClamping({}, 0, 0, 0, 0, 0, 0, 0, 0)), "<success>");
  EXPECT_FALSE(qor().unstable_isCameraPositionClampingEnabled(sceneId).value());
}

TEST_F(CameraTest, ZoomClampingHoldsTheZoomAtTheFitOfTheBlocks) {
  setView(800.0f, 600.0f);
  placeCamera(400.0f, 300.0f, 1.0f);
  // The 800 x 600 page fits at zoom 1: zooming out below it snaps back.
  ASSERT_TRUE(qor().unstable_enableCameraZoomClamping({page}, 1, -1, 0, 0, 0, 0).hasValue());
  // The limits are relative to the fit of the page, and -1 leaves the maximum open. 0.5 is
  // accepted by the setter and only raised to 1 by the following update, which also tags the
  // camera.
  ASSERT_TRUE(qor().setZoomLevel(sceneId, 0.5f).hasValue());
  api->update();
  EXPECT_FLOAT_EQ(cameraProps().zoomLevel, 1.0f);
  EXPECT_TRUE(reg().allOf<editor::CameraZoomMinClampedTag>(camera()));
  // 3 is above the minimum, so the update keeps it and removes the tag left by the earlier clamp.
  ASSERT_TRUE(qor().setZoomLevel(sceneId, 3.0f).hasValue());
  api->update();
  EXPECT_FLOAT_EQ(cameraProps().zoomLevel, 3.0f);
  EXPECT_FALSE(reg().allOf<editor::CameraZoomMinClampedTag>(camera()));
}

TEST_F(CameraTest, PositionClampingHoldsTheCameraOnTheBlocks) {
  setView(400.0f, 300.0f);
  placeCamera(400.0f, 300.0f, 1.0f);
  // A page of 800 x 600 in a 400 x 300 view: the centre may go from
  // (200, 150) to (600, 450).
  ASSERT_TRUE(qor().unstable_enableCameraPositionClamping({page}, 0, 0, 0, 0, 0, 0, 0, 0).hasValue());
  api->update();
  // The pan would end at x = 400 + 1000 = 1400 and is held at 600. The camera did move, but the
  // answer is "false" because the full distance was not possible.
  EXPECT_EQ(runAction("pan", R"({"dx":1000,"dy":0})"), "false");
  EXPECT_FLOAT_EQ(cameraX(), 600.0f);
  EXPECT_TRUE(reg().allOf<editor::CameraPositionXClampedTag>(camera()));
  EXPECT_TRUE(reg().allOf<editor::CameraPositionClampedTag>(camera()));
  // Panning back from 600 to 500 stays inside the range, so the action succeeds and the tag of the
  // x axis goes away.
  EXPECT_EQ(runAction("pan", R"({"dx":-100,"dy":0})"), "true");
  EXPECT_FLOAT_EQ(cameraX(), 500.0f);
  EXPECT_FALSE(reg().allOf<editor::CameraPositionXClampedTag>(camera()));
}

// The one-shot clamp command: the camera's centre is held where the view
// stays on the scene's content (grown by the padding, in screen pixels),
// and the answer says where in the scrollable range it stands.
TEST_F(CameraTest, TheClampCommandMovesTheCameraOntoTheContentOnceAndAnswersWhereItStands) {
  // The content is the page alone, without the title above it.
  ASSERT_TRUE(api->setSettingBool("page/title/show", false).hasValue());
  setView(400.0f, 300.0f);
  api->update();
  struct Case {
    float x, y;
    std::int32_t paddingX;
    float wantX, wantY, percentX, percentY, sceneWidth;
    bool clampedX;
  };
  // The percentage is the position within the range: x = 400 in 200..600 gives 200 / 400 = 50, and
  // y = 300 in 150..450 gives 150 / 300 = 50. In the last row the scene width grows by the padding
  // on both sides, 800 + 2 * 10 = 820.
  const std::vector<Case> cases = {
      // From far outside to the corner of the range (200..600, 150..450).
      {2000.0f, 2000.0f, 0, 600.0f, 450.0f, 100.0f, 100.0f, 800.0f, true},
      // Inside the range: the camera stays.
      {400.0f, 300.0f, 0, 400.0f, 300.0f, 50.0f, 50.0f, 800.0f, false},
      // 10 px of padding widen the range to 190..610.
      {-500.0f, 300.0f, 10, 190.0f, 300.0f, 0.0f, 50.0f, 820.0f, true},
  };
  for (const Case& c : cases) {
    placeCamera(c.x, c.y, 1.0f);
    editor::ClampCameraCommand command;
    command.horizontalPaddingInPixels = c.paddingX;
    std::optional<editor::ClampCameraCommandResult> answer;
    // The outer result only says that the command was taken, while its answer arrives through the
    // callback. An ASSERT inside the lambda leaves just the lambda, so the check that answer has a
    // value is what stops the test.
    ASSERT_TRUE(qor().getEngine()
                    .execute("dravik/clampCamera", {ecs::MetaAny(command)},
                             [&](const Result<ecs::MetaAny>& result) {
                               ASSERT_TRUE(result.hasValue());
                               const auto* value = result.value().tryCast<editor::ClampCameraCommandResult>();
                               ASSERT_NE(value, nullptr);
                               answer = *value;
                             })
                    .hasValue());
    api->update();
    ASSERT_TRUE(answer.has_value()) << c.x;
    EXPECT_NEAR(cameraX(), c.wantX, 1e-3) << c.x;
    EXPECT_NEAR(cameraY(), c.wantY, 1e-3) << c.x;
    EXPECT_NEAR(answer->scrollPercentage.x, c.percentX, 1e-3) << c.x;
    EXPECT_NEAR(answer->scrollPercentage.y, c.percentY, 1e-3) << c.x;
    EXPECT_NEAR(answer->sceneSize.x, c.sceneWidth, 1e-3) << c.x;
    // The second case also shows that the tag set by the first one is removed once the camera
    // stands inside the range.
    EXPECT_EQ(reg().allOf<editor::CameraPositionXClampedTag>(camera()), c.clampedX) << c.x;
  }
}

}  // namespace
}  // namespace qor::testing
