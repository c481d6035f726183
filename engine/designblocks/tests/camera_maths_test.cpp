/*
 * Checks the camera arithmetic on plain values, without a registry: projection, unit factors,
 * viewport offset, title space and the framing target. Small helpers fill a Camera and a
 * FramingInput, and each test then changes only the fields it is about. Framing divides the room
 * left in the viewport by the size of the box, takes the tighter axis, and then corrects the
 * centre for paddings, titles and stack gaps. Several cases feed in zero, negative, infinite or
 * NaN values and expect finite, neutral results.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/designblocks/camera/camera_maths.h"

namespace qor::editor {
namespace {

designblocks::Camera camera(float w, float h, float zoom = 1.0f, float ratio = 1.0f) {
  designblocks::Camera c;
  c.resolution = {w, h};
  c.zoomLevel = zoom;
  c.pixelRatio = ratio;
  return c;
}

FramingInput box(float x0, float y0, float x1, float y1, const designblocks::Camera& cam) {
  FramingInput in;
  in.minX = x0;
  in.minY = y0;
  in.maxX = x1;
  in.maxY = y1;
  in.camera = cam;
  return in;
}

TEST(MoreCameraMaths, ProjectionMapsCameraSpaceToPixels) {
  const glm::mat4 m = getCameraProjection(camera(1000, 500, 2.0f));
  const glm::vec4 p = m * glm::vec4(10.0f, -5.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(p.x, 2.0f * 10.0f + 500.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f * -5.0f + 250.0f);
  // Depth maps 0.1 to -1 and 1000 to 1. At z = 1 that is 2 / 999.9 - 1000.1 / 999.9, about -0.998.
  EXPECT_NEAR(p.z, 0.0020002f - 1.0002f, 1e-6f);
  EXPECT_FLOAT_EQ(p.w, 1.0f);
  // glm indexes the column first, so this is the depth translation and the next line the depth
  // scale.
  EXPECT_FLOAT_EQ(m[3][2], -1000.1f / 999.9f);
  EXPECT_FLOAT_EQ(m[2][2], 2.0f / 999.9f);
}

TEST(MoreCameraMaths, DesignUnitZoomFactor) {
  struct Case {
    types::DesignUnit unit;
    float dpi;
    float factor;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The factor is the number of pixels in one unit: 300 for an inch at 300 dpi, 254 / 25.4 = 10
  // for a millimetre. An unusable resolution or a value outside the enum gives 1, which leaves the
  // zoom as it is.
  const Case cases[] = {
      {types::DesignUnit::Pixel, 300.0f, 1.0f},      {types::DesignUnit::Inch, 300.0f, 300.0f},
      {types::DesignUnit::Millimeter, 254.0f, 10.0f}, {types::DesignUnit::Inch, 0.0f, 1.0f},
      {types::DesignUnit::Inch, -72.0f, 1.0f},        {types::DesignUnit::Millimeter, nan, 1.0f},
      {types::DesignUnit::Inch, inf, 1.0f},           {static_cast<types::DesignUnit>(9), 300.0f, 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(designUnitZoomFactor(c.unit, c.dpi), c.factor) << static_cast<int>(c.unit) << " " << c.dpi;
  }
  EXPECT_FLOAT_EQ(designUnitZoomLevel(600.0f, types::DesignUnit::Inch, 300.0f), 2.0f);
}

TEST(MoreCameraMaths, ViewportCenterOffsetUsesInsetsPixelRatioAndZoom) {
  const glm::vec2 offset = viewportCenterOffset(camera(100, 100, 2.0f, 3.0f), {100.0f, 40.0f, 20.0f, 0.0f});
  // Opposite insets cancel: (100 - 20) / 2 = 40 across and (40 - 0) / 2 = 20 down, then times the
  // pixel ratio and divided by the zoom.
  EXPECT_FLOAT_EQ(offset.x, 40.0f * 3.0f / 2.0f);
  EXPECT_FLOAT_EQ(offset.y, 20.0f * 3.0f / 2.0f);
  // Unusable zoom or pixel ratio: no offset rather than an infinity.
  for (const auto& cam : {camera(100, 100, 0.0f), camera(100, 100, -1.0f), camera(100, 100, 1.0f, 0.0f),
                          camera(100, 100, std::numeric_limits<float>::quiet_NaN())}) {
    const glm::vec2 o = viewportCenterOffset(cam, {100.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(o, glm::vec2(0.0f, 0.0f));
  }
}

TEST(MoreCameraMaths, PageTitleSpace) {
  EXPECT_FLOAT_EQ(pageTitleSpace(false, types::StackAxis::Vertical, true, 10.0f), 24.0f);
  EXPECT_FLOAT_EQ(pageTitleSpace(true, types::StackAxis::Horizontal, true, 10.0f), 24.0f);
  EXPECT_FLOAT_EQ(pageTitleSpace(true, types::StackAxis::Vertical, false, 10.0f), 24.0f);
  // The reduced space applies only to a vertical stack with screen-space gaps below 24. The values
  // fit half the gap plus 8, but at least 16: a gap of 10 gives 16 rather than 13, and 20 gives
  // 18. At 24 the full space returns in one jump, from just under 20.
  EXPECT_FLOAT_EQ(pageTitleSpace(true, types::StackAxis::Vertical, true, 10.0f), 16.0f);
  EXPECT_FLOAT_EQ(pageTitleSpace(true, types::StackAxis::Vertical, true, 20.0f), 18.0f);
  EXPECT_NEAR(pageTitleSpace(true, types::StackAxis::Vertical, true, 23.9f), 19.95f, 1e-4f);
  EXPECT_FLOAT_EQ(pageTitleSpace(true, types::StackAxis::Vertical, true, 24.0f), 24.0f);
}

TEST(MoreCameraMaths, FramesABlockWithPaddingsAndPixelRatio) {
  FramingTarget t = computeFramingTarget(box(0, 0, 100, 50, camera(1000, 500)));
  EXPECT_DOUBLE_EQ(t.zoom, 10.0);
  EXPECT_DOUBLE_EQ(t.x, 50.0);
  EXPECT_DOUBLE_EQ(t.y, 25.0);

  FramingInput padded = box(0, 0, 100, 50, camera(1000, 500));
  padded.paddings = {100.0f, 0.0f, 0.0f, 0.0f};
  t = computeFramingTarget(padded);
  // The left padding leaves 900 of 1000 pixels, so the width now limits the zoom: 900 / 100 = 9.
  // The centre moves left by half the padding in design units, 50 / 9.
  EXPECT_DOUBLE_EQ(t.zoom, 9.0);
  EXPECT_NEAR(t.x, 50.0 - 100.0 / 18.0, 1e-4);

  padded.camera = camera(2000, 1000, 1.0f, 2.0f);
  t = computeFramingTarget(padded);
  // Paddings are in logical pixels, so a ratio of 2 doubles them: (2000 - 200) / 100 = 18.
  EXPECT_DOUBLE_EQ(t.zoom, 18.0);
  EXPECT_NEAR(t.x, 50.0 - 2.0 * 100.0 / 36.0, 1e-4);

  // Insets shrink the room but do not move the centre.
  FramingInput inset = box(0, 0, 100, 50, camera(1000, 500));
  inset.insets = {100.0f, 0.0f, 0.0f, 0.0f};
  t = computeFramingTarget(inset);
  EXPECT_DOUBLE_EQ(t.zoom, 9.0);
  EXPECT_DOUBLE_EQ(t.x, 50.0);
}

TEST(MoreCameraMaths, DegenerateInputsGiveNeutralZoom) {
  EXPECT_DOUBLE_EQ(computeFramingTarget(box(0, 0, 100, 0, camera(1000, 500))).zoom, 1.0);
  FramingInput noRoom = box(0, 0, 100, 50, camera(100, 100));
  noRoom.paddings = {200.0f, 0.0f, 0.0f, 0.0f};
  // The padding exceeds the width, so the room is negative and the zoom stops at its lower limit.
  // The limit is a float, and widening 0.0001f does not give the double 0.0001, hence the cast.
  EXPECT_DOUBLE_EQ(computeFramingTarget(noRoom).zoom, static_cast<double>(0.0001f));
  const float inf = std::numeric_limits<float>::infinity();
  // Minimum above maximum is how a bounding box looks before anything has been added to it.
  const FramingTarget empty = computeFramingTarget(box(inf, inf, -inf, -inf, camera(1000, 500)));
  EXPECT_TRUE(std::isfinite(empty.x) && std::isfinite(empty.y) && std::isfinite(empty.zoom));
  EXPECT_DOUBLE_EQ(empty.zoom, 1.0);
  // A camera with zero resolution and pixel ratio still gives finite values.
  const FramingTarget flat = computeFramingTarget(box(0, 0, 10, 10, camera(0, 0, 0.0f, 0.0f)));
  EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y));
  EXPECT_DOUBLE_EQ(flat.zoom, static_cast<double>(0.0001f));
}

TEST(MoreCameraMaths, StackedSceneDiscountsScreenSpaceGaps) {
  // Three pages of 100 x 100 stacked vertically with 40 logical pixels
  // between them at zoom 1: the box is 380 high.
  FramingInput in = box(0, 0, 100, 380, camera(1000, 1000));
  in.isScene = true;
  in.stacked = true;
  in.stack.vertical = true;
  // Three pages have two gaps between them.
  in.stack.gaps = 2;
  in.stack.spacing = 40.0f;
  const FramingTarget t = computeFramingTarget(in);
  const float zoom = std::min(1000.0f / 100.0f, (1000.0f - 80.0f) / 300.0f);
  EXPECT_NEAR(t.zoom, zoom, 1e-5);
  EXPECT_NEAR(t.y, 190.0 + (1.0 / zoom - 1.0) * 40.0, 1e-3);
  EXPECT_DOUBLE_EQ(t.x, 50.0);

  // A stacked page moves by the change of the gaps before it.
  FramingInput page = box(0, 140, 100, 240, camera(1000, 1000));
  page.stacked = true;
  page.stack = in.stack;
  // The index is the number of gaps before the page. As isScene stays false, no gap comes off the
  // room and the zoom is the full 1000 / 100.
  page.stack.index = 1;
  const FramingTarget p = computeFramingTarget(page);
  EXPECT_NEAR(p.zoom, 10.0, 1e-5);
  // The gap before the page shrinks from 40 to 4 units, which moves the centre from 190 to 154.
  EXPECT_NEAR(p.y, 190.0 + (1.0 / 10.0 - 1.0) * 40.0, 1e-3);
}

TEST(MoreCameraMaths, TitleSpaceShiftsTheCentreUp) {
  FramingInput in = box(0, 0, 100, 50, camera(1000, 500, 1.0f, 2.0f));
  const FramingTarget plain = computeFramingTarget(in);
  in.titleSpace = 24.0f;
  const FramingTarget titled = computeFramingTarget(in);
  // The 24 logical pixels are 48 at this ratio, and half of them shift the centre. The zoom is
  // read from the result, so the test fixes the shift and the fact that the zoom drops, not by how
  // much.
  EXPECT_NEAR(titled.y, 25.0 - 12.0 * 2.0 / titled.zoom, 1e-4);
  EXPECT_LT(titled.zoom, plain.zoom);
}

}  // namespace
}  // namespace qor::editor
