// Zooming a camera about a point of its output.
#include <gtest/gtest.h>

#include <limits>

#include "engine/designblocks/camera/camera_zoom.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/layout/layout_components.h"

namespace qor::designblocks {
namespace {

// The camera has an output of 1000 by 500 pixels and a zoom of 2, with scene point (100, 50) at
// the output centre. The expected numbers in the tests follow from these values.
class CameraZoomTest : public ::testing::Test {
 protected:
  CameraZoomTest() {
    camera = r().create();
    Camera props;
    props.resolution = {1000.0f, 500.0f};
    props.zoomLevel = 2.0f;
    r().emplace<Camera>(camera, props);
    r().emplace<layout::Position>(camera, layout::Position(100.0f, 50.0f));
  }
  ecs::Registry& r() { return s.registry(); }
  glm::vec2 position() {
    const auto& p = r().get<layout::Position>(camera);
    return {p.left.value, p.top.value};
  }
  float zoomLevel() { return r().get<Camera>(camera).zoomLevel; }
  // The scene point shown at an output pixel: the position is the scene
  // point at the centre of the output.
  glm::vec2 scenePointAt(const glm::vec2& pixel) {
    // (500, 250) is half the resolution set in the constructor, and both must change together. At
    // zoom 2, pixel (0, 0) shows the scene point (100 - 250, 50 - 125), which is (-150, -75).
    return position() + (pixel - glm::vec2(500.0f, 250.0f)) / zoomLevel();
  }

  testing::OpsServices s;
  ecs::Entity camera;
};

TEST_F(CameraZoomTest, TheAnchorKeepsItsScenePoint) {
  // The rounds build on each other: each starts from the position and zoom the previous one left,
  // so the zoom runs 2, 3, 4.5, 6.75.
  for (const glm::vec2 anchor : {glm::vec2(0, 0), glm::vec2(1000, 500), glm::vec2(730, 120)}) {
    const glm::vec2 before = scenePointAt(anchor);
    const float written = DesignBlockUtils::zoomCameraAboutPoint(*s.scene, camera, anchor, {0, 0}, zoomLevel() * 1.5f);
    // The return value is the zoom now stored on the camera.
    EXPECT_EQ(written, zoomLevel());
    const glm::vec2 after = scenePointAt(anchor);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
  }
  EXPECT_FLOAT_EQ(zoomLevel(), 2.0f * 1.5f * 1.5f * 1.5f);
}

TEST_F(CameraZoomTest, CentreZoomOnlyPansAndSignalsFire) {
  int positions = 0;
  int cameras = 0;
  // The counters are declared before the connections, so they outlive the callbacks that capture
  // them by reference.
  ecs::ScopedConnection p = ecs::Sink(s.scene->getComponentUpdatedSignal<layout::Position>())
                                .connectCallable([&](const entities::ComponentUpdatedEvent<layout::Position>&) { ++positions; });
  ecs::ScopedConnection c = ecs::Sink(s.scene->getComponentUpdatedSignal<Camera>())
                                .connectCallable([&](const entities::ComponentUpdatedEvent<Camera>&) { ++cameras; });
  EXPECT_EQ(DesignBlockUtils::zoomCameraAboutPoint(*s.scene, camera, {500, 250}, {40, -20}, 4.0f), 4.0f);
  // The pan is in output pixels and is divided by the new zoom: 40 / 4 moves left by 10, and -20 /
  // 4 moves down by 5. The old zoom would have given 20 and 10.
  EXPECT_EQ(position(), glm::vec2(100.0f - 10.0f, 50.0f + 5.0f));
  EXPECT_EQ(positions, 1);
  EXPECT_EQ(cameras, 1);
}

TEST_F(CameraZoomTest, AHeldZoomDoesNotKeepTheAnchor) {
  // Without this tag, keeping the corner fixed would shift the position by (250 - 125, 125 -
  // 62.5). With it the zoom is still written, but the position must stay.
  r().emplace<editor::CameraZoomMaxClampedTag>(camera);
  DesignBlockUtils::zoomCameraAboutPoint(*s.scene, camera, {1000, 500}, {0, 0}, 4.0f);
  EXPECT_EQ(position(), glm::vec2(100.0f, 50.0f));
  EXPECT_EQ(zoomLevel(), 4.0f);
}

TEST_F(CameraZoomTest, InvalidInputsChangeNothing) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    glm::vec2 anchor;
    glm::vec2 pan;
    float zoom;
  };
  // The input is refused as a whole: the last two cases have a valid zoom of 3, yet it is not
  // stored because the anchor or the pan is not finite. The current zoom of 2 comes back.
  for (const Case& c : {Case{{0, 0}, {0, 0}, 0.0f}, Case{{0, 0}, {0, 0}, -1.0f}, Case{{0, 0}, {0, 0}, nan},
                        Case{{0, 0}, {0, 0}, inf}, Case{{nan, 0}, {0, 0}, 3.0f}, Case{{0, 0}, {0, inf}, 3.0f}}) {
    EXPECT_EQ(DesignBlockUtils::zoomCameraAboutPoint(*s.scene, camera, c.anchor, c.pan, c.zoom), 2.0f);
    EXPECT_EQ(position(), glm::vec2(100.0f, 50.0f));
    EXPECT_EQ(zoomLevel(), 2.0f);
  }
  // A camera without output size still zooms, without a shift.
  r().patch<Camera>(camera, [](Camera& props) { props.resolution = {0.0f, 0.0f}; });
  EXPECT_EQ(DesignBlockUtils::zoomCameraAboutPoint(*s.scene, camera, {10, 10}, {0, 0}, 3.0f), 3.0f);
  EXPECT_EQ(position(), glm::vec2(100.0f, 50.0f));
}

}  // namespace
}  // namespace qor::designblocks
