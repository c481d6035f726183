// A facade fixture for tests that drive the pointer: one 800 × 600 page
// seen whole by an 800 × 600 view at zoom 1 and pixel ratio 1, so that
// screen pixels are scene units.
#pragma once

#include <string>
#include <tuple>

#include "api/tests/api_test_support.h"
#include "engine/ecs/meta_any.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {

// Points the scene's camera, an 800 × 600 view at zoom 1 and pixel ratio 1,
// at scene point (x, y), which the view's centre then shows.
inline void aimCamera(entities::SceneEntitiesService& scene, Block sceneBlock, float x, float y) {
  const ecs::Entity camera = scene::findCameraOfScene(scene, toEntity(sceneBlock));
  scene.registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) {
    c.resolution = {800.0f, 600.0f};
    c.zoomLevel = 1.0f;
    c.pixelRatio = 1.0f;
  });
  scene.registry.patch<layout::Position>(camera, [x, y](layout::Position& p) {
    p.left = layout::LayoutValue::designUnits(x);
    p.top = layout::LayoutValue::designUnits(y);
  });
}

class PointerSceneTest : public FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    std::tie(sceneBlock, page) = createSceneWithPage(800.0f, 600.0f);
    EXPECT_TRUE(qor().setWidth(page, 800.0f).hasValue());
    EXPECT_TRUE(qor().setHeight(page, 600.0f).hasValue());
    aimCamera(scene(), sceneBlock, 400.0f, 300.0f);
    qor().update();
  }

  // A rectangle (or another shape) with a colour fill on the page, after an
  // update.
  Block graphic(float x, float y, float w, float h, const std::string& shape = "rect") {
    const Block block = qor().create("graphic").value();
    EXPECT_TRUE(qor().setShape(block, qor().createShape(shape).value()).hasValue());
    EXPECT_TRUE(qor().setFill(block, qor().createFill("color").value()).hasValue());
    EXPECT_TRUE(qor().setPositionX(block, x).hasValue());
    EXPECT_TRUE(qor().setPositionY(block, y).hasValue());
    EXPECT_TRUE(qor().setWidth(block, w).hasValue());
    EXPECT_TRUE(qor().setHeight(block, h).hasValue());
    EXPECT_TRUE(qor().appendChild(page, block).hasValue());
    qor().update();
    return block;
  }

  // Pointer input as a host sends it (a touch when `touch` is set), each
  // event followed by an update; the clock moves 50 ms per event.
  void pointerButton(float x, float y, inputs::ButtonState state, bool touch = false) {
    inputs::MouseButtonEvent event;
    event.button = inputs::MouseButton::Left;
    event.state = state;
    event.position = {x, y};
    event.isTouch = touch;
    event.timestamp = pointerClock;
    pointerClock += 50.0;
    ASSERT_TRUE(qor().getEngine().execute("qor/inputs/mousebutton", {ecs::MetaAny(event)}, nullptr).hasValue());
    qor().update();
  }
  void pointerMove(float x, float y, bool touch = false) {
    inputs::MouseMoveEvent event;
    event.position = {x, y};
    event.isTouch = touch;
    event.timestamp = pointerClock;
    pointerClock += 50.0;
    ASSERT_TRUE(qor().getEngine().execute("qor/inputs/mousemove", {ecs::MetaAny(event)}, nullptr).hasValue());
    qor().update();
  }
  // `count` quick clicks at one point, then a pause.
  void pointerClicks(float x, float y, int count) {
    for (int i = 0; i < count; ++i) {
      pointerButton(x, y, inputs::ButtonState::Down);
      pointerButton(x, y, inputs::ButtonState::Up);
    }
    pointerClock += 1000.0;
  }

  Block sceneBlock = 0;
  Block page = 0;
  double pointerClock = 1000.0;
};

}  // namespace qor::testing
