// Transform editing through a running engine, driven as a host drives it:
// mouse events as input commands, then update(). One 800 x 600 page seen by
// an 800 x 600 view at zoom 1 and pixel ratio 1, so screen pixels are scene
// units.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "api/tests/api_test_support.h"
#include "api/tests/pointer_scene_fixture.h"
#include "engine/designblocks/base/movement_constraint.h"
#include "engine/editor/transform/followed_frame.h"
#include "engine/editor/transform/main_handle_input_area.h"
#include "engine/hittest/pending_hit_test_data.h"
#include "engine/ecs/meta_any.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/types/component_values.h"
#include "engine/model/layout/layout_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

using inputs::ButtonState;
using inputs::MouseButton;

class TransformEditingTest : public PointerSceneTest {
 protected:

  // Press, move in steps of at most 10 pixels, release.
  void drag(glm::vec2 from, glm::vec2 to) {
    pointerButton(from.x, from.y, ButtonState::Down);
    const glm::vec2 d = to - from;
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(d) / 10.0f)));
    for (int i = 1; i <= steps; ++i) pointerMove(from.x + d.x * i / steps, from.y + d.y * i / steps);
    pointerButton(to.x, to.y, ButtonState::Up);
    qor().update();
  }
  void select(Block block) {
    ASSERT_TRUE(qor().select(block).hasValue());
    qor().update();
  }

  const editor::HistoryBuffer& history() {
    auto& main = services().get<entities::MainEntitiesService>().registry;
    const auto& active = main.storage<editor::ActiveHistoryBufferTag>();
    return main.get<editor::HistoryBuffer>(active.at(active.size() - 1));
  }

  // A bare drag handle of 20 x 20 at (100, 100), above every other handle.
  ecs::Entity handle() {
    auto& reg = scene().registry;
    const ecs::Entity e = reg.create();
    reg.emplace<editor::HandleTag>(e);
    reg.emplace<editor::DragHandleTag>(e);
    reg.emplace<editor::HandleScreenPosition>(e, editor::HandleScreenPosition{{100.0f, 100.0f}});
    reg.emplace<editor::HandleScreenDimensions>(e, editor::HandleScreenDimensions{{20.0f, 20.0f}});
    reg.emplace<editor::HandleSortingOrder>(e, editor::HandleSortingOrder{100});
    return e;
  }

  ecs::Entity mainHandle() {
    const auto& handles = scene().registry.storage<editor::TransformEditMainHandleTag>();
    return handles.empty() ? ecs::nullEntity : handles.at(handles.size() - 1);
  }
  template <typename T>
  std::optional<glm::vec2> onMainHandle() {
    const auto* c = scene().registry.tryGet<T>(mainHandle());
    return c != nullptr ? std::optional<glm::vec2>(c->value) : std::nullopt;
  }
  // The command key as the newest pointer input reports it.
  void holdCommand(bool held) {
    getSingletonComponent<inputs::InputState>(main().registry).history.back().commandIsHeld = held;
    qor().update();
  }
  // Makes `text` read "Hello" in a frame of 200 x 100 on the page, with a
  // red background padded by 10 on every side, which reaches outside it.
  void setUpPaddedText(Block text) {
    ASSERT_TRUE(qor().setString(text, "text/text", "Hello").hasValue());
    ASSERT_TRUE(qor().setWidth(text, 200).hasValue());
    ASSERT_TRUE(qor().setHeight(text, 100).hasValue());
    ASSERT_TRUE(qor().appendChild(page, text).hasValue());
    ASSERT_TRUE(qor().setBackgroundColorRGBA(text, 1, 0, 0, 1).hasValue());
    ASSERT_TRUE(qor().setBackgroundColorEnabled(text, true).hasValue());
    for (const char* side : {"Left", "Top", "Right", "Bottom"}) {
      ASSERT_TRUE(qor().setFloat(text, std::string("backgroundColor/padding") + side, 10.0f).hasValue());
    }
  }

};

TEST_F(TransformEditingTest, ADraggedHandleFollowsThePointerFromWhereItWasPressed) {
  const ecs::Entity h = handle();
  auto& reg = scene().registry;
  pointerMove(105.0f, 98.0f);
  pointerButton(105.0f, 98.0f, ButtonState::Down);
  EXPECT_FALSE(reg.allOf<editor::DragState>(h));
  pointerMove(150.0f, 120.0f);
  ASSERT_TRUE(reg.allOf<editor::DragState>(h));
  EXPECT_EQ(reg.get<editor::DragState>(h), editor::DragState::Started);
  EXPECT_EQ(reg.get<editor::HandleDragCurrentPosition>(h).value, glm::vec2(145.0f, 122.0f));
  pointerMove(160.0f, 120.0f);
  EXPECT_EQ(reg.get<editor::DragState>(h), editor::DragState::Dragging);
  // The release ends the drag; the pass after it removes its components.
  pointerButton(160.0f, 120.0f, ButtonState::Up);
  qor().update();
  EXPECT_FALSE(reg.allOf<editor::DragState>(h));
  EXPECT_FALSE(reg.allOf<editor::HandleDragCurrentPosition>(h));
  EXPECT_FALSE(reg.allOf<editor::HandleWasHoveredTag>(h));
}

TEST_F(TransformEditingTest, ADragStartsAfterOnePixelWithTheMouseAndSixteenWithTouch) {
  struct Case {
    bool touch;
    float distance;
    bool drags;
  };
  const Case cases[] = {{false, 0.5f, false}, {false, 1.0f, true}, {true, 15.0f, false}, {true, 16.0f, true}};
  for (const Case& c : cases) {
    const ecs::Entity h = handle();
    pointerMove(100.0f, 100.0f, c.touch);
    pointerButton(100.0f, 100.0f, ButtonState::Down, c.touch);
    pointerMove(100.0f + c.distance, 100.0f, c.touch);
    EXPECT_EQ(scene().registry.allOf<editor::DragState>(h), c.drags) << c.touch << " " << c.distance;
    pointerButton(100.0f + c.distance, 100.0f, ButtonState::Up, c.touch);
    pointerMove(300.0f, 300.0f, c.touch);
    scene().registry.destroy(h);
    pointerClock += 1000.0;
  }
}

TEST_F(TransformEditingTest, DraggingASelectedBlockMovesItInOneUndoStep) {
  const Block block = graphic(100, 100, 100, 100);
  select(block);
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  const std::size_t before = history().snapshots.size();
  pointerMove(150.0f, 150.0f);
  drag({150.0f, 150.0f}, {190.0f, 170.0f});
  EXPECT_FLOAT_EQ(qor().getPositionX(block).value(), 140.0f);
  EXPECT_FLOAT_EQ(qor().getPositionY(block).value(), 120.0f);
  ASSERT_EQ(history().snapshots.size(), before + 1);
  EXPECT_EQ(history().snapshots.back().editName, "action.block.move");
  EXPECT_FALSE(scene().registry.allOf<editor::PositionIsBeingEditedTag>(toEntity(block)));
  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  EXPECT_FLOAT_EQ(qor().getPositionX(block).value(), 100.0f);
  EXPECT_FLOAT_EQ(qor().getPositionY(block).value(), 100.0f);
}

TEST_F(TransformEditingTest, AZeroMovementConstraintStopsTheDragAtThePageEdge) {
  struct Case {
    bool constrained;
    float expectedX;
  };
  for (const Case c : {Case{true, 700.0f}, Case{false, 800.0f}}) {
    const Block block = graphic(600, 100, 100, 100);
    if (c.constrained) {
      scene().registry.emplace<editor::BlockMovementConstraint>(toEntity(block), editor::BlockMovementConstraint{0.0f});
    }
    select(block);
    pointerMove(650.0f, 150.0f);
    drag({650.0f, 150.0f}, {850.0f, 150.0f});
    EXPECT_FLOAT_EQ(qor().getPositionX(block).value(), c.expectedX) << c.constrained;
    ASSERT_TRUE(qor().destroy(block).hasValue());
    qor().update();
    pointerClock += 1000.0;
  }
}

// A block dragged off every page becomes a child of the scene while the
// setting asks for it, and comes back to the page it is dragged onto; in
// both it keeps its place in the world.
TEST_F(TransformEditingTest, ABlockDraggedOffThePagesGoesToTheSceneAndBack) {
  for (const bool toScene : {false, true}) {
    settings().page.reparentBlocksToSceneWhenOutOfPage = toScene;
    const Block block = graphic(600, 100, 100, 100);
    select(block);
    pointerMove(650.0f, 150.0f);
    drag({650.0f, 150.0f}, {1050.0f, 150.0f});
    EXPECT_EQ(qor().getParent(block).value(), toScene ? sceneBlock : page) << toScene;
    EXPECT_FLOAT_EQ(qor().getPositionX(block).value(), 1000.0f) << toScene;
    pointerClock += 1000.0;
    pointerMove(1050.0f, 150.0f);
    drag({1050.0f, 150.0f}, {450.0f, 150.0f});
    EXPECT_EQ(qor().getParent(block).value(), page) << toScene;
    EXPECT_FLOAT_EQ(qor().getPositionX(block).value(), 400.0f) << toScene;
    ASSERT_TRUE(qor().destroy(block).hasValue());
    qor().update();
    pointerClock += 1000.0;
  }
  settings().page.reparentBlocksToSceneWhenOutOfPage = false;
}

TEST_F(TransformEditingTest, TheRightEdgeHandleResizesAndTheRotationHandleTurns) {
  const Block block = graphic(100, 100, 100, 100);
  select(block);
  pointerMove(200.0f, 150.0f);
  drag({200.0f, 150.0f}, {250.0f, 150.0f});
  EXPECT_FLOAT_EQ(qor().getWidth(block).value(), 150.0f);
  EXPECT_FLOAT_EQ(qor().getHeight(block).value(), 100.0f);
  EXPECT_FLOAT_EQ(qor().getPositionX(block).value(), 100.0f);
  EXPECT_EQ(history().snapshots.back().editName, "action.block.resize");
  pointerClock += 1000.0;
  // The rotation handle sits 16 pixels below the frame's bottom centre
  // (175, 200); a quarter turn around the centre (175, 150).
  pointerMove(175.0f, 228.0f);
  drag({175.0f, 228.0f}, {253.0f, 150.0f});
  EXPECT_NEAR(std::abs(qor().getRotation(block).value()), std::numbers::pi_v<float> / 2.0f, 1e-4f);
  EXPECT_EQ(history().snapshots.back().editName, "action.block.rotate");
}

TEST_F(TransformEditingTest, AResizeHandleSnapsToANeighboursEdgeWithinTheThreshold) {
  struct Case {
    float pointerX;
    float width;
  };
  // The neighbour's left edge is at x = 300; the threshold is 4 pixels.
  for (const Case c : {Case{297.0f, 200.0f}, Case{295.0f, 195.0f}}) {
    const Block block = graphic(100, 100, 100, 100);
    const Block neighbour = graphic(300, 300, 50, 50);
    select(block);
    pointerMove(200.0f, 150.0f);
    drag({200.0f, 150.0f}, {c.pointerX, 150.0f});
    EXPECT_FLOAT_EQ(qor().getWidth(block).value(), c.width) << c.pointerX;
    ASSERT_TRUE(qor().destroy(block).hasValue());
    ASSERT_TRUE(qor().destroy(neighbour).hasValue());
    qor().update();
    pointerClock += 1000.0;
  }
}

// A selected page in a free layout also answers on its 24-pixel title strip
// above it; while dragging its body draws a marquee (no command key) only
// the strip answers. The page is 800 x 600 on screen, centred on (400, 300).
TEST_F(TransformEditingTest, ASelectedPageAnswersOnItsTitleStripAsTheSettingsSay) {
  using Area = std::optional<glm::vec2>;
  struct Case {
    bool title;
    bool marquee;
    bool command;
    types::SceneLayout layout;
    Area position;
    glm::vec2 size;
    // Whether a pointer over the strip, 12 pixels above the page, hovers it.
    bool stripHovered;
  };
  const Case cases[] = {
      {true, false, false, types::SceneLayout::Free, glm::vec2(400, 288), {800, 624}, true},
      {true, true, false, types::SceneLayout::Free, glm::vec2(400, -12), {800, 24}, true},
      {true, true, true, types::SceneLayout::Free, glm::vec2(400, 288), {800, 624}, true},
      {false, true, false, types::SceneLayout::Free, glm::vec2(400, 300), {0, 0}, false},
      {false, false, false, types::SceneLayout::Free, std::nullopt, {800, 600}, false},
      {true, false, false, types::SceneLayout::VerticalStack, std::nullopt, {800, 600}, false},
  };
  select(page);
  for (const Case& c : cases) {
    settings().page.title.show = c.title;
    settings().page.marqueeSelectOnBodyDrag = c.marquee;
    if (c.layout != qor().getSceneLayout(sceneBlock).value()) {
      ASSERT_TRUE(qor().setSceneLayout(sceneBlock, c.layout).hasValue());
      qor().update();
      aimCamera(scene(), sceneBlock, 400.0f, 300.0f);
      qor().update();
    }
    pointerMove(400.0f, -12.0f);
    holdCommand(c.command);
    const std::string at = std::to_string(c.title) + std::to_string(c.marquee) + std::to_string(c.command);
    ASSERT_NE(mainHandle(), ecs::nullEntity) << at;
    EXPECT_EQ(onMainHandle<editor::HandleInputAreaScreenPosition>(), c.position) << at;
    EXPECT_EQ(onMainHandle<editor::HandleScreenDimensions>(), c.size) << at;
    EXPECT_FALSE(onMainHandle<editor::HandleInputAreaScreenDimensions>()) << at;
    EXPECT_EQ(scene().registry.allOf<editor::HoveredHandleTag>(mainHandle()), c.stripHovered) << at;
  }
}

// A selected text whose hit geometry (here its padded background) reaches
// outside its frame is grabbed over all of it; one that fits is grabbed by
// its frame alone.
TEST_F(TransformEditingTest, AnOverflowingTextIsGrabbedOverItsWholeHitArea) {
  const Block text = qor().create("text").value();
  ASSERT_TRUE(qor().setString(text, "text/text", "Hello").hasValue());
  ASSERT_TRUE(qor().setPositionX(text, 100).hasValue());
  ASSERT_TRUE(qor().setPositionY(text, 100).hasValue());
  ASSERT_TRUE(qor().setWidth(text, 200).hasValue());
  ASSERT_TRUE(qor().setHeight(text, 100).hasValue());
  ASSERT_TRUE(qor().appendChild(page, text).hasValue());
  ASSERT_TRUE(qor().setBackgroundColorRGBA(text, 1, 0, 0, 1).hasValue());
  select(text);
  for (const float padding : {10.0f, 0.0f}) {
    ASSERT_TRUE(qor().setBackgroundColorEnabled(text, padding > 0.0f).hasValue());
    for (const char* side : {"Left", "Top", "Right", "Bottom"}) {
      ASSERT_TRUE(qor().setFloat(text, std::string("backgroundColor/padding") + side, padding).hasValue());
    }
    qor().update();
    qor().update();
    const auto size = onMainHandle<editor::HandleInputAreaScreenDimensions>();
    if (padding > 0.0f) {
      EXPECT_EQ(onMainHandle<editor::HandleInputAreaScreenPosition>(), glm::vec2(200, 150));
      EXPECT_EQ(size, glm::vec2(220, 120));
      pointerMove(150.0f, 92.0f);
      EXPECT_TRUE(scene().registry.allOf<editor::HoveredHandleTag>(mainHandle()));
    } else {
      EXPECT_FALSE(size);
      EXPECT_EQ(onMainHandle<editor::HandleScreenDimensions>(), glm::vec2(200, 100));
    }
  }
}

// The input area is placed from the text's hit geometry as it asks for it,
// built then when nothing built it since the text changed.
TEST_F(TransformEditingTest, AnOverflowingTextsInputAreaIsPlacedFromItsPendingHitGeometry) {
  const Block text = qor().create("text").value();
  ASSERT_NO_FATAL_FAILURE(setUpPaddedText(text));
  select(text);
  qor().update();
  qor().update();
  ASSERT_NE(mainHandle(), ecs::nullEntity);
  auto& reg = scene().registry;
  reg.remove<hittest::HitTestData>(toEntity(text));
  services().get<hittest::PendingHitTestData>().add(toEntity(text));
  reg.remove<editor::HandleInputAreaScreenDimensions>(mainHandle());
  const editor::FollowedFrame frame = editor::followFrame(reg, toEntity(text), glm::mat4(1.0f), 1.0f);
  editor::placeMainHandleInputArea(services(), settings(), mainHandle(), toEntity(text), frame, {});
  EXPECT_EQ(onMainHandle<editor::HandleInputAreaScreenDimensions>(), glm::vec2(220, 120));
}

// The input area of a selected text builds the text's pending geometry
// alone: the geometry of the rest of the scene (here a graphic with a
// dotted stroke, costly to build) waits for a reader of its own, so that a
// load or an undo that leaves a text selected does not build the whole
// scene's geometry.
TEST_F(TransformEditingTest, ATextsInputAreaBuildsOnlyTheTextsPendingHitGeometry) {
  const Block text = qor().create("text").value();
  ASSERT_NO_FATAL_FAILURE(setUpPaddedText(text));
  const Block other = graphic(300, 200, 100, 100);
  ASSERT_TRUE(qor().setStrokeEnabled(other, true).hasValue());
  select(text);
  qor().update();
  qor().update();
  ASSERT_NE(mainHandle(), ecs::nullEntity);
  auto& reg = scene().registry;
  auto& pending = services().get<hittest::PendingHitTestData>();
  hittest::buildPendingHitTestData(services());
  for (const Block block : {text, other}) {
    reg.remove<hittest::HitTestData>(toEntity(block));
    pending.add(toEntity(block));
  }
  reg.remove<editor::HandleInputAreaScreenDimensions>(mainHandle());
  const editor::FollowedFrame frame = editor::followFrame(reg, toEntity(text), glm::mat4(1.0f), 1.0f);
  editor::placeMainHandleInputArea(services(), settings(), mainHandle(), toEntity(text), frame, {});
  EXPECT_EQ(onMainHandle<editor::HandleInputAreaScreenDimensions>(), glm::vec2(220, 120));
  EXPECT_FALSE(pending.holds(toEntity(text)));
  EXPECT_TRUE(pending.holds(toEntity(other)));
  EXPECT_FALSE(reg.allOf<hittest::HitTestData>(toEntity(other)));
}

// In direct selection a child whose scopes forbid a transform gets the
// handles of its group: frame, centre and turn; otherwise its own.
TEST_F(TransformEditingTest, AChildThatMayNotRotateInDirectSelectionGetsItsGroupsHandles) {
  struct Case {
    settings::DoubleClickSelectionMode mode;
    bool childRotates;
    bool followsGroup;
  };
  const Block child = graphic(100, 100, 100, 100);
  const Block other = graphic(300, 200, 100, 100);
  ASSERT_TRUE(qor().setRotation(child, std::numbers::pi_v<float> / 6.0f).hasValue());
  const Block group = qor().group({child, other}).value();
  qor().update();
  const glm::vec2 groupCentre{qor().getGlobalBoundingBoxX(group).value() + qor().getWidth(group).value() / 2.0f,
                              qor().getGlobalBoundingBoxY(group).value() + qor().getHeight(group).value() / 2.0f};
  const glm::vec2 groupSize{qor().getWidth(group).value(), qor().getHeight(group).value()};
  settings().globalScopes.layer.rotate = types::GlobalScopeState::Defer;
  for (const Case c : {Case{settings::DoubleClickSelectionMode::Direct, false, true},
                       Case{settings::DoubleClickSelectionMode::Direct, true, false},
                       Case{settings::DoubleClickSelectionMode::Hierarchical, false, false}}) {
    settings().doubleClickSelectionMode = c.mode;
    ASSERT_TRUE(qor().setScopeEnabled(child, "layer/rotate", c.childRotates).hasValue());
    select(child);
    qor().update();
    const auto centre = onMainHandle<editor::HandleScreenPosition>();
    ASSERT_TRUE(centre);
    const float turn = scene().registry.get<editor::HandleScreenRotation>(mainHandle()).value;
    EXPECT_NEAR(glm::distance(*centre, c.followsGroup ? groupCentre : glm::vec2(150, 150)), 0.0f, 1e-3f) << c.childRotates;
    EXPECT_EQ(onMainHandle<editor::HandleScreenDimensions>(), c.followsGroup ? groupSize : glm::vec2(100, 100));
    EXPECT_NEAR(turn, c.followsGroup ? 0.0f : std::numbers::pi_v<float> / 6.0f, 1e-5f) << c.childRotates;
    for (const ecs::Entity e : scene().registry.view<editor::RelativeResizeHandlePosition, editor::HandleScreenRotation>()) {
      if (scene().registry.get<editor::RelativeResizeHandlePosition>(e).value != glm::vec2(1.0f, 1.0f)) continue;
      const glm::vec2 corner = scene().registry.get<editor::HandleScreenPosition>(e).value;
      const glm::vec2 expected = c.followsGroup ? groupCentre + groupSize / 2.0f
                                                : glm::vec2(150, 150) + glm::vec2(50.0f * (std::cos(turn) - std::sin(turn)),
                                                                                   50.0f * (std::sin(turn) + std::cos(turn)));
      EXPECT_NEAR(glm::distance(corner, expected), 0.0f, 1e-3f) << c.childRotates;
    }
  }
}

}  // namespace
}  // namespace qor::testing
