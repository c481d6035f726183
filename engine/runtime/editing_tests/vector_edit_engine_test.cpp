// The vector edit mode in a running engine: entering it on a rectangle,
// the path commands and the delete key writing the outline back as one undo
// step each, and leaving the mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/commands/command_queue.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/editor/vector/vector_edit_commands.h"
#include "engine/editor/vector/vector_edit_drag.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_node_selection.h"
#include "engine/editor/vector/vector_segment_hover.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/undo_steps.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/notification_event.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/operations/block_selection.h"
#include "engine/operations/block_shapes.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_actions.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;

// The fixture gives each test an engine with one page and a selected graphic block, 100 by 100 at
// (20, 30), whose shape is a rectangle. Edits replace the shape entity and rebuild handles, so the
// helpers look things up in the registry on every call. Don't keep a handle or a reference from
// them across an update unless the test is about that very entity.
class VectorEditEngineTest : public ::testing::Test {
 protected:
  // The order matters: the first update settles layout and selection, and the undo step added
  // after it records the finished rectangle as the state a later undo returns to. The listener
  // comes last, so `sent` starts without anything the setup caused.
  void SetUp() override {
    db::SceneProps props;
    scene = *scene::SceneActions::createScene(h.services(), props, false, 16.0f);
    page = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(h.scene(), scene, page);
    // Room for the block and its drags: edits of a block outside every page
    // record no undo step.
    layout::setWidth(h.scene(), page, 400.0f);
    layout::setHeight(h.scene(), page, 400.0f);
    block = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
    ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), block, page).hasValue());
    rect = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/shape/rect");
    ASSERT_TRUE(operations::setShape(h.services(), block, rect).hasValue());
    layout::setPositionX(h.scene(), block, 20.0f);
    layout::setPositionY(h.scene(), block, 30.0f);
    layout::setWidth(h.scene(), block, 100.0f);
    layout::setHeight(h.scene(), block, 100.0f);
    // The mode works on the selected block, and taking the selection away ends it, as
    // LeavingTheModeRemovesHandlesAndComponents checks. Without this line no test would get any
    // path data.
    ASSERT_TRUE(operations::select(h.services(), block).hasValue());
    h.engine().update();
    ASSERT_TRUE(editor::addUndoStep(h.services()).hasValue());
    h.engine().update();
    notifications = h.services().get<events::EventDispatcherService>().addImmediateListener<
        notifications::NotificationEvent>([this](const notifications::NotificationEvent& e) { sent.push_back(e.id); });
  }

  ecs::Registry& reg() { return h.scene().registry; }
  // Changing the mode only sets state; the path data and the handles are there after the update.
  void enterVectorMode() {
    editor::setEditMode(h.main().registry, reg(), "qor/editMode/vector");
    h.engine().update();
  }
  template <typename C>
  void run(C command) {
    // Commands wait in the queue until an update takes their batch, so the result can be checked
    // as soon as this returns. Keyboard events go the same way.
    h.services().get<commands::CommandQueue>().submit(command, h.main());
    h.engine().update();
  }
  // The shape the block has now. It equals `rect` until the first edit converts it to a vector
  // path, and from then on it is another entity.
  Entity shape() { return reg().get<db::DesignBlockShape>(block).value; }
  // The block must have the component, so a test checks for it first where the mode may have
  // dropped it. The reference points into the registry and ends with the component.
  const editor::VectorEditPathData& data() { return reg().get<editor::VectorEditPathData>(block); }
  glm::vec3 frame() { return reg().get<db::DesignBlockFrame>(block).dimensions; }
  // Finds the handle with this tag for a node, or the null entity when there is none. With side at
  // -1 the tangent side is not read at all, which lets the same search serve anchors, which are
  // asked for without a side. The contour is not compared; the tests work on an outline with a
  // single one.
  template <typename Tag>
  Entity handle(std::int32_t node, int side = -1) {
    for (const Entity e : reg().view<Tag, editor::VectorNodeIndex>()) {
      if (reg().get<editor::VectorNodeIndex>(e).node != node) continue;
      if (side >= 0 && reg().get<editor::VectorTangentSide>(e).side != side) continue;
      return e;
    }
    return ecs::nullEntity;
  }
  // A storage that was not created yet comes back as null and counts as empty, so a test can ask
  // for a component type before it was first used.
  std::size_t count(const ecs::StorageBase* set) { return set != nullptr ? set->size() : 0u; }
  glm::vec2 at(Entity e) { return reg().get<editor::HandleScreenPosition>(e).value; }
  glm::vec2 anchorAt(std::int32_t node) { return at(handle<editor::VectorAnchorHandleTag>(node)); }
  // Screen pixels per path unit along x and y.
  glm::vec2 pixelsPerUnit() {
    const auto& n = data().contours[0].nodes;
    return {(anchorAt(1).x - anchorAt(0).x) / (n[1].anchor.x - n[0].anchor.x),
            (anchorAt(2).y - anchorAt(1).y) / (n[2].anchor.y - n[1].anchor.y)};
  }
  void pointAt(glm::vec2 p) {
    // Overwrites the newest sample of the input history, so the history must already hold one.
    getSingletonComponent<inputs::InputState>(h.main().registry).history.back().position = {p.x, p.y};
  }
  // Drives the drag system through a press, one move and a release that
  // moves once more (which the release does not apply); the name of the
  // undo step the release asks for, empty for none.
  std::string drag(Entity handle, glm::vec2 start, glm::vec2 motion) {
    // The release lies at twice the motion. If it were applied, a node dragged by 10 units would
    // end up at 20, so the checks of the final positions would catch it.
    const glm::vec2 moves[] = {start, start + motion, start + 2.0f * motion};
    const editor::DragState phases[] = {editor::DragState::Started, editor::DragState::Dragging,
                                        editor::DragState::Ended};
    // A tag left by an earlier edit would look like a request of this drag, so it goes before the
    // first phase.
    reg().remove<editor::NeedsHistorySnapshotTag>(scene);
    for (int i = 0; i < 3; ++i) {
      reg().emplaceOrReplace<editor::DragState>(handle, phases[i]);
      reg().emplaceOrReplace<editor::HandleDragCurrentPosition>(handle, editor::HandleDragCurrentPosition{moves[i]});
      // The system runs directly, without a full pass, so it sees exactly the phase and position
      // set above.
      editor::VectorEditDragSystem{}.update(h.services());
    }
    const auto* name = reg().tryGet<editor::HistoryEditName>(scene);
    // Read before the engine updates below, which may use up the request. The name can remain from
    // an earlier drag, so it counts only together with the tag.
    const std::string step = reg().allOf<editor::NeedsHistorySnapshotTag>(scene) && name != nullptr ? name->value : "";
    // The drag's edit can rebuild the handles, so the dragged entity may no longer exist here.
    if (reg().valid(handle)) reg().remove<editor::DragState>(handle);
    h.engine().update();
    h.engine().update();
    return step;
  }

  // Declared first and so destroyed last: the connection below is gone before the engine it
  // listens to.
  EngineHarness h;
  Entity scene = ecs::nullEntity;
  Entity page = ecs::nullEntity;
  Entity block = ecs::nullEntity;
  // The rectangle of SetUp, kept as the entity to compare shape() with. The corner radius test
  // puts a new one here for each case.
  Entity rect = ecs::nullEntity;
  entities::ConnectionDisposable notifications;
  // Ids of the notifications in the order they arrived, such as "undo.action.vectorPath.split":
  // the direction, then the name of the step.
  std::vector<std::string> sent;
};

// Entering derives the path data and one handle for each of the four corners from the rectangle,
// while the block keeps the same shape entity. Someone who only looks at the outline thus leaves
// the document as it was.
TEST_F(VectorEditEngineTest, EnteringBuildsNodesAndHandlesWithoutChangingTheShape) {
  enterVectorMode();
  ASSERT_TRUE(reg().allOf<editor::VectorEditTag>(block));
  ASSERT_TRUE(reg().allOf<editor::VectorEditPathData>(block));
  ASSERT_EQ(data().contours.size(), 1u);
  EXPECT_EQ(data().contours[0].nodes.size(), 4u);
  EXPECT_TRUE(data().contours[0].closed);
  EXPECT_EQ(count(reg().findStorage<editor::VectorAnchorHandleTag>()), 4u);
  // Nothing is converted until the first edit.
  EXPECT_EQ(shape(), rect);
  EXPECT_FALSE(editor::canRedo(h.services()));
}

TEST_F(VectorEditEngineTest, DeletingACornerLeavesATriangleInTheSameFrameAndOneUndoRestoresTheRectangle) {
  enterVectorMode();
  // The numbers are the contour and the node. Node 1 is the corner at (100, 0), so (0, 0), (100,
  // 100) and (0, 100) are left, in that order, which is the path checked below.
  run(editor::DeleteVectorNode{0, 1});
  ASSERT_NE(shape(), rect);
  ASSERT_TRUE(reg().allOf<db::VectorPath>(shape()));
  EXPECT_EQ(data().contours[0].nodes.size(), 3u);
  // The path data names the shape it was built from. After the conversion it has to name the new
  // vector path, or the next edit would work from an outline that belongs to the replaced shape.
  EXPECT_EQ(data().shape, shape());
  EXPECT_EQ(reg().get<db::VectorPath>(shape()).path, "M0 0L100 100L0 100Z");
  EXPECT_EQ(count(reg().findStorage<editor::VectorAnchorHandleTag>()), 3u);
  h.engine().update();
  // The three corners left still span 0 to 100 along both axes, so the frame has no reason to
  // shrink.
  EXPECT_FLOAT_EQ(frame().x, 100.0f);
  EXPECT_FLOAT_EQ(frame().y, 100.0f);

  // The undo is a request that takes effect during an update. One request must take back both the
  // deletion and the conversion to a vector path, since they are recorded together.
  editor::requestUndo(h.services());
  h.engine().update();
  h.engine().update();
  ASSERT_TRUE(reg().valid(block));
  ASSERT_TRUE(reg().allOf<db::RectShape>(shape()));
  // Compares the whole list, so a second notification for the same undo would fail as well.
  EXPECT_EQ(sent, (std::vector<std::string>{"undo.action.vectorPath.deleteNode"}));
  // The mode stays on the block; the path of the shape that the undo
  // replaced is gone with its handles.
  EXPECT_EQ(getSingletonComponent<editor::EditorState>(h.main().registry).editMode, "qor/editMode/vector");
  EXPECT_TRUE(reg().allOf<editor::VectorEditTag>(block));
  // Two outcomes are allowed after the undo: no path data, or path data that names the current
  // shape. Data for the replaced shape is the one thing ruled out.
  EXPECT_FALSE(reg().allOf<editor::VectorEditPathData>(block) && data().shape != shape());
  // Handles and path data go together: either both are there or neither is.
  EXPECT_EQ(count(reg().findStorage<editor::VectorAnchorHandleTag>()) == 0u,
            !reg().allOf<editor::VectorEditPathData>(block));
}

// A vector path has one radius for the whole outline. Four equal corners can be carried over as
// that radius, with the nodes still at four; differing corners cannot, so their rounding becomes
// part of the outline and the radius is 0.
TEST_F(VectorEditEngineTest, AUniformCornerRadiusMovesToTheConvertedPathAndDifferingCornersStayInTheOutline) {
  struct Case {
    float tl, tr, br, bl;
    std::size_t nodes;     // of the path being edited
    float carriedRadius;   // on the converted vector path
  };
  // With corners of 10, 10, 10 and 0 the exact number of nodes is left open: a count of 0 here
  // selects the check for more than four.
  const Case cases[] = {{10, 10, 10, 10, 4u, 10.0f}, {10, 10, 10, 0, 0u, 0.0f}};
  for (const auto& c : cases) {
    // The corners must be set before the mode is entered, because entering builds the outline from
    // them.
    reg().patch<db::RectShape>(rect, [&](db::RectShape& r) {
      r.cornerRadiusTL = c.tl;
      r.cornerRadiusTR = c.tr;
      r.cornerRadiusBR = c.br;
      r.cornerRadiusBL = c.bl;
    });
    enterVectorMode();
    if (c.nodes > 0) {
      EXPECT_EQ(data().contours[0].nodes.size(), c.nodes);
    } else {
      EXPECT_GT(data().contours[0].nodes.size(), 4u);  // the rounding as curves
    }
    // Entering leaves the rectangle as it is.
    EXPECT_FLOAT_EQ(reg().get<db::RectShape>(rect).cornerRadiusTL, c.tl);
    // The first edit of the round, picked because it makes the conversion happen without adding or
    // removing a node.
    run(editor::ToggleVectorNodeSmooth{0, 0});
    ASSERT_TRUE(reg().allOf<db::VectorPath>(shape()));
    EXPECT_FLOAT_EQ(reg().get<db::VectorPath>(shape()).cornerRadius, c.carriedRadius);
    // Back to a fresh rectangle for the next case.
    editor::setEditMode(h.main().registry, reg(), "qor/editMode/transform");
    h.engine().update();
    // The patch at the top of the loop writes to `rect`, so it must name the block's current shape
    // again and not the one the conversion replaced.
    rect = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/shape/rect");
    ASSERT_TRUE(operations::setShape(h.services(), block, rect).hasValue());
    h.engine().update();
  }
}

// The cases run one after another on the same outline. The split adds the fifth node, and the
// later commands change a node without changing that count.
TEST_F(VectorEditEngineTest, EachCommandNamesItsUndoStep) {
  enterVectorMode();
  struct Case {
    std::string name;
    std::function<void()> run;
    std::size_t nodes;
  };
  const std::vector<Case> cases{
      {"action.vectorPath.split", [this] { run(editor::SplitVectorSegment{0, 0, 0.5f}); }, 5u},
      {"action.vectorPath.toggleSmooth", [this] { run(editor::ToggleVectorNodeSmooth{0, 2}); }, 5u},
      {"action.vectorPath.setMirrorMode", [this] { run(editor::SetVectorNodeMirrorMode{0, 2, 2}); }, 5u},
      {"action.vectorPath.deleteControlPoint", [this] { run(editor::ResetVectorControlPoint{0, 2, 1}); }, 5u},
  };
  for (const auto& c : cases) {
    c.run();
    EXPECT_EQ(data().contours[0].nodes.size(), c.nodes) << c.name;
    // The undo and the redo each send a notification with the step's name. The redo also puts the
    // edit back, so the next case starts from it; with the undo alone the second case would find
    // four nodes again.
    editor::requestUndo(h.services());
    h.engine().update();
    editor::requestRedo(h.services());
    h.engine().update();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "redo." + c.name);
  }
  // A refused command changes nothing and records nothing.
  const std::size_t before = sent.size();
  // There is no contour 3, so the command is refused. Had it recorded a step anyway, the undo
  // below would name deleteNode instead of the last real edit.
  run(editor::DeleteVectorNode{3, 0});
  editor::requestUndo(h.services());
  h.engine().update();
  // Looks at the first notification after the refused command and not at the last one, so an extra
  // one sent by the refusal would show up too.
  EXPECT_EQ(sent.at(before), "undo.action.vectorPath.deleteControlPoint");
}

// One key press removes an anchor and control points of other nodes at once. Deleting node 1 turns
// nodes 2 and 3 into 1 and 2, so the selected control points must be found under their new
// numbers; with the old ones, node 3 would be outside the three nodes left.
TEST_F(VectorEditEngineTest, DeleteKeyDropsTheDeletedNodesControlPointsAndReBasesTheRest) {
  enterVectorMode();
  run(editor::ToggleVectorNodeSmooth{0, 3});
  // Node 2 is toggled last and therefore ends up selected, which is undone further down.
  run(editor::ToggleVectorNodeSmooth{0, 2});
  // Node 1 and the out control points of nodes 2 and 3 selected.
  reg().emplace<editor::SelectedVectorAnchorTag>(handle<editor::VectorAnchorHandleTag>(1));
  for (const std::int32_t node : {2, 3}) {
    const Entity point = handle<editor::VectorControlPointHandleTag>(node, 1);
    ASSERT_NE(point, ecs::nullEntity);
    // Toggling the node may have selected this control point already, and a component is not
    // emplaced twice.
    if (!reg().allOf<editor::SelectedVectorControlPointTag>(point)) reg().emplace<editor::SelectedVectorControlPointTag>(point);
  }
  // Node 2 must keep its anchor; if it stayed selected, the key would delete it along with node 1
  // and two nodes would be left.
  reg().remove<editor::SelectedVectorAnchorTag>(handle<editor::VectorAnchorHandleTag>(2));
  run(inputs::KeyboardKeyEvent{inputs::KeyboardKey::Delete});
  const auto& nodes = data().contours[0].nodes;
  ASSERT_EQ(nodes.size(), 3u);
  // The former nodes 2 and 3 keep their in control points only.
  for (const std::size_t i : {1u, 2u}) {
    EXPECT_TRUE(nodes[i].hasInControl) << i;
    EXPECT_FALSE(nodes[i].hasOutControl) << i;
  }
  editor::requestUndo(h.services());
  h.engine().update();
  // Although control points went too, the press is one step and carries the name of the node
  // deletion.
  EXPECT_EQ(sent.back(), "undo.action.vectorPath.deleteNode");
}

// The same click means different things: it selects in the plain mode, makes the node smooth in
// the bend mode and removes the node in the delete mode.
TEST_F(VectorEditEngineTest, AClickOnAnAnchorSelectsItOrEditsInTheSubModes) {
  struct Case {
    const char* name;
    std::function<void(ecs::Registry&, Entity)> subMode;
    std::size_t nodesAfter;
    bool selected;  // anchor 1 alone selected after the click
    int smooth;     // node 1 has control points after the click (-1: not asked)
  };
  // The bend case leaves node 1 smooth but keeps four nodes, so the delete case after it still
  // starts with four anchors.
  const std::vector<Case> cases{
      {"plain", [](ecs::Registry&, Entity) {}, 4u, true, 0},
      {"bend", [](ecs::Registry& r, Entity b) { r.emplace<editor::VectorEditBendModeActive>(b); }, 4u, true, 1},
      {"delete", [](ecs::Registry& r, Entity b) { r.emplace<editor::VectorEditDeleteModeActive>(b); }, 3u, false, -1},
  };
  // The editing cases go last: their edits stay in the block.
  for (const auto& c : cases) {
    enterVectorMode();
    c.subMode(reg(), block);
    ASSERT_EQ(count(reg().findStorage<editor::VectorAnchorHandleTag>()), 4u) << c.name;
    // Another anchor is selected beforehand, so the click has to replace the selection. If it
    // merely added to it, two anchors would be counted below.
    reg().emplace<editor::SelectedVectorAnchorTag>(handle<editor::VectorAnchorHandleTag>(3));
    // The click as the handle hover system leaves it for the pass.
    reg().emplace<editor::ClickedHandleTag>(handle<editor::VectorAnchorHandleTag>(1));
    editor::VectorNodeSelectionSystem{}.update(h.services());
    h.engine().update();
    ASSERT_TRUE(reg().allOf<editor::VectorEditPathData>(block)) << c.name;
    const auto& nodes = data().contours[0].nodes;
    EXPECT_EQ(nodes.size(), c.nodesAfter) << c.name;
    // After the deletion, index 1 belongs to the node that followed the clicked one, so its
    // control points say nothing about the click.
    if (c.smooth >= 0) {
      EXPECT_EQ(nodes[1].hasInControl, c.smooth == 1) << c.name;
    }
    if (c.selected) {
      EXPECT_EQ(count(reg().findStorage<editor::SelectedVectorAnchorTag>()), 1u) << c.name;
      EXPECT_TRUE(reg().allOf<editor::SelectedVectorAnchorTag>(handle<editor::VectorAnchorHandleTag>(1))) << c.name;
    }
    editor::setEditMode(h.main().registry, reg(), "qor/editMode/transform");
    h.engine().update();
  }
}

TEST_F(VectorEditEngineTest, HandlesSitOnTheNodesAndControlPointsShowAroundTheSelection) {
  enterVectorMode();
  const auto at = [this](Entity e) { return reg().get<editor::HandleScreenPosition>(e).value; };
  // Positions are taken relative to node 0, which cancels where the block lies on the screen.
  const glm::vec2 origin = at(handle<editor::VectorAnchorHandleTag>(0));
  const glm::vec2 right = at(handle<editor::VectorAnchorHandleTag>(1)) - origin;
  const glm::vec2 corner = at(handle<editor::VectorAnchorHandleTag>(2)) - origin;
  EXPECT_GT(right.x, 0.0f);
  EXPECT_NEAR(right.y, 0.0f, 1e-3f);
  // The block is a square without rotation and both axes have the same scale, so the corner
  // opposite node 0 is as far down as it is to the right.
  EXPECT_NEAR(corner.x, right.x, 1e-3f);
  EXPECT_NEAR(corner.y, right.x, 1e-3f);

  run(editor::ToggleVectorNodeSmooth{0, 0});
  // The order of the two toggles decides the result: each selects its node, so the second one
  // takes the selection from node 0.
  run(editor::ToggleVectorNodeSmooth{0, 2});  // node 2 ends up selected
  for (const std::int32_t node : {0, 2}) {
    for (const int side : {0, 1}) {
      const Entity point = handle<editor::VectorControlPointHandleTag>(node, side);
      ASSERT_NE(point, ecs::nullEntity);
      // The control points of node 0 exist but are hidden, because neither that node nor a
      // neighbour of the selection along the way is being shown here; those of the selected node 2
      // are visible.
      EXPECT_EQ(reg().allOf<editor::HandleInvisibleTag>(point), node == 0) << node << " " << side;
    }
  }
  const Entity selected = handle<editor::VectorAnchorHandleTag>(2);
  ASSERT_TRUE(reg().allOf<editor::SelectedVectorAnchorTag>(selected));
  const auto& settings = getSingletonComponent<settings::QORSettings>(h.main().registry);
  EXPECT_EQ(reg().get<scene::HandleStyle>(selected).fillColor, settings.highlightColor);
  EXPECT_EQ(reg().get<scene::HandleStyle>(handle<editor::VectorAnchorHandleTag>(1)).fillColor,
            settings.handleFillColor);
}

TEST_F(VectorEditEngineTest, DraggingAnAnchorMovesTheSelectedNodesAndTheReleaseRecordsOneStep) {
  enterVectorMode();
  const auto at = [this](std::int32_t node) {
    return reg().get<editor::HandleScreenPosition>(handle<editor::VectorAnchorHandleTag>(node)).value;
  };
  // The rectangle is 100 units wide, so the distance between its top anchors divided by 100 gives
  // the pixels for one unit.
  const float pixelsPerUnit = (at(1).x - at(0).x) / 100.0f;
  ASSERT_GT(pixelsPerUnit, 0.0f);
  const Entity dragged = handle<editor::VectorAnchorHandleTag>(1);
  reg().emplace<editor::SelectedVectorAnchorTag>(dragged);
  // Node 2 is selected but not dragged itself, and node 3 is neither. That separates moving the
  // selection from moving the grabbed handle and from moving everything.
  reg().emplace<editor::SelectedVectorAnchorTag>(handle<editor::VectorAnchorHandleTag>(2));
  const glm::vec2 start = at(1);
  // The three positions stand for 0, 10 and 20 units to the right of the start.
  const glm::vec2 moves[] = {start, start + glm::vec2(10.0f * pixelsPerUnit, 0.0f),
                             start + glm::vec2(20.0f * pixelsPerUnit, 0.0f)};
  const editor::DragState phases[] = {editor::DragState::Started, editor::DragState::Dragging,
                                      editor::DragState::Ended};
  for (int i = 0; i < 3; ++i) {
    reg().emplaceOrReplace<editor::DragState>(dragged, phases[i]);
    reg().emplaceOrReplace<editor::HandleDragCurrentPosition>(dragged, editor::HandleDragCurrentPosition{moves[i]});
    editor::VectorEditDragSystem{}.update(h.services());
    // The tag marks the block from the press until the release, so it is there for phases 0 and 1
    // and gone at 2.
    EXPECT_EQ(reg().allOf<editor::VectorPathIsBeingEditedTag>(block), i < 2) << i;
    // The anchor snaps while it moves; the release ends the snapping.
    EXPECT_EQ(reg().allOf<snapping::PositionSnappingTag>(dragged), i < 2) << i;
    EXPECT_EQ(reg().allOf<editor::HandleScreenOffsetFromElement>(dragged), i < 2) << i;
    EXPECT_EQ(reg().allOf<snapping::FinishSnappingTag>(dragged), i == 2) << i;
  }
  // The release applies no motion: both selected nodes moved 10 units, the
  // frame grew to hug them.
  reg().remove<editor::DragState>(dragged);
  h.engine().update();
  h.engine().update();
  const auto& nodes = data().contours[0].nodes;
  // 100 plus the 10 units of the one drag phase. A value of 120 would mean the release was applied
  // as well.
  EXPECT_NEAR(nodes[1].anchor.x, 110.0f, 1e-3f);
  EXPECT_NEAR(nodes[2].anchor.x, 110.0f, 1e-3f);
  EXPECT_NEAR(nodes[3].anchor.x, 0.0f, 1e-3f);
  EXPECT_NEAR(frame().x, 110.0f, 1e-3f);
  editor::requestUndo(h.services());
  h.engine().update();
  EXPECT_EQ(sent.back(), "undo.action.vectorPath.moveNode");
}

// There are two ways out: choosing another mode, and losing the selection. Both must remove the
// same things, and the second has to bring the edit mode back to transform by itself.
TEST_F(VectorEditEngineTest, LeavingTheModeRemovesHandlesAndComponents) {
  for (const bool byDeselection : {false, true}) {
    enterVectorMode();
    ASSERT_GT(count(reg().findStorage<editor::VectorAnchorHandleTag>()), 0u);
    if (byDeselection) {
      reg().remove<selection::SelectedTag>(block);
    } else {
      editor::setEditMode(h.main().registry, reg(), "qor/editMode/transform");
    }
    h.engine().update();
    EXPECT_EQ(count(reg().findStorage<editor::VectorAnchorHandleTag>()), 0u) << byDeselection;
    EXPECT_FALSE(reg().allOf<editor::VectorEditTag>(block));
    EXPECT_FALSE(reg().allOf<editor::VectorEditPathData>(block));
    EXPECT_FALSE(reg().allOf<selection::HideHandlesAndOutline>(block));
    EXPECT_EQ(getSingletonComponent<editor::EditorState>(h.main().registry).editMode, "qor/editMode/transform");
    // Makes sure the block is selected again whichever way the round ended, because the next round
    // enters the mode on it.
    ASSERT_TRUE(operations::select(h.services(), block).hasValue());
  }
}

TEST_F(VectorEditEngineTest, TheOutlineTangentLinesAndSelectedSegmentAreDrawnEveryPass) {
  enterVectorMode();
  // Collects the widths of the drawn segments and checks on the way that each is attached to the
  // block. They are sorted because the order of a view is not part of what is tested.
  const auto widths = [this] {
    std::vector<float> out;
    for (const Entity e : reg().view<editor::VectorEditGizmoTag, scene::SegmentGizmo, scene::GizmoParent>()) {
      EXPECT_EQ(reg().get<scene::GizmoParent>(e).entity, block);
      out.push_back(reg().get<scene::SegmentGizmo>(e).width);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto lines = [this] { return count(reg().findStorage<scene::LineGizmo>()); };
  EXPECT_EQ(widths(), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(lines(), 0u);
  struct Case {
    editor::SelectedVectorSegment selected;
    std::size_t gizmos;
  };
  // The segment from node 1 to 2 is drawn thick; one whose end no longer
  // matches is not.
  for (const Case& c : {Case{{0, 1, 2}, 5u}, Case{{0, 1, 3}, 4u}}) {
    reg().emplaceOrReplace<editor::SelectedVectorSegment>(block, c.selected);
    h.engine().update();
    EXPECT_EQ(widths().size(), c.gizmos) << c.selected.endNodeIndex;
  }
  reg().emplaceOrReplace<editor::SelectedVectorSegment>(block, editor::SelectedVectorSegment{0, 1, 2});
  h.engine().update();
  for (const Entity e : reg().view<editor::VectorEditGizmoTag, scene::SegmentGizmo>()) {
    const auto& g = reg().get<scene::SegmentGizmo>(e);
    // The outline's lines have width 1, so this width picks out the selected segment. Its ends are
    // in the block's own units: the right side, from (100, 0) to (100, 100).
    if (g.width != 2.5f) continue;
    EXPECT_EQ(g.start, glm::vec2(100.0f, 0.0f));
    EXPECT_EQ(g.end, glm::vec2(100.0f, 100.0f));
  }
  // Node 2 made smooth and selected: its two control points are shown, each
  // with a line from the anchor.
  run(editor::ToggleVectorNodeSmooth{0, 2});
  // No line was drawn before, so both come from the two control points of node 2, and both start
  // at its anchor (100, 100).
  EXPECT_EQ(lines(), 2u);
  for (const Entity e : reg().view<scene::LineGizmo>()) {
    EXPECT_EQ(reg().get<scene::LineGizmo>(e).start, glm::vec2(100.0f, 100.0f));
  }
  editor::setEditMode(h.main().registry, reg(), "qor/editMode/transform");
  h.engine().update();
  EXPECT_EQ(count(reg().findStorage<editor::VectorEditGizmoTag>()), 0u);
}

TEST_F(VectorEditEngineTest, TheSegmentUnderThePointerGetsMidpointHandlesAndAHighlight) {
  enterVectorMode();
  const glm::vec2 a0 = anchorAt(0);
  const glm::vec2 a1 = anchorAt(1);
  const glm::vec2 mid = (a0 + a1) * 0.5f;
  // Other segments lie well beyond the reach of the hover.
  ASSERT_GE(glm::length(a1 - a0), 99.0f);
  // Away from the block, square to the segment from node 0 to node 1.
  glm::vec2 away = glm::normalize(glm::vec2(a0.y - a1.y, a1.x - a0.x));
  // Node 3 lies on the inner side of the segment. A direction that points towards it is turned
  // round, which keeps the check independent of how the view is oriented.
  if (glm::dot(away, anchorAt(3) - a0) > 0.0f) away = -away;
  const auto hover = [this](glm::vec2 p) {
    pointAt(p);
    editor::VectorSegmentHoverSystem{}.update(h.services());
  };
  // Of the midpoint handles, the invisible one takes the hits; the search returns the null entity
  // when there is none.
  const auto hitHandle = [this] {
    for (const Entity e : reg().view<editor::VectorMidpointHandleTag, editor::HandleInvisibleTag>()) return e;
    return ecs::nullEntity;
  };
  struct Step {
    const char* name;
    glm::vec2 pointer;
    bool hovered;
  };
  Entity firstHit = ecs::nullEntity;
  // The steps build on each other. A segment is picked up within 20 pixels and let go beyond 25:
  // 19.5 picks it up, 24 holds it, 26 drops it, and 22 is then too far to pick it up again. The
  // last step is 5 pixels from the segment, but the anchor takes precedence there.
  for (const Step& s : {Step{"within 20", mid + 19.5f * away, true}, Step{"held up to 25", mid + 24.0f * away, true},
                        Step{"beyond 25", mid + 26.0f * away, false}, Step{"not within 20", mid + 22.0f * away, false},
                        Step{"back within 20", mid + 10.0f * away, true},
                        Step{"near an anchor", a0 + 5.0f * away, false}}) {
    hover(s.pointer);
    EXPECT_EQ(reg().allOf<editor::HoveredVectorSegment>(block), s.hovered) << s.name;
    EXPECT_EQ(count(reg().findStorage<editor::VectorMidpointHandleTag>()), s.hovered ? 2u : 0u) << s.name;
    EXPECT_EQ(count(reg().findStorage<editor::VectorSegmentHighlightGizmoTag>()), s.hovered ? 1u : 0u) << s.name;
    if (!s.hovered) continue;
    EXPECT_EQ(reg().get<editor::HoveredVectorSegment>(block).startNodeIndex, 0) << s.name;
    EXPECT_NEAR(glm::distance(at(hitHandle()), mid), 0.0f, 1e-2f) << s.name;
    // The hit handle stays the same entity while the segment stays hovered.
    if (firstHit == ecs::nullEntity) firstHit = hitHandle();
    // Compared only for the step that follows without a break; once the hover was lost, a new
    // entity may take the role.
    if (std::string(s.name) == "held up to 25") {
      EXPECT_EQ(hitHandle(), firstHit);
    }
  }
  // While a handle is dragged nothing is hovered, but the dragged midpoint
  // handle stays.
  hover(mid + 10.0f * away);
  const Entity grabbed = hitHandle();
  ASSERT_NE(grabbed, ecs::nullEntity);
  reg().emplace<editor::DragState>(grabbed, editor::DragState::Dragging);
  hover(mid + 10.0f * away);
  EXPECT_FALSE(reg().allOf<editor::HoveredVectorSegment>(block));
  // Two handles existed before the drag. The one being dragged must survive, or the drag would
  // lose its entity, and the other one goes.
  EXPECT_EQ(count(reg().findStorage<editor::VectorMidpointHandleTag>()), 1u);
  EXPECT_TRUE(reg().valid(grabbed));
  // Without the drag state nothing protects the handle any more, so the next hover far away clears
  // it.
  reg().remove<editor::DragState>(grabbed);
  hover(mid + 100.0f * away);
  EXPECT_EQ(count(reg().findStorage<editor::VectorMidpointHandleTag>()), 0u);
  struct Mode {
    const char* name;
    std::function<void(ecs::Registry&, Entity)> set;
    std::size_t handles;
    bool visibleFollows;  // the visible handle sits at the hovered point, not the middle
  };
  // A point off the middle is needed to tell a handle that follows the pointer from one that stays
  // in the middle.
  const glm::vec2 quarter = a0 + 0.25f * (a1 - a0);
  const std::vector<Mode> modes{
      {"bend", [](ecs::Registry& r, Entity b) { r.emplace<editor::VectorEditBendModeActive>(b); }, 1u, false},
      {"add", [](ecs::Registry& r, Entity b) { r.emplace<editor::VectorEditAddModeActive>(b); }, 2u, true},
      {"delete", [](ecs::Registry& r, Entity b) { r.emplace<editor::VectorEditDeleteModeActive>(b); }, 0u, false}};
  for (const Mode& m : modes) {
    m.set(reg(), block);
    hover(quarter + 10.0f * away);
    EXPECT_EQ(count(reg().findStorage<editor::VectorMidpointHandleTag>()), m.handles) << m.name;
    for (const Entity e : reg().view<editor::VectorMidpointHandleTag>(ecs::exclude<editor::HandleInvisibleTag>)) {
      EXPECT_NEAR(glm::distance(at(e), m.visibleFollows ? quarter : mid), 0.0f, 1e-2f) << m.name;
    }
    reg().remove<editor::VectorEditBendModeActive, editor::VectorEditAddModeActive, editor::VectorEditDeleteModeActive>(block);
    // Drops the hovered segment, so the next mode does not begin with the handles of this one.
    hover(mid + 100.0f * away);
  }
}

TEST_F(VectorEditEngineTest, BendingANodeAndMovingOrBendingASegmentEachRecordTheirStep) {
  using Nodes = std::vector<editor::VectorPathNode>;
  // An empty step has two meanings: drag() must report none, and the loop marks the block as
  // outside every page for that case.
  struct Case {
    const char* name;
    bool bend;
    bool segment;  // the midpoint handle of the segment from `node`, else the anchor
    std::int32_t node;
    glm::vec2 motion;  // path units
    std::function<void(const Nodes&)> check;
    std::size_t controlHandles;
    const char* step;
  };
  const auto near = [](glm::vec2 a, glm::vec2 b) { return glm::distance(a, b) < 1e-3f; };
  // One after the other on the same rectangle, each case's edit kept.
  const std::vector<Case> cases{
      {"move a segment", false, true, 1, {10, 0},
       [&](const Nodes& n) {
         EXPECT_TRUE(near(n[1].anchor, {110, 0}) && near(n[2].anchor, {110, 100}));
         EXPECT_TRUE(near(n[0].anchor, {0, 0}) && near(n[3].anchor, {0, 100}));
       },
       0u, "action.vectorPath.moveSegment"},
      // Grabbed at its middle, both inner control points move by 4/3 of the
      // motion; the rectangle's nodes have no mirror mode.
      {"bend a segment", true, true, 0, {0, 12},
       [&](const Nodes& n) {
         EXPECT_TRUE(n[0].hasOutControl && n[1].hasInControl);
         EXPECT_FALSE(n[0].hasInControl || n[1].hasOutControl);
         // Control points are stored relative to their anchor. On a cubic curve, moving both inner
         // points by d moves the middle by 3/4 of d, so a motion of 12 needs 12 * 4/3 = 16. The
         // same value for both nodes shows that they moved together.
         EXPECT_TRUE(near(n[0].outControl, {0, 16}) && near(n[1].inControl, {0, 16}));
       },
       2u, "action.vectorPath.bendSegment"},
      {"bend a node", true, false, 3, {0, 10},
       [&](const Nodes& n) {
         EXPECT_TRUE(n[3].hasInControl && n[3].hasOutControl);
         // The dragged point follows the motion of (0, 10) and the other one mirrors it to (0,
         // -10), which agrees with the mirror mode set on the node.
         EXPECT_TRUE(near(n[3].inControl, {0, -10}) && near(n[3].outControl, {0, 10}));
         EXPECT_EQ(n[3].mirrorMode, editor::VectorHandleMirrorMode::AngleAndLength);
       },
       4u, "action.vectorPath.bendNode"},
      // The same move on a block outside every page asks for no undo step.
      {"move outside every page", false, true, 1, {10, 0},
       [&](const Nodes& n) { EXPECT_TRUE(near(n[1].anchor, {120, 0}) && near(n[2].anchor, {120, 100})); }, 4u, ""},
  };
  enterVectorMode();
  for (const Case& c : cases) {
    if (c.bend) reg().emplace<editor::VectorEditBendModeActive>(block);
    if (*c.step == '\0') reg().emplace<db::OutOfPageTag>(block);
    // Measured anew for each case, since the earlier edits changed the outline and its frame.
    const glm::vec2 scale = pixelsPerUnit();
    Entity dragged = handle<editor::VectorAnchorHandleTag>(c.node);
    glm::vec2 start = at(dragged);
    if (c.segment) {
      // Takes the next node by number, so it fits segments between consecutive nodes and not the
      // closing one from node 3 to node 0.
      start = (anchorAt(c.node) + anchorAt(c.node + 1)) * 0.5f;
      // The handle is created directly, so the case does not depend on the pointer and the hover
      // system.
      dragged = editor::createVectorMidpointHitHandle(h.scene(), 0, c.node, start, 1, true, 0.5f, 1.0f);
    }
    // The motion is given in path units and the drag works in screen pixels, so it is scaled
    // first.
    EXPECT_EQ(drag(dragged, start, c.motion * scale), c.step) << c.name;
    c.check(data().contours[0].nodes);
    EXPECT_EQ(count(reg().findStorage<editor::VectorControlPointHandleTag>()), c.controlHandles) << c.name;
    if (c.segment) {
      ASSERT_TRUE(reg().allOf<editor::SelectedVectorSegment>(block)) << c.name;
      EXPECT_EQ(reg().get<editor::SelectedVectorSegment>(block).endNodeIndex, c.node + 1) << c.name;
    }
    reg().remove<editor::VectorEditBendModeActive>(block);
  }
  editor::requestUndo(h.services());
  h.engine().update();
  // The last case moved the segment without recording a step, so the newest one is still the bend
  // of node 3.
  EXPECT_EQ(sent.back(), "undo.action.vectorPath.bendNode");
}

}  // namespace
}  // namespace qor::testing
