// Pointer input through a running engine, as a host sends it: mouse events
// as input commands, then update(). One 800 x 600 page seen by an 800 x 600
// view at zoom 1 and pixel ratio 1, so screen pixels are scene units.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "api/tests/api_test_support.h"
#include "api/tests/pointer_scene_fixture.h"
#include "api/tests/ready_resource.h"
#include "engine/core/action_callable.h"
#include "engine/core/action_registry.h"
#include "engine/ecs/meta_any.h"
#include "engine/ecs/signal.h"
#include "engine/editor/pages/drop_target_highlight_system.h"
#include "engine/editor/selection/selection_and_hover_visualization_system.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/hittest/alpha_coverage.h"
#include "engine/hittest/hit_test_system.h"
#include "engine/hittest/pending_hit_test_data.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/laid_out_text_bounds.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/raster_image.h"
#include "engine/resources/resource_registry.h"
#include "engine/scene/scene_queries.h"
#include "engine/utils/tests/thread_with_stack.h"

namespace qor::testing {
namespace {

namespace fs = std::filesystem;
using inputs::ButtonState;
using inputs::MouseButton;

// Records the arguments of every run of one action.
class RecordingAction final : public core::IActionCallable {
 public:
  explicit RecordingAction(std::vector<std::string>& runs) : runs_(runs) {}
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    runs_.push_back(arguments);
    if (callback) callback("null", std::nullopt);
  }

 private:
  std::vector<std::string>& runs_;
};

class PointerSelectionTest : public PointerSceneTest {
 protected:

  void send(const std::string& command, const ecs::MetaAny& event) {
    ASSERT_TRUE(qor().getEngine().execute(command, commands::Arguments{event}, nullptr).hasValue());
  }
  void button(float x, float y, ButtonState state, bool shift = false, MouseButton which = MouseButton::Left) {
    inputs::MouseButtonEvent event;
    event.button = which;
    event.state = state;
    event.position = {x, y};
    event.shiftIsHeld = shift;
    event.timestamp = clock;
    send("qor/inputs/mousebutton", ecs::MetaAny(event));
  }
  void move(float x, float y) {
    inputs::MouseMoveEvent event;
    event.position = {x, y};
    event.timestamp = clock;
    send("qor/inputs/mousemove", ecs::MetaAny(event));
  }
  // A press and a release 100 ms apart, each in its own update, and a pause
  // so that the next click starts a new sequence.
  void click(float x, float y, bool shift = false) {
    button(x, y, ButtonState::Down, shift);
    qor().update();
    clock += 100.0;
    button(x, y, ButtonState::Up, shift);
    qor().update();
    clock += 1000.0;
  }

  std::vector<Block> selected() { return qor().findAllSelected(); }
  // A block's hit geometry, built first as every reader builds it.
  const hittest::HitTestData& hitData(Block b) {
    hittest::buildPendingHitTestData(services());
    return scene().registry.get<hittest::HitTestData>(toEntity(b));
  }

  double clock = 1000.0;
};

TEST_F(PointerSelectionTest, SmallBlocksAreHitWithinTheMinimumOnScreenSize) {
  const Block small = graphic(100, 100, 10, 10);
  const Block large = graphic(300, 100, 100, 100);
  const hittest::HitTestArea& s = hitData(small).areas[0];
  EXPECT_FLOAT_EQ(s.left, -7.5f);
  EXPECT_FLOAT_EQ(s.top, -7.5f);
  EXPECT_FLOAT_EQ(s.right, 17.5f);
  EXPECT_FLOAT_EQ(s.bottom, 17.5f);
  EXPECT_TRUE(hitData(small).rectsOnly);
  EXPECT_EQ(hitData(large).areas[0], (hittest::HitTestArea{0, 0, 100, 100}));
  EXPECT_FALSE(hitData(large).rectsOnly);
  // The grown area answers: 5 units left of the small block's frame.
  click(95, 105);
  EXPECT_EQ(selected(), std::vector<Block>{small});
}

TEST_F(PointerSelectionTest, PositionsAreKeptLessTheSafeAreaCentringOffset) {
  settings().camera.safeAreaInsets = {40.0f, 0.0f, 0.0f, 20.0f};
  const ecs::Entity camera = scene::findCameraOfScene(scene(), toEntity(sceneBlock));
  scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.pixelRatio = 2.0f; });
  move(100.0f, 100.0f);
  qor().update();
  const auto& newest = getSingletonComponent<inputs::InputState>(main().registry).history.back();
  EXPECT_FLOAT_EQ(newest.position.x, 60.0f);
  EXPECT_FLOAT_EQ(newest.position.y, 120.0f);
}

// A graphic in groups nested 500 deep, clicked and framed by a rubber band
// on a thread of 256 KiB of stack (under the sanitizers the walks took more
// than that for 500 levels): the hit test, the selection and the update
// that follows each event reach the graphic's outermost group.
TEST_F(PointerSelectionTest, BlocksNestedHundredsDeepAreHitOnASmallStack) {
  Block top = graphic(100, 100, 100, 100);
  for (int i = 0; i < 500; ++i) top = qor().group({top}).value();
  qor().update();
  std::vector<Block> clicked;
  std::vector<Block> banded;
  onThreadWithStack(std::size_t{256} << 10, [&] {
    click(150, 150);
    clicked = selected();
    click(400, 400);
    button(50, 50, ButtonState::Down);
    qor().update();
    move(250, 250);
    qor().update();
    button(250, 250, ButtonState::Up);
    qor().update();
    banded = selected();
  });
  EXPECT_EQ(clicked, std::vector<Block>{top});
  EXPECT_EQ(banded, std::vector<Block>{top});
}

TEST_F(PointerSelectionTest, AClickSelectsTheTopmostBlockAndShiftClickTogglesIt) {
  const Block a = graphic(100, 100, 100, 100);
  const Block b = graphic(150, 150, 100, 100);
  std::vector<Block> clicked;
  int selectionChanges = 0;
  [[maybe_unused]] auto clicks = qor().subscribeToBlockClicked([&clicked](Block block) { clicked.push_back(block); });
  [[maybe_unused]] auto changes = qor().subscribeToSelectionChange([&selectionChanges] { ++selectionChanges; });
  click(175, 175);
  EXPECT_EQ(selected(), std::vector<Block>{b});
  EXPECT_EQ(clicked, std::vector<Block>{b});
  EXPECT_GT(selectionChanges, 0);
  click(175, 175, true);
  EXPECT_TRUE(selected().empty());
  click(120, 120, true);
  EXPECT_EQ(selected(), std::vector<Block>{a});
}

TEST_F(PointerSelectionTest, ARubberBandSelectsWhatItTouchesAndAddsWithShift) {
  const Block a = graphic(100, 100, 50, 50);
  const Block b = graphic(300, 100, 50, 50);
  const Block c = graphic(100, 400, 50, 50);
  std::vector<std::string> begins;
  servicesOf(qor()).get<core::ActionRegistry>().registerAction("drag.begin", std::make_shared<RecordingAction>(begins));
  const auto band = [this](float x0, float y0, float x1, float y1, bool shift) {
    button(x0, y0, ButtonState::Down, shift);
    qor().update();
    for (int step = 1; step <= 3; ++step) {
      clock += 20.0;
      move(x0 + (x1 - x0) * step / 3.0f, y0 + (y1 - y0) * step / 3.0f);
      qor().update();
    }
    qor().update();
    clock += 20.0;
    button(x1, y1, ButtonState::Up, shift);
    qor().update();
    qor().update();
    clock += 1000.0;
  };
  // From an empty point of the page to a point inside a.
  band(50, 50, 120, 120, false);
  EXPECT_EQ(selected(), std::vector<Block>{a});
  EXPECT_FALSE(qor().unstable_isInteractionHappening());
  ASSERT_FALSE(begins.empty());
  band(200, 50, 320, 120, true);
  std::vector<Block> now = selected();
  std::sort(now.begin(), now.end());
  std::vector<Block> expected{a, b};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(now, expected);
  (void)c;
}

TEST_F(PointerSelectionTest, DragBeginReportsTheBlocksAndThePointerAsWidenedFloats) {
  const Block a = graphic(10, 0, 50, 50);
  std::vector<std::string> begins;
  std::vector<std::string> ends;
  auto& actions = servicesOf(qor()).get<core::ActionRegistry>();
  actions.registerAction("drag.begin", std::make_shared<RecordingAction>(begins));
  actions.registerAction("drag.end", std::make_shared<RecordingAction>(ends));
  click(20, 10);
  ASSERT_EQ(selected(), std::vector<Block>{a});
  // A drag of a handle: its DragState, the pointer at (20, 0.1).
  move(20.0f, 0.1f);
  qor().update();
  const ecs::Entity handle = scene().registry.create();
  scene().registry.emplace<editor::DragState>(handle, editor::DragState::Started);
  qor().update();
  const std::string args = R"({"blocks":[)" + std::to_string(a) + R"(],"x":20.0,"y":0.10000000149011612})";
  ASSERT_EQ(begins, std::vector<std::string>{args});
  scene().registry.replace<editor::DragState>(handle, editor::DragState::Ended);
  qor().update();
  EXPECT_EQ(ends, std::vector<std::string>{args});
}

TEST_F(PointerSelectionTest, ARightClickReportsTheHoveredBlock) {
  const Block a = graphic(100, 100, 100, 100);
  std::vector<std::string> runs;
  servicesOf(qor()).get<core::ActionRegistry>().registerAction("secondaryAction",
                                                                 std::make_shared<RecordingAction>(runs));
  move(150, 150);
  qor().update();
  button(150, 150, ButtonState::Down, false, MouseButton::Right);
  qor().update();
  button(150, 150, ButtonState::Up, false, MouseButton::Right);
  qor().update();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], R"({"blockId":)" + std::to_string(a) + R"(,"x":150.0,"y":150.0})");
}

TEST_F(PointerSelectionTest, AnIdleUpdateRebuildsNoHitTestData) {
  graphic(100, 100, 100, 100);
  hittest::buildPendingHitTestData(services());
  int rebuilds = 0;
  ecs::ScopedConnection counting = scene().registry.onUpdate<hittest::HitTestData>().connectCallable(
      [&rebuilds](ecs::Registry&, ecs::Entity) { ++rebuilds; });
  qor().update();
  qor().update();
  hittest::buildPendingHitTestData(services());
  EXPECT_EQ(rebuilds, 0);
  const Block other = graphic(300, 100, 20, 20);
  EXPECT_TRUE(qor().setWidth(other, 40).hasValue());
  qor().update();
  hittest::buildPendingHitTestData(services());
  EXPECT_GT(rebuilds, 0);
}

TEST_F(PointerSelectionTest, ASelectionChangeRebuildsOnlyTheBlocksWhoseSelectionChanged) {
  std::vector<Block> blocks;
  for (int i = 0; i < 8; ++i) blocks.push_back(graphic(20.0f + 90.0f * float(i), 100, 80, 80));
  hittest::buildPendingHitTestData(services());
  std::vector<ecs::Entity> rebuilt;
  ecs::ScopedConnection counting = scene().registry.onUpdate<hittest::HitTestData>().connectCallable(
      [&rebuilt](ecs::Registry&, ecs::Entity e) { rebuilt.push_back(e); });
  const auto rebuiltAfter = [&](auto&& change) {
    rebuilt.clear();
    change();
    qor().update();
    hittest::buildPendingHitTestData(services());
    std::sort(rebuilt.begin(), rebuilt.end());
    return rebuilt;
  };
  const ecs::Entity a = toEntity(blocks[2]);
  const ecs::Entity b = toEntity(blocks[5]);
  EXPECT_EQ(rebuiltAfter([&] { ASSERT_TRUE(qor().select(blocks[2]).hasValue()); }), std::vector<ecs::Entity>{a});
  EXPECT_EQ(rebuiltAfter([&] { ASSERT_TRUE(qor().select(blocks[5]).hasValue()); }),
            (std::vector<ecs::Entity>{std::min(a, b), std::max(a, b)}));
  // A pointer click changes the selection the same way.
  const ecs::Entity first = toEntity(blocks[0]);
  EXPECT_EQ(rebuiltAfter([&] { click(60, 140); }), (std::vector<ecs::Entity>{std::min(first, b), std::max(first, b)}));
  EXPECT_EQ(selected(), std::vector<Block>{blocks[0]});
}

// A text block drawn above a graphic that reaches past it on every side.
TEST_F(PointerSelectionTest, AnUnselectedTextBlockAnswersOnlyInsideItsLaidOutText) {
  const Block under = graphic(50, 50, 500, 200);
  const Block text = qor().create("text").value();
  ASSERT_TRUE(qor().setString(text, "text/text", "Hi").hasValue());
  ASSERT_TRUE(qor().setPositionX(text, 100).hasValue());
  ASSERT_TRUE(qor().setPositionY(text, 100).hasValue());
  ASSERT_TRUE(qor().setWidth(text, 400).hasValue());
  ASSERT_TRUE(qor().setHeight(text, 100).hasValue());
  ASSERT_TRUE(qor().appendChild(page, text).hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  const auto* laidOut = scene().registry.tryGet<designblocks::LaidOutTextBounds>(toEntity(text));
  ASSERT_NE(laidOut, nullptr);
  ASSERT_GT(laidOut->right - laidOut->left, 1.0f);
  ASSERT_LT(laidOut->right, 200.0f);  // "Hi" is far narrower than its frame
  ASSERT_NE(hitData(text).shapePath, nullptr);
  const float y = 100.0f + (laidOut->top + laidOut->bottom) / 2.0f;
  const float onText = 100.0f + (laidOut->left + laidOut->right) / 2.0f;
  // Inside the frame but right of the text the graphic below answers.
  click(480, y);
  EXPECT_EQ(selected(), std::vector<Block>{under});
  click(onText, y);
  EXPECT_EQ(selected(), std::vector<Block>{text});
  // Selected, the whole frame answers; deselected, the text alone again.
  click(480, y);
  EXPECT_EQ(selected(), std::vector<Block>{text});
  click(60, 60);
  EXPECT_EQ(selected(), std::vector<Block>{under});
  click(480, y);
  EXPECT_EQ(selected(), std::vector<Block>{under});
}

TEST_F(PointerSelectionTest, ABlockThatCannotBePlacedIsSkippedByTheWalk) {
  const Block a = graphic(100, 100, 100, 100);
  auto& reg = scene().registry;
  reg.remove<scene::LocalToWorld>(toEntity(a));
  const ecs::Entity request = reg.create();
  reg.emplace<hittest::HitTestPoint2D>(request, hittest::HitTestPoint2D{150.0f, 150.0f});
  reg.emplace<scene::SceneRef>(request, scene::SceneRef{toEntity(sceneBlock)});
  hittest::HitTestSystem().update(services());
  EXPECT_FALSE(reg.allOf<hittest::HitTestResult>(toEntity(a)));
  // The page under it is still hit.
  EXPECT_TRUE(reg.allOf<hittest::HitTestResult>(toEntity(page)));
}

TEST_F(PointerSelectionTest, TheMultiSelectionFrameEnclosesBlocksUnderDifferentParents) {
  const Block a = graphic(100, 100, 50, 50);
  const Block inner = graphic(300, 200, 40, 40);
  // A second page holds the other block.
  const Block second = qor().create("page").value();
  ASSERT_TRUE(qor().setWidth(second, 200).hasValue());
  ASSERT_TRUE(qor().setHeight(second, 200).hasValue());
  ASSERT_TRUE(qor().setPositionX(second, 1000).hasValue());
  ASSERT_TRUE(qor().appendChild(sceneBlock, second).hasValue());
  ASSERT_TRUE(qor().appendChild(second, inner).hasValue());
  ASSERT_TRUE(qor().setPositionX(inner, 10).hasValue());
  ASSERT_TRUE(qor().setPositionY(inner, 20).hasValue());
  ASSERT_TRUE(qor().select(a).hasValue());
  ASSERT_TRUE(qor().setSelected(inner, true).hasValue());
  qor().update();
  qor().update();
  auto& reg = scene().registry;
  ASSERT_EQ(reg.storage<selection::MultiSelection>().size(), 1u);
  const ecs::Entity multi = reg.storage<selection::MultiSelection>().at(0);
  const auto& world = reg.get<scene::LocalToWorld>(multi).value;
  const auto& frame = reg.get<designblocks::DesignBlockFrame>(multi);
  const glm::vec4 origin = world * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(origin.x, 100.0f, 1e-3f);
  EXPECT_NEAR(origin.y, 20.0f, 1e-3f);
  EXPECT_NEAR(frame.dimensions.x, 1050.0f - 100.0f, 1e-3f);
  EXPECT_NEAR(frame.dimensions.y, 150.0f - 20.0f, 1e-3f);
  // All hidden: the frame stays as it was, finite.
  ASSERT_TRUE(qor().setVisible(a, false).hasValue());
  ASSERT_TRUE(qor().setVisible(inner, false).hasValue());
  qor().update();
  const auto& kept = reg.get<designblocks::DesignBlockFrame>(multi);
  EXPECT_NEAR(kept.dimensions.x, 950.0f, 1e-3f);
  EXPECT_TRUE(std::isfinite(kept.origin.x));
}

TEST_F(PointerSelectionTest, ADoubleClickOnATextBlockEntersTheTextMode) {
  const Block text = qor().create("text").value();
  ASSERT_TRUE(qor().setString(text, "text/text", "Hello").hasValue());
  ASSERT_TRUE(qor().setPositionX(text, 100).hasValue());
  ASSERT_TRUE(qor().setPositionY(text, 100).hasValue());
  ASSERT_TRUE(qor().setWidth(text, 200).hasValue());
  ASSERT_TRUE(qor().setHeight(text, 50).hasValue());
  ASSERT_TRUE(qor().appendChild(page, text).hasValue());
  qor().update();
  EXPECT_EQ(qor().getEditMode(), "Transform");
  for (int press = 0; press < 2; ++press) {
    button(150, 120, ButtonState::Down);
    qor().update();
    clock += 80.0;
    button(150, 120, ButtonState::Up);
    qor().update();
    clock += 80.0;
  }
  EXPECT_EQ(selected(), std::vector<Block>{text});
  EXPECT_EQ(qor().getEditMode(), "Text");
}

TEST_F(PointerSelectionTest, SelectionAndHoverAreOutlined) {
  const Block a = graphic(100, 100, 100, 100);
  const Block b = graphic(300, 100, 100, 100);
  click(150, 150);
  move(350, 150);
  qor().update();
  auto& reg = scene().registry;
  ASSERT_TRUE(reg.allOf<selection::HoveringTag>(toEntity(b)));
  editor::SelectionAndHoverVisualizationSystem().update(services());
  const auto outlinesOf = [&reg](Block block) {
    std::vector<scene::OutlineGizmo> found;
    reg.view<scene::OutlineGizmo, scene::GizmoParent>().each(
        [&](ecs::Entity, scene::OutlineGizmo& g, scene::GizmoParent& parent) {
          if (parent.entity == toEntity(block)) found.push_back(g);
        });
    return found;
  };
  // The selected block: its own outline (alpha 0.55, width 2, centred) and
  // the selection frame (width 1, outside); the hovered one: width 2.
  auto selectedOutlines = outlinesOf(a);
  ASSERT_EQ(selectedOutlines.size(), 2u);
  std::sort(selectedOutlines.begin(), selectedOutlines.end(),
            [](const scene::OutlineGizmo& x, const scene::OutlineGizmo& y) { return x.width > y.width; });
  EXPECT_FLOAT_EQ(selectedOutlines[0].width, 2.0f);
  EXPECT_NEAR(selectedOutlines[0].color.components.w, 0.55f, 1e-6f);
  EXPECT_EQ(selectedOutlines[0].strokeAlignment, 0);
  EXPECT_FLOAT_EQ(selectedOutlines[1].width, 1.0f);
  EXPECT_EQ(selectedOutlines[1].strokeAlignment, -1);
  const auto hoveredOutlines = outlinesOf(b);
  ASSERT_EQ(hoveredOutlines.size(), 1u);
  EXPECT_FLOAT_EQ(hoveredOutlines[0].width, 2.0f);
  EXPECT_FLOAT_EQ(hoveredOutlines[0].color.components.w, 1.0f);
  // The page that is neither selected nor hovered: a thin outline outside.
  const auto pageOutlines = outlinesOf(page);
  ASSERT_EQ(pageOutlines.size(), 1u);
  EXPECT_FLOAT_EQ(pageOutlines[0].width, 0.5f);
  // Nothing is outlined while something plays.
  reg.view<scene::OutlineGizmo>().each([&reg](ecs::Entity e, scene::OutlineGizmo&) { reg.getOrEmplace<entities::EntityDestroyTag>(e); });
  scene().destroyEntities(reg.storage<entities::EntityDestroyTag>());
  reg.emplace<designblocks::IsPlayingTag>(toEntity(a));
  editor::SelectionAndHoverVisualizationSystem().update(services());
  EXPECT_TRUE(reg.storage<scene::OutlineGizmo>().empty());
}

TEST_F(PointerSelectionTest, TheOverlappedPageOfATransformedBlockIsTheDropTarget) {
  const Block a = graphic(100, 100, 100, 100);
  auto& reg = scene().registry;
  reg.emplace<editor::TransformIsBeingEditedTag>(toEntity(a));
  auto system = editor::createDropTargetHighlightSystem(scene(), main());
  system->update(services());
  EXPECT_FALSE(reg.allOf<designblocks::DropTargetTag>(toEntity(page)));
  settings().page.highlightDropTarget = true;
  system->update(services());
  EXPECT_TRUE(reg.allOf<designblocks::DropTargetTag>(toEntity(page)));
  reg.remove<editor::TransformIsBeingEditedTag>(toEntity(a));
  system->update(services());
  EXPECT_FALSE(reg.allOf<designblocks::DropTargetTag>(toEntity(page)));
}

// A stroke is hit where it is drawn: on its dashes and not in their gaps
// (but on a dash's round cap reaching into one), on its dots as far as
// their caps reach, and over the whole width an Outer stroke draws outside
// its shape. The block spans (100, 100) to (300, 300) with a stroke 20
// wide; a dashed one starts at the top left corner, dashes and gaps of 40
// along the top edge, so that 5 above that edge a dash covers x 100 to 140
// and a gap 140 to 180; a dotted one has dots of 20 across centred on x
// 100, 140, 180 ... along that edge. The caps of the dashes are the dash
// caps (setStrokeCap caps only an open outline's ends).
TEST_F(PointerSelectionTest, AStrokeIsHitWhereItIsDrawn) {
  struct Case {
    const char* what;
    types::StrokeStyle style;
    types::StrokeCap dashCap;
    types::StrokePosition position;
    float x, y;
    bool hit;
    std::vector<float> dashes = {};
  };
  using Style = types::StrokeStyle;
  using Cap = types::StrokeCap;
  using Position = types::StrokePosition;
  const Case cases[] = {
      {"on a dash", Style::Dashed, Cap::Butt, Position::Center, 120, 95, true},
      {"in a gap", Style::Dashed, Cap::Butt, Position::Center, 160, 95, false},
      {"in a gap, near a dash's end", Style::Dashed, Cap::Butt, Position::Center, 145, 95, false},
      {"on a round cap reaching into a gap", Style::Dashed, Cap::Round, Position::Center, 145, 95, true},
      {"beyond a round cap", Style::Dashed, Cap::Round, Position::Center, 160, 95, false},
      {"on a square cap reaching into a gap", Style::Dashed, Cap::Square, Position::Center, 148, 92, true},
      {"on a dot", Style::Dotted, Cap::Round, Position::Center, 140, 95, true},
      {"on a dot of Butt dash caps", Style::Dotted, Cap::Butt, Position::Center, 140, 95, true},
      {"between dots", Style::Dotted, Cap::Round, Position::Center, 120, 95, false},
      {"by the corner of a round dot", Style::Dotted, Cap::Round, Position::Center, 148, 92, false},
      {"by the corner of a square dot", Style::Dotted, Cap::Square, Position::Center, 148, 92, true},
      {"on the outer half of an Outer stroke", Style::Solid, Cap::Butt, Position::Outer, 200, 85, true},
      {"beyond an Outer stroke", Style::Solid, Cap::Butt, Position::Outer, 200, 78, false},
      {"outside a Center stroke", Style::Solid, Cap::Butt, Position::Center, 200, 85, false},
      // Dashes of a tenth of a unit along the outline: too many to follow,
      // hit as a solid stroke.
      {"between dashes too dense to follow", Style::Dashed, Cap::Butt, Position::Center, 160, 95, true, {0.05f, 0.05f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Block block = graphic(100, 100, 200, 200);
    ASSERT_TRUE(qor().setStrokeEnabled(block, true).hasValue());
    ASSERT_TRUE(qor().setStrokeWidth(block, 20.0f).hasValue());
    ASSERT_TRUE(qor().setStrokeStyle(block, c.style).hasValue());
    ASSERT_TRUE(qor().setStrokeDashStartCap(block, c.dashCap).hasValue());
    ASSERT_TRUE(qor().setStrokeDashEndCap(block, c.dashCap).hasValue());
    ASSERT_TRUE(qor().setStrokePosition(block, c.position).hasValue());
    if (!c.dashes.empty()) {
      ASSERT_TRUE(qor().setStrokeDashArray(block, c.dashes).hasValue());
    }
    qor().update();
    click(c.x, c.y);
    // A click that hits no block may select the page.
    const std::vector<Block> now = selected();
    EXPECT_EQ(std::find(now.begin(), now.end(), block) != now.end(), c.hit);
    ASSERT_TRUE(qor().destroy(block).hasValue());
    qor().update();
  }
}

TEST_F(PointerSelectionTest, WithTheSettingOnAPageIsSelectedWhenNoBlockIs) {
  const Block a = graphic(100, 100, 100, 100);
  settings().page.selectWhenNoBlocksSelected = true;
  click(150, 150);
  ASSERT_EQ(selected(), std::vector<Block>{a});
  ASSERT_TRUE(qor().setSelected(a, false).hasValue());
  qor().update();
  EXPECT_EQ(selected(), std::vector<Block>{page});
}

TEST_F(PointerSelectionTest, GroupNavigationMovesTheSoleSelectionIntoAndOutOfItsGroup) {
  const Block a = graphic(100, 100, 50, 50);
  const Block b = graphic(200, 100, 50, 50);
  const Block group = qor().group({a, b}).value();
  auto& actions = services().get<core::ActionRegistry>();
  const auto run = [&actions](const std::string& key) {
    std::string answer = "<none>";
    actions.runAction(key, "null", [&answer](const std::string& result, const std::optional<std::string>&) {
      answer = result;
    });
    return answer;
  };
  ASSERT_TRUE(qor().select(group).hasValue());
  EXPECT_EQ(run("group.enter"), "true");
  EXPECT_EQ(selected(), std::vector<Block>{a});
  EXPECT_EQ(run("group.exit"), "true");
  EXPECT_EQ(selected(), std::vector<Block>{group});
  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  EXPECT_EQ(run("group.enter"), "false");
}

// A 40 x 20 picture whose right half is transparent, written to a file the
// engine may read.
class ImageCoverageTest : public PointerSelectionTest {
 protected:
  void SetUp() override {
    PointerSelectionTest::SetUp();
    dir = fs::temp_directory_path() / ("pointer_coverage_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    settings().web.localFileDirectories = fs::canonical(dir).string();
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 40; ++x) pixels.insert(pixels.end(), {200, 0, 0, std::uint8_t(x < 20 ? 255 : 0)});
    }
    const gfx::Pixmap pixmap(gfx::ImageInfo::make(40, 20, gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul),
                             pixels.data(), 160);
    auto encoded = gfx::encodePng(pixmap, 6);
    ASSERT_TRUE(encoded.hasValue());
    png = encoded.value();
    std::ofstream out(dir / "half.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  void TearDown() override {
    PointerSelectionTest::TearDown();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
  std::vector<std::uint8_t> png;
};

TEST_F(ImageCoverageTest, TheCoverageFollowsAnImageThatFinishesLoadingLater) {
  const Block block = graphic(100, 100, 400, 200);
  ASSERT_TRUE(qor().setFill(block, qor().createFill("image").value()).hasValue());
  const std::string uri = "https://x.test/late.png";
  auto& resources = services().get<resource::ResourceRegistry>();
  resources.setResource(uri, resource::Resource{});  // still loading
  ASSERT_TRUE(qor().setString(qor().getFill(block).value(), "fill/image/imageFileURI", uri).hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  auto& reg = scene().registry;
  ASSERT_FALSE(reg.allOf<hittest::HitTestAlphaCoverage>(toEntity(block)));
  // The load ends as a loader ends it; nothing else changes.
  putReadyResource(resources, uri, png.data(), png.size(), types::MimeType::ImagePng);
  resources.resourceFinished.publish(uri);
  qor().update();
  EXPECT_TRUE(reg.allOf<hittest::HitTestAlphaCoverage>(toEntity(block)));
}

TEST_F(ImageCoverageTest, ATransparentPixelOfAJustLoadedImageIsAWeakHit) {
  // Drawn below the image, under its transparent right half.
  const Block under = graphic(350, 150, 100, 100);
  const Block block = graphic(100, 100, 400, 200);
  ASSERT_TRUE(qor().setFill(block, qor().createFill("image").value()).hasValue());
  const Block fill = qor().getFill(block).value();
  ASSERT_TRUE(qor().setString(fill, "fill/image/imageFileURI", "file://" + (dir / "half.png").string()).hasValue());
  auto& reg = scene().registry;
  // The picture loads over later updates; its arrival alone rebuilds the
  // coverage.
  for (int i = 0; i < 200 && !reg.allOf<hittest::HitTestAlphaCoverage>(toEntity(block)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    qor().update();
  }
  ASSERT_TRUE(reg.allOf<hittest::HitTestAlphaCoverage>(toEntity(block)));
  EXPECT_EQ(reg.get<hittest::HitTestAlphaCoverage>(toEntity(block)).mask->width, 40);
  // Over the transparent half the block below wins; over the opaque half
  // the image does.
  click(400, 200);
  EXPECT_EQ(selected(), std::vector<Block>{under});
  click(150, 200);
  EXPECT_EQ(selected(), std::vector<Block>{block});
  // Where nothing is below, the transparent pixel is still a (weak) hit.
  const ecs::Entity request = reg.create();
  reg.emplace<hittest::HitTestPoint2D>(request, hittest::HitTestPoint2D{480.0f, 120.0f});
  reg.emplace<scene::SceneRef>(request, scene::SceneRef{toEntity(sceneBlock)});
  reg.clear<hittest::HitTestResult>();
  hittest::HitTestSystem().update(services());
  EXPECT_TRUE(reg.allOf<hittest::HitTestResult>(toEntity(block)));
  EXPECT_TRUE(reg.allOf<hittest::HitTestResultWithLowPriorityTag>(toEntity(block)));
}

// A picture with alpha that a drawing shows small decodes reduced, and its
// mask is made from that decode (200 x 100 for the 1600 x 800 picture at
// a quarter, halved, where the full one gives 256 x 128): the full picture
// is never decoded, and a point over its transparent half is still a weak
// hit. Where the mask comes first, it takes the decode a drawing of the
// block at its own size takes, which that drawing then shares.
TEST_F(ImageCoverageTest, APictureDrawnReducedTakesItsMaskFromThatDecode) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1600; ++x) pixels.insert(pixels.end(), {0, 90, 200, std::uint8_t(x < 800 ? 255 : 0)});
  }
  const gfx::Pixmap pixmap(gfx::ImageInfo::make(1600, 800, gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul),
                           pixels.data(), 1600 * 4);
  auto encoded = gfx::encodePng(pixmap, 1);
  ASSERT_TRUE(encoded.hasValue());
  for (const bool drawnFirst : {true, false}) {
    SCOPED_TRACE(drawnFirst ? "drawn first" : "the mask first");
    const fs::path file = dir / (drawnFirst ? "drawn.png" : "masked.png");
    {
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(encoded.value().data()), std::streamsize(encoded.value().size()));
    }
    const Block under = graphic(160, 110, 30, 30);
    const Block block = graphic(100, 100, 100, 50);
    ASSERT_TRUE(qor().setFill(block, qor().createFill("image").value()).hasValue());
    const std::string uri = "file://" + file.string();
    ASSERT_TRUE(qor().setString(qor().getFill(block).value(), "fill/image/imageFileURI", uri).hasValue());
    auto& reg = scene().registry;
    const ecs::Entity e = toEntity(block);
    // The drawing of a frame that shows the block at 100 x 50 device pixels.
    const auto draw = [&] {
      return compute::getDecodedImage(services(), uri, resource::ResourceLifetime::Referenced, {100.0f, 50.0f});
    };
    for (int i = 0; i < 300 && !reg.allOf<hittest::HitTestAlphaCoverage>(e); ++i) {
      if (drawnFirst) (void)draw();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      qor().update();
    }
    ASSERT_TRUE(reg.allOf<hittest::HitTestAlphaCoverage>(e));
    const auto& mask = *reg.get<hittest::HitTestAlphaCoverage>(e).mask;
    EXPECT_EQ(mask.width, 200);
    EXPECT_EQ(mask.height, 100);
    const auto full = compute::getImage(services(), uri, resource::ResourceLifetime::Referenced);
    ASSERT_TRUE(full.image);
    const auto& raster = static_cast<const compute::RasterImage&>(*full.image);
    const auto drawn = draw();
    ASSERT_TRUE(drawn.image);
    EXPECT_EQ(static_cast<const compute::RasterImage&>(*drawn.image).image(), raster.reduced()->image());
    EXPECT_FALSE(raster.image()->isDecoded());
    click(175, 125);
    EXPECT_EQ(selected(), std::vector<Block>{under});
    click(110, 125);
    EXPECT_EQ(selected(), std::vector<Block>{block});
    ASSERT_TRUE(qor().destroy(block).hasValue());
    ASSERT_TRUE(qor().destroy(under).hasValue());
  }
}

// A blur spreads the opaque half's alpha over the transparent half: the
// block gets a mask of its own, kept while the blur stays as it is.
TEST_F(ImageCoverageTest, AnAlphaChangingBlurGivesTheBlockAMaskOfTheBlurredImage) {
  const Block block = graphic(100, 100, 400, 200);
  ASSERT_TRUE(qor().setFill(block, qor().createFill("image").value()).hasValue());
  const Block fill = qor().getFill(block).value();
  ASSERT_TRUE(qor().setString(fill, "fill/image/imageFileURI", "file://" + (dir / "half.png").string()).hasValue());
  auto& reg = scene().registry;
  const ecs::Entity e = toEntity(block);
  for (int i = 0; i < 200 && !reg.allOf<hittest::HitTestAlphaCoverage>(e); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    qor().update();
  }
  ASSERT_TRUE(reg.allOf<hittest::HitTestAlphaCoverage>(e));
  const auto plain = reg.get<hittest::HitTestAlphaCoverage>(e).mask;
  // Two pixels right of the edge, and the far right column.
  const float nearEdge = 22.5f / 40.0f;
  const float farRight = 39.5f / 40.0f;
  ASSERT_TRUE(hittest::sampleAlphaCoverage(*plain, nearEdge, 0.5f));

  const Block blur = qor().createBlur("uniform").value();
  ASSERT_TRUE(qor().setFloat(blur, "blur/uniform/intensity", 0.1f).hasValue());
  ASSERT_TRUE(qor().setBlur(block, blur).hasValue());
  qor().update();
  ASSERT_TRUE(reg.allOf<hittest::HitTestAlphaCoverage>(e));
  const hittest::HitTestAlphaCoverage first = reg.get<hittest::HitTestAlphaCoverage>(e);
  EXPECT_NE(first.effectsHash, 0u);
  EXPECT_NE(first.mask, plain);
  EXPECT_EQ(first.mask->width, 40);
  EXPECT_FALSE(hittest::sampleAlphaCoverage(*first.mask, nearEdge, 0.5f));
  EXPECT_FALSE(hittest::sampleAlphaCoverage(*first.mask, 0.25f, 0.5f));
  // An unrelated change keeps the mask; a stronger blur makes a new one.
  ASSERT_TRUE(qor().setWidth(block, 420).hasValue());
  qor().update();
  EXPECT_EQ(reg.get<hittest::HitTestAlphaCoverage>(e).mask, first.mask);
  ASSERT_TRUE(qor().setFloat(blur, "blur/uniform/intensity", 0.6f).hasValue());
  qor().update();
  const hittest::HitTestAlphaCoverage second = reg.get<hittest::HitTestAlphaCoverage>(e);
  EXPECT_NE(second.effectsHash, first.effectsHash);
  EXPECT_NE(second.mask, first.mask);
  EXPECT_FALSE(hittest::sampleAlphaCoverage(*second.mask, farRight, 0.5f));
  // Without the blur the shared plain mask is back.
  ASSERT_TRUE(qor().setBlurEnabled(block, false).hasValue());
  qor().update();
  EXPECT_EQ(reg.get<hittest::HitTestAlphaCoverage>(e).effectsHash, 0u);
  EXPECT_EQ(reg.get<hittest::HitTestAlphaCoverage>(e).mask, plain);
}


// A change to one block rebuilds the hit geometry of that block (and of its
// page), not of every block in the scene; the rebuilt geometry follows the
// change.
TEST_F(PointerSelectionTest, AChangeRebuildsTheHitGeometryOfTheChangedBlockOnly) {
  std::vector<Block> texts;
  for (int i = 0; i < 3; ++i) {
    const Block text = qor().create("text").value();
    ASSERT_TRUE(qor().appendChild(page, text).hasValue());
    ASSERT_TRUE(qor().setPositionY(text, 120.0f * static_cast<float>(i)).hasValue());
    ASSERT_TRUE(qor().setWidth(text, 400).hasValue());
    ASSERT_TRUE(qor().replaceText(text, "Hi", -1, -1).hasValue());
    texts.push_back(text);
  }
  const Block shape = graphic(500, 100, 100, 100);
  const Block other = graphic(500, 300, 100, 100);
  for (int i = 0; i < 3; ++i) qor().update();
  const auto width = [&](Block b) {
    const gfx::Rect r = hitData(b).shapePath->bounds();
    return r.right - r.left;
  };
  const float textWidth = width(texts[1]);
  struct Case {
    const char* change;
    Block block;
    std::function<bool()> make;
    bool laidOut;
  };
  const Case cases[] = {
      {"longer text", texts[1], [&] { return qor().replaceText(texts[1], "Hi there", -1, -1).hasValue(); }, true},
      {"font size of a range", texts[1], [&] { return qor().setTextFontSize(texts[1], 40.0f, 0, 2).hasValue(); },
       true},
      {"resized graphic", shape, [&] { return qor().setWidth(shape, 120).hasValue(); }, true},
      {"fill colour", shape, [&] { return qor().setFillSolidColor(shape, 0, 0, 0, 0).hasValue(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    std::vector<ecs::Entity> rebuilt;
    const auto note = [&rebuilt](ecs::Registry&, ecs::Entity e) { rebuilt.push_back(e); };
    ecs::ScopedConnection made = scene().registry.onConstruct<hittest::HitTestData>().connectCallable(note);
    ecs::ScopedConnection replaced = scene().registry.onUpdate<hittest::HitTestData>().connectCallable(note);
    ASSERT_TRUE(c.make());
    qor().update();
    hittest::buildPendingHitTestData(services());
    std::sort(rebuilt.begin(), rebuilt.end());
    rebuilt.erase(std::unique(rebuilt.begin(), rebuilt.end()), rebuilt.end());
    // The changed block, and the page, whose layout follows its children,
    // after a change of the layout (a colour leaves the page as it is).
    std::vector<ecs::Entity> expected{toEntity(c.block)};
    if (c.laidOut) expected.push_back(toEntity(page));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rebuilt, expected);
  }
  EXPECT_GT(width(texts[1]), textWidth * 2.0f);
  EXPECT_EQ(width(texts[0]), width(texts[2]));
  EXPECT_EQ(hitData(shape).areas[0].right, 120.0f);
  EXPECT_FALSE(hitData(shape).fillVisible);
  EXPECT_TRUE(hitData(other).fillVisible);
}

}  // namespace
}  // namespace qor::testing
