// The page carousel on a running engine: two 800 x 600 pages side by side
// in the root stack, seen by an 800 x 600 view at its lowest zoom. The
// carousel's system is stepped by hand with a fixed time step.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "api/tests/api_test_support.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/camera/camera_zoom.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/editor/camera/camera_page_snapping_system.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/scene/scene_actions.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

class PageCarousel : public FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    settings().features.pageCarouselEnabled = true;
    std::tie(sceneBlock, first) = createSceneWithPage(800.0f, 600.0f);
    const ecs::Entity page = designblocks::DesignBlockActions::createBlock(services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(scene(), toEntity(sceneBlock), page);
    setSize(page, 800.0f, 600.0f);
    second = toBlock(page);
    api->update();
    camera = scene::findRootSceneCamera(scene());
    reg().patch<designblocks::Camera>(camera, [](designblocks::Camera& c) {
      c.resolution = {800.0f, 600.0f};
      c.zoomLevel = 1.0f;
      c.pixelRatio = 1.0f;
    });
    reg().emplaceOrReplace<editor::ClampCameraZoom>(toEntity(sceneBlock), editor::ClampCameraZoom{});
    reg().emplaceOrReplace<editor::CameraZoomMinClampedTag>(camera);
    // The stack's places, written as its layout leaves them; the engine's
    // own passes are not run again, so only the stepped carousel acts.
    frame(first, 0.0f, {800.0f, 600.0f});
    frame(second, 810.0f, {800.0f, 600.0f});
  }
  void frame(Block page, float x, glm::vec2 size) {
    designblocks::DesignBlockFrame f;
    f.dimensions = {size.x, size.y, 0.0f};
    reg().emplaceOrReplace<designblocks::DesignBlockFrame>(toEntity(page), f);
    reg().emplaceOrReplace<scene::LocalToWorld>(toEntity(page),
                                                scene::LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(x, 0, 0))});
  }
  ecs::Registry& reg() { return scene().registry; }
  float centreOf(Block page) {
    const auto box = designblocks::DesignBlockUtils::getGlobalBoundingBox(toEntity(page), scene(), false, false);
    return (box.min.x + box.max.x) * 0.5f;
  }
  void placeCamera(float x) {
    reg().patch<layout::Position>(camera, [x](layout::Position& p) {
      p.left = layout::LayoutValue::designUnits(x);
      p.top = layout::LayoutValue::designUnits(300.0f);
    });
  }
  float cameraX() { return reg().get<layout::Position>(camera).left.value; }
  // One pass of the carousel with a time step of `dt` seconds.
  void step(double dt = 0.016) {
    services().get<transitions::UpdateTimeService>().deltaTime = dt;
    editor::CameraPageSnappingSystem().update(services());
  }

  Block sceneBlock = 0;
  Block first = 0;
  Block second = 0;
  ecs::Entity camera = ecs::nullEntity;
};

// Let go between the pages, the camera springs to the centre of the page it
// shows most, and stops there.
TEST_F(PageCarousel, TheCameraSpringsToTheCentreOfTheCurrentPage) {
  ASSERT_GT(centreOf(second), centreOf(first) + 700.0f);
  placeCamera(centreOf(first) + 150.0f);
  step();
  EXPECT_TRUE(reg().allOf<editor::CameraPageAnimationRequest>(camera));
  EXPECT_EQ(reg().get<editor::CameraCurrentPage>(toEntity(sceneBlock)).page, toEntity(first));
  float last = cameraX();
  for (int i = 0; i < 200 && reg().allOf<editor::CameraPageAnimationRequest>(camera); ++i) {
    step();
    EXPECT_LE(cameraX(), last + 1e-3f) << i;  // critically damped: no overshoot back
    last = cameraX();
  }
  EXPECT_FALSE(reg().allOf<editor::CameraPageAnimationRequest>(camera));
  EXPECT_FLOAT_EQ(cameraX(), centreOf(first));
  // Settled: no new spring.
  step();
  EXPECT_FALSE(reg().allOf<editor::CameraPageAnimationRequest>(camera));
}

// The first pass clamps the camera to the whole stack; a selected block off
// the current page is deselected; zooming in stops the spring and clamps to
// the page.
TEST_F(PageCarousel, ClampingAndSelectionFollowTheView) {
  placeCamera(centreOf(first));
  const ecs::Entity block = designblocks::DesignBlockActions::createBlock(services(), "//velmar.qor/graphic");
  reg().emplace<scene::Parent>(block, scene::Parent{toEntity(second)});
  reg().emplace<selection::SelectedTag>(block);
  step();
  const ecs::Entity sceneEntity = toEntity(sceneBlock);
  EXPECT_TRUE(reg().allOf<editor::CameraStackClampedTag>(sceneEntity));
  const auto& area = reg().get<editor::ClampCameraPosition>(sceneEntity);
  ASSERT_EQ(area.blocks.size(), 1u);
  EXPECT_EQ(area.blocks.front(), scene::findRootStack(scene()));
  EXPECT_EQ(area.screenPaddingLeft, 400.0f);
  EXPECT_FALSE(reg().allOf<selection::SelectedTag>(block));
  EXPECT_TRUE(reg().allOf<selection::PreviouslySelectedTag>(block));

  placeCamera(centreOf(first) + 150.0f);
  reg().remove<editor::CameraZoomMinClampedTag>(camera);
  step();
  EXPECT_TRUE(reg().allOf<editor::CameraPageClampedTag>(sceneEntity));
  EXPECT_FALSE(reg().allOf<editor::CameraStackClampedTag>(sceneEntity));
  EXPECT_EQ(reg().get<editor::ClampCameraPosition>(sceneEntity).blocks.front(), toEntity(first));
  EXPECT_FALSE(reg().allOf<editor::CameraPageAnimationRequest>(camera));
}

TEST_F(PageCarousel, PagesOfDifferentSizesSwitchTheCarouselOff) {
  frame(second, 810.0f, {400.0f, 600.0f});
  step();
  EXPECT_FALSE(settings().features.pageCarouselEnabled);
}

}  // namespace
}  // namespace qor::testing
