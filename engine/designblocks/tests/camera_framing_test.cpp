/*
 * Runs the camera framing functions against a real registry, with expected values worked out by
 * hand. The fixture builds blocks, cameras and parent links directly as components, and no layout
 * or transform pass runs in between, so each test must set up whatever the framing reads.
 * computeZoomToBlockTarget yields a zoom and a centre, which most tests compare directly;
 * computeZoomToBlockCamera stores such a result in the camera's Camera and Position components.
 * GoogleTest creates a new fixture for each test, so entities do not carry over.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/designblocks/camera/camera_framing.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {
namespace {

using designblocks::Camera;
using ecs::Entity;

class MoreCameraFramingTest : public ::testing::Test {
 protected:
  ecs::Registry& reg() { return entities.registry; }

  // The position goes into both the frame and the translation column of the world matrix, and the
  // two have to agree. It is a world position even with a parent given: nothing here adds the
  // parent's offset.
  Entity block(glm::vec2 position, glm::vec2 size, Entity parent = ecs::nullEntity) {
    const Entity e = reg().create();
    designblocks::DesignBlockFrame frame;
    frame.origin = {position.x, position.y, 0.0f};
    frame.dimensions = {size.x, size.y, 0.0f};
    reg().emplace<designblocks::DesignBlockFrame>(e, frame);
    scene::LocalToWorld world;
    world.value[3] = glm::vec4(position.x, position.y, 0.0f, 1.0f);
    reg().emplace<scene::LocalToWorld>(e, world);
    if (parent != ecs::nullEntity) attach(e, parent);
    return e;
  }
  // Writes the link in both directions, on the child and in the parent's list, which keeps the
  // order of attachment. An earlier parent's list is not touched, so use it for children that have
  // no parent yet.
  void attach(Entity child, Entity parent) {
    reg().emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});
    reg().getOrEmplace<scene::Children>(parent);
    reg().get<scene::Children>(parent).value.push_back(child);
  }
  Entity makeCamera(float w, float h, float ratio = 1.0f) {
    const Entity e = reg().create();
    Camera camera;
    camera.resolution = {w, h};
    camera.pixelRatio = ratio;
    reg().emplace<Camera>(e, camera);
    reg().emplace<layout::Position>(e, layout::Position(0.0f, 0.0f));
    return e;
  }
  // Counts Position updates of `entity`.
  struct Counter {
    Entity entity;
    int count = 0;
    // The signal fires for any entity's Position, so updates of others are filtered out here.
    void on(ecs::Registry&, Entity e) { count += e == entity ? 1 : 0; }
  };

  entities::SceneEntitiesService entities;
  const EdgeInsets none{0.0f, 0.0f, 0.0f, 0.0f};
};

TEST_F(MoreCameraFramingTest, ZoomLevelIsRelativeToTheDesignUnit) {
  const Entity scene = reg().create();
  designblocks::SceneProps props;
  props.designUnit = types::DesignUnit::Millimeter;
  props.dpi = 254.0f;
  reg().emplace<designblocks::SceneProps>(scene, props);
  const Entity camera = makeCamera(100, 100);
  reg().patch<Camera>(camera, [](Camera& c) { c.zoomLevel = 20.0f; });
  reg().emplace<scene::SceneRef>(camera, scene::SceneRef{scene});
  // At 254 dpi a millimetre is 254 / 25.4 = 10 pixels, so a stored zoom of 20 reads as 20 / 10 =
  // 2.
  EXPECT_FLOAT_EQ(*getCameraZoomLevel(camera, entities), 2.0f);
  reg().patch<designblocks::SceneProps>(scene, [](designblocks::SceneProps& p) { p.dpi = 0.0f; });
  // A resolution of 0 gives a factor of 1, so the stored zoom comes back unchanged.
  EXPECT_FLOAT_EQ(*getCameraZoomLevel(camera, entities), 20.0f);
}

TEST_F(MoreCameraFramingTest, ViewportCentreFromPositionAndInsets) {
  const Entity camera = makeCamera(100, 100, 2.0f);
  reg().replace<layout::Position>(camera, layout::Position(30.0f, 40.0f));
  // Insets run left, top, right, bottom. Half the difference of opposite sides times the pixel
  // ratio moves the centre: (10 - 0) / 2 * 2 = 10 across and (0 - 20) / 2 * 2 = -20 down.
  const glm::vec2 centre = getViewportCenter(entities, camera, {10.0f, 0.0f, 0.0f, 20.0f});
  EXPECT_FLOAT_EQ(centre.x, 30.0f + 10.0f);
  EXPECT_FLOAT_EQ(centre.y, 40.0f - 20.0f);
  // Right and bottom stand in when left and top are not absolute.
  layout::Position other;
  other.right = layout::LayoutValue::designUnits(5.0f);
  other.bottom = layout::LayoutValue::designUnits(6.0f);
  reg().replace<layout::Position>(camera, other);
  // The right and bottom values are taken as they are, without a change of sign.
  EXPECT_EQ(getViewportCenter(entities, camera, none), glm::vec2(5.0f, 6.0f));
}

TEST_F(MoreCameraFramingTest, FramesABlockAndMovesTheCameraOnce) {
  const Entity camera = makeCamera(1000, 500);
  const Entity target = block({0, 0}, {100, 50});
  const FramingTarget t = computeZoomToBlockTarget(camera, entities, target, none, none, true);
  // Both axes allow the same zoom, 1000 / 100 and 500 / 50.
  EXPECT_DOUBLE_EQ(t.zoom, 10.0);
  EXPECT_DOUBLE_EQ(t.x, 50.0);
  EXPECT_DOUBLE_EQ(t.y, 25.0);

  Counter positions{camera};
  reg().onUpdate<layout::Position>().connect<&Counter::on>(positions);
  computeZoomToBlockCamera(camera, entities, target, none, none, true);
  // The repeated call finds the position already in place and must not write it again; otherwise
  // the count below would be 4.
  computeZoomToBlockCamera(camera, entities, target, none, none, true);
  EXPECT_FLOAT_EQ(reg().get<Camera>(camera).zoomLevel, 10.0f);
  EXPECT_EQ(reg().get<layout::Position>(camera), layout::Position(50.0f, 25.0f));
  EXPECT_EQ(positions.count, 2);  // left and top, once each

  // A zoom within 0.001 of the camera's is not written.
  reg().patch<Camera>(camera, [](Camera& c) { c.zoomLevel = 10.0005f; });
  computeZoomToBlockCamera(camera, entities, target, none, none, true);
  EXPECT_FLOAT_EQ(reg().get<Camera>(camera).zoomLevel, 10.0005f);
  // The counter is a local while the registry belongs to the fixture and outlives it, so the
  // connection has to be cut before the test ends.
  reg().onUpdate<layout::Position>().disconnect<&Counter::on>(positions);
}

TEST_F(MoreCameraFramingTest, MarginsAndPageTitlesMakeRoom) {
  const Entity camera = makeCamera(1000, 500);
  const Entity page = block({0, 0}, {100, 50});
  reg().emplace<designblocks::Page>(page);
  reg().emplace<layout::Margin>(page, layout::Margin{10.0f, 0.0f, 10.0f, 0.0f});
  const FramingTarget withMargin = computeZoomToBlockTarget(camera, entities, page, none, none, false);
  // The left and right margins widen the page to 10 + 100 + 10 = 120, which makes the width the
  // tighter axis: 8.33 against 500 / 50 = 10.
  EXPECT_NEAR(withMargin.zoom, 1000.0 / 120.0, 1e-5);
  reg().remove<layout::Margin>(page);

  const Entity title = reg().create();
  // A title is recognised without being a child of the page: it refers to the page and carries the
  // decoration tag and a text.
  reg().emplace<designblocks::PageRef>(title, designblocks::PageRef{page});
  reg().emplace<designblocks::PageDecorationTag>(title);
  reg().emplace<designblocks::Text>(title);
  const FramingTarget titled = computeZoomToBlockTarget(camera, entities, page, none, none, true);
  // The title takes 24 pixels above the page. The centre moves up by half of that, converted to
  // design units by the zoom.
  EXPECT_NEAR(titled.y, 25.0 - 12.0 / titled.zoom, 1e-4);
  const FramingTarget untitled = computeZoomToBlockTarget(camera, entities, page, none, none, false);
  EXPECT_DOUBLE_EQ(untitled.y, 25.0);
}

TEST_F(MoreCameraFramingTest, ScenesFrameTheirStackedPages) {
  const Entity camera = makeCamera(1000, 1000);
  const Entity scene = reg().create();
  reg().emplace<scene::SceneTag>(scene);
  designblocks::SceneProps props;
  props.layout = types::SceneLayout::VerticalStack;
  reg().emplace<designblocks::SceneProps>(scene, props);
  attach(camera, scene);
  // The height matches the pages laid out at zoom 1: 3 * 100 + 2 * 40 = 380.
  const Entity stack = block({0, 0}, {100, 380}, scene);
  designblocks::Stack stackProps;
  stackProps.axis = types::StackAxis::Vertical;
  stackProps.spacing = 40.0f;
  stackProps.spacingInScreenspace = true;
  reg().emplace<designblocks::Stack>(stack, stackProps);
  std::vector<Entity> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(block({0.0f, 140.0f * static_cast<float>(i)}, {100, 100}, stack));
    reg().emplace<designblocks::Page>(pages.back());
  }
  // A hidden page is neither framed nor counted.
  const Entity hidden = block({0, 1000}, {100, 100}, stack);
  reg().emplace<designblocks::Page>(hidden);
  reg().emplace<designblocks::HiddenTag>(hidden);

  const FramingTarget t = computeZoomToBlockTarget(camera, entities, scene, none, none, false);
  // Gaps in screen space keep their 40 pixels at any zoom, so two of them come off the room before
  // it is divided by the pages' 300: 920 / 300 = 3.067.
  const double zoom = std::min(1000.0 / 100.0, (1000.0 - 80.0) / 300.0);
  EXPECT_NEAR(t.zoom, zoom, 1e-4);
  // At that zoom a gap is only 40 / 3.067 = 13.04 units, so the stack is 326.09 high and its
  // centre lies at 163.04 instead of 190. Counting the hidden page would add a third gap.
  EXPECT_NEAR(t.y, 190.0 + (1.0 / zoom - 1.0) * 40.0, 1e-3);

  const FramingTarget second = computeZoomToBlockTarget(camera, entities, pages[1], none, none, false);
  EXPECT_NEAR(second.zoom, 10.0, 1e-4);
  // Only the one gap before this page shrinks, from 40 to 4 units, so its centre moves from 190 to
  // 154.
  EXPECT_NEAR(second.y, 190.0 + (0.1 - 1.0) * 40.0, 1e-3);
}

TEST_F(MoreCameraFramingTest, UnlaidOutBlocksNeverStoreNonFiniteValues) {
  const Entity camera = makeCamera(1000, 500);
  // This entity has neither a frame nor a world matrix, so there are no bounds to frame.
  const Entity nothing = reg().create();
  computeZoomToBlockCamera(camera, entities, nothing, none, none, false);
  const Camera& c = reg().get<Camera>(camera);
  EXPECT_TRUE(std::isfinite(c.zoomLevel));
  const layout::Position& p = reg().get<layout::Position>(camera);
  EXPECT_TRUE(std::isfinite(p.left.value) && std::isfinite(p.top.value));
}

}  // namespace
}  // namespace qor::editor
