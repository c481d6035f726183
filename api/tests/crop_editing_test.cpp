// The crop edit mode through a running engine: its commands, its handles
// and grid, the drags of its handles, entering and leaving it, the page
// highlight it allows and its actions. One 800 x 600 page seen by an
// 800 x 600 view at zoom 1 and pixel ratio 1, so screen pixels are scene
// units.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "api/tests/pointer_scene_fixture.h"
#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/core/action_registry.h"
#include "engine/ecs/meta_any.h"
#include "engine/editor/modes/interaction_queries.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/editor/crop_edit_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"
#include "engine/settings/settings_access.h"
#include "engine/types/value_types.h"

namespace qor::testing {
namespace {

using inputs::ButtonState;
// Drives the crop edit mode end to end: a fixture builds image-filled blocks, writes crop values
// into the registry and sends commands or pointer input, and the tests then read the resulting
// components back. Commands are answered through callbacks that write into a caller's Answer,
// while handles, grid lines and tags are looked up as entities of the scene registry. Work is
// queued or spread over systems, so an update comes between an input and the checks on it. Crop
// translations are fractions of the frame and pointer positions are pixels, so most expected
// values are a pixel distance divided by the frame's width or height.
constexpr float kPi = std::numbers::pi_v<float>;

// What a command's callback reported. An empty id together with answered set means success; an
// empty id alone can also mean that the callback has not run, so tests of success check both where
// the difference matters.
struct Answer {
  bool answered = false;
  std::string id;
  std::string message;
  std::string hint;
};

// Adds crop helpers to the pointer scene. Those that use ASSERT macros return early only from
// themselves when they fail; the calling test runs on, so later failures may follow from the
// first.
class CropEditingTest : public PointerSceneTest {
 protected:
  // A rectangle with an image fill (which can be cropped) on the page.
  Block image(float x, float y, float w, float h) {
    const Block block = graphic(x, y, w, h);
    // The image fill is what makes the block croppable: the same rectangle without it is refused
    // with EDITOR.CROP_ELEMENT_NOT_CROPPABLE.
    EXPECT_TRUE(qor().setFill(block, qor().createFill("image").value()).hasValue());
    qor().update();
    return block;
  }
  void setCrop(Block block, const types::Crop& crop) {
    // Writes the component directly instead of sending a command, so a test can start from any
    // crop, and replaces one that is already there.
    scene().registry.emplaceOrReplace<types::Crop>(toEntity(block), crop);
    qor().update();
  }
  // Returns a copy: call it again after an update, since a kept value does not follow the block.
  // The block must already have a crop.
  types::Crop cropOf(Block block) { return scene().registry.get<types::Crop>(toEntity(block)); }
  // Selection comes before the mode because the crop mode ends in the next update when no
  // croppable block is selected. The tag check confirms that the mode survived that update.
  void enterCrop(Block block) {
    ASSERT_TRUE(qor().select(block).hasValue());
    qor().setEditMode("Crop", "");
    qor().update();
    ASSERT_TRUE(scene().registry.allOf<editor::CropEditTag>(toEntity(block)));
  }
  // Sends one command by its key. The callback keeps a reference to `answer`, so the answer has to
  // stay alive and in place until the update that handles the command.
  template <typename C>
  void send(const std::string& key, C command, Answer& answer) {
    const auto done = [&answer](const Result<ecs::MetaAny>& result) {
      answer.answered = true;
      if (result.hasValue()) return;
      answer.id = std::string(result.error().id());
      // Message and hint come from the first entry of the error, while the id is that of the error
      // as a whole.
      answer.message = result.error().entries().front().info.message;
      answer.hint = result.error().entries().front().info.hint;
    };
    // Success here only means that the command was accepted; its own outcome arrives through
    // `done`.
    ASSERT_TRUE(qor().getEngine().execute(key, {ecs::MetaAny(std::move(command))}, done).hasValue()) << key;
  }
  // Adds a command entity to `batch`, answered into `answer`.
  template <typename C>
  void addToBatch(commands::CommandBuffer& batch, C command, Answer& answer) {
    // Command entities live in the main registry, not in the scene's registry where the blocks,
    // handles and crops are.
    auto& main = services().get<entities::MainEntitiesService>().registry;
    const ecs::Entity e = main.create();
    main.emplace<C>(e, command);
    // The callback sits on the same entity as the command, which ties each answer to its own
    // command even when a batch holds two of the same type. It records the id alone, without
    // message or hint.
    main.emplace<commands::CommandCallback>(e, commands::CommandCallback{[&answer](const Result<ecs::MetaAny>& r) {
      answer.answered = true;
      if (!r.hasValue()) answer.id = std::string(r.error().id());
    }});
    batch.push_back(e);
  }
  // Finds a handle by its place on the frame or content, from (0, 0) to (1, 1). `Kind` is needed
  // because a frame handle and a scale handle can both sit at (1, 1).
  template <typename Kind>
  ecs::Entity handleAt(glm::vec2 relative) {
    auto& reg = scene().registry;
    for (const ecs::Entity e : reg.view<Kind, editor::RelativeCropHandlePosition>()) {
      // Exact comparison works because 0, 0.5 and 1 have exact float values; a position such as
      // 1/3 would need a tolerance.
      if (reg.get<editor::RelativeCropHandlePosition>(e).value == relative) return e;
    }
    return ecs::nullEntity;
  }
  // A tag type that was never used may have no storage at all, which counts as zero rather than
  // being an error.
  template <typename Tag>
  std::size_t count() {
    const auto* storage = scene().registry.findStorage<Tag>();
    return storage == nullptr ? 0 : storage->size();
  }
  glm::vec2 screenOf(ecs::Entity handle) { return scene().registry.get<editor::HandleScreenPosition>(handle).value; }
  // Press at `from`, move in two steps, release at `to`.
  void drag(glm::vec2 from, glm::vec2 to) {
    // The press alone does not start a drag, the first move does. The halfway move therefore
    // starts it and the second one carries it to `to`, so a drag with a single move would not test
    // the same path.
    pointerButton(from.x, from.y, ButtonState::Down);
    pointerMove((from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f);
    pointerMove(to.x, to.y);
    pointerButton(to.x, to.y, ButtonState::Up);
    qor().update();
  }
  std::string runAction(const std::string& key) {
    // Starts as "none" so that an action that never reports can be told from one that reports the
    // JSON value "null".
    std::string reported = "none";
    services().get<core::ActionRegistry>().runAction(
        key, "null", [&](const std::string& result, const std::optional<std::string>&) { reported = result; });
    qor().update();
    return reported;
  }
};

// The tolerance of 0.001 applies to each axis, in whatever unit the caller passes: pixels for
// handles, fractions of the frame for translations.
void expectNear(glm::vec2 actual, glm::vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(CropEditingTest, EveryCropCommandIsAnsweredWhenNothingIsSelected) {
  // Two translations and an area size in one pass: each gets its own error.
  std::vector<Answer> answers(3);
  send("qor/editor/setAbsoluteCropTranslation", editor::SetAbsoluteCropTranslation{{10.0f, 10.0f}}, answers[0]);
  send("qor/editor/setAbsoluteCropTranslation", editor::SetAbsoluteCropTranslation{{20.0f, 20.0f}}, answers[1]);
  send("qor/editor/setCropAreaSize", editor::SetCropAreaSize{{50.0f, 50.0f}}, answers[2]);
  qor().update();
  // Parallel to `answers` by index. The hint must name the operation that failed, with its exact
  // spelling, including the lower-case first letter of the last one.
  const char* operations[] = {"SetAbsoluteCropTranslation", "SetAbsoluteCropTranslation", "setCropAreaSize"};
  // The same in one batch, handled in one pass.
  std::vector<Answer> batched(3);
  commands::CommandBuffer batch;
  addToBatch(batch, editor::SetAbsoluteCropTranslation{{10.0f, 10.0f}}, batched[0]);
  addToBatch(batch, editor::SetAbsoluteCropTranslation{{20.0f, 20.0f}}, batched[1]);
  addToBatch(batch, editor::SetCropAreaSize{{50.0f, 50.0f}}, batched[2]);
  // Queued as one buffer, so both translations wait side by side. Handling only one command of a
  // type in a pass would leave an answer unset.
  services().get<commands::CommandQueue>().enqueue(batch);
  qor().update();
  for (const Answer& answer : batched) {
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.id, "EDITOR.CROP_NO_SELECTED_ELEMENT");
  }
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(answers[i].answered);
    EXPECT_EQ(answers[i].id, "EDITOR.CROP_NO_SELECTED_ELEMENT");
    EXPECT_EQ(answers[i].message, "Select an element to crop.");
    EXPECT_NE(answers[i].hint.find(operations[i]), std::string::npos) << answers[i].hint;
  }
}

// The block is selected but has no image fill, so the refusal must differ from the one for an
// empty selection.
TEST_F(CropEditingTest, ABlockWithoutACroppableFillCannotBeCropped) {
  ASSERT_TRUE(qor().select(graphic(10, 10, 100, 100)).hasValue());
  Answer answer;
  send("qor/editor/setCropAreaSize", editor::SetCropAreaSize{{50.0f, 50.0f}}, answer);
  qor().update();
  EXPECT_EQ(answer.id, "EDITOR.CROP_ELEMENT_NOT_CROPPABLE");
  EXPECT_EQ(answer.message, "This element can't be cropped.");
}

TEST_F(CropEditingTest, AnAbsoluteTranslationIsClampedSoTheContentCoversTheFrame) {
  struct Case {
    float scale;
    glm::vec2 wanted;
    glm::vec2 translation;
  };
  const Case cases[] = {
      {1.0f, {30.0f, 40.0f}, {0.0f, 0.0f}},       // at scale 1 only (0, 0) covers the frame
      {1.0f, {-50.0f, -20.0f}, {0.0f, 0.0f}},
      {2.0f, {-50.0f, -20.0f}, {-0.25f, -0.2f}},  // inside the room the content leaves
      {2.0f, {-300.0f, 10.0f}, {-1.0f, 0.0f}},    // held at the far edges
  };
  const Block block = image(0, 0, 200, 100);
  ASSERT_TRUE(qor().select(block).hasValue());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale << " " << c.wanted.x);
    // Sets the crop anew for each case, so that no case starts from the translation the previous
    // one left.
    setCrop(block, types::Crop{c.scale, c.scale, 0.0f, 0.0f, 0.0f});
    Answer answer;
    send("qor/editor/setAbsoluteCropTranslation", editor::SetAbsoluteCropTranslation{c.wanted}, answer);
    qor().update();
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.id, "");
    expectNear({cropOf(block).translationX, cropOf(block).translationY}, c.translation);
    // The clamp must act on the translation and leave the scale as it was; enlarging the content
    // would also cover the frame.
    EXPECT_FLOAT_EQ(cropOf(block).scaleX, c.scale);
  }
}

TEST_F(CropEditingTest, MovingAPageFillMovesItsChildrenWhenTheSettingAsks) {
  struct Case {
    bool follow;
    glm::vec2 position;
  };
  // The fill moves by (-100, -50), so a following child goes from (100, 100) to (0, 50), and
  // otherwise it stays where it was.
  const Case cases[] = {{true, {0.0f, 50.0f}}, {false, {100.0f, 100.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.follow);
    settings::getSettings(services().get<entities::MainEntitiesService>().registry).page.moveChildrenWhenCroppingFill =
        c.follow;
    ASSERT_TRUE(qor().setFill(page, qor().createFill("image").value()).hasValue());
    const Block child = graphic(100, 100, 50, 50);
    // Scale 2 leaves room for the move. At scale 1 the translation would be clamped to 0 and the
    // child would have nothing to follow.
    setCrop(page, types::Crop{2.0f, 2.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(qor().select(page).hasValue());
    Answer answer;
    send("qor/editor/setAbsoluteCropTranslation", editor::SetAbsoluteCropTranslation{{-100.0f, -50.0f}}, answer);
    qor().update();
    ASSERT_EQ(answer.id, "");
    // -100 pixels over the page width of 800 are -0.125. The fill moves the same way in both
    // cases; only the child differs.
    EXPECT_NEAR(cropOf(page).translationX, -0.125f, 1e-4f);
    EXPECT_NEAR(qor().getPositionX(child).value(), c.position.x, 1e-3f);
    EXPECT_NEAR(qor().getPositionY(child).value(), c.position.y, 1e-3f);
    // Removes the child so that the next round starts with a single new one at (100, 100).
    ASSERT_TRUE(qor().destroy(child).hasValue());
  }
}

TEST_F(CropEditingTest, TheCropAreaSizeResizesTheFrameAndReleasesTheLocks) {
  const Block block = image(0, 0, 200, 100);
  auto& reg = scene().registry;
  // Both locks would stand against the new size: 150 x 80 has a ratio of 1.875 where the block has
  // 2.
  reg.emplace<designblocks::FixedAspectRatioTag>(toEntity(block));
  reg.emplace<designblocks::FixedSizeTag>(toEntity(block));
  ASSERT_TRUE(qor().select(block).hasValue());
  Answer answer;
  send("qor/editor/setCropAreaSize", editor::SetCropAreaSize{{150.0f, 80.0f}}, answer);
  qor().update();
  EXPECT_TRUE(answer.answered);
  EXPECT_EQ(answer.id, "");
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_FALSE((reg.anyOf<designblocks::FixedAspectRatioTag, designblocks::FixedSizeTag>(toEntity(block))));
  EXPECT_NEAR(qor().getLastFrameWidth(block).value(), 150.0f, 1e-3f);
  EXPECT_NEAR(qor().getLastFrameHeight(block).value(), 80.0f, 1e-3f);
}

// Each handle has three screen positions: its own, the one it is drawn at and the centre of its
// input area. For the corner at (200, 100) the drawing lies 0.5 outwards on both axes and the
// input area 5.5 inwards; for the top edge both lie 0.5 outwards.
TEST_F(CropEditingTest, FrameHandlesSitOnTheFrameWithTheirDrawingAndInputOffsets) {
  struct Case {
    glm::vec2 relative;
    glm::vec2 position, render, input;
    float cursor, rotation;
  };
  const Case cases[] = {
      {{1.0f, 1.0f}, {200.0f, 100.0f}, {200.5f, 100.5f}, {194.5f, 94.5f}, kPi / 4.0f, kPi},
      {{0.5f, 0.0f}, {100.0f, 0.0f}, {100.0f, -0.5f}, {100.0f, -0.5f}, -kPi / 2.0f, 0.0f},
  };
  enterCrop(image(0, 0, 200, 100));
  EXPECT_EQ(count<editor::InnerCropHandleTag>(), 8u);
  EXPECT_EQ(count<editor::OuterCropHandleTag>(), 4u);
  EXPECT_EQ(count<editor::CropMoveHandleTag>(), 1u);
  auto& reg = scene().registry;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.relative.x << ", " << c.relative.y);
    const ecs::Entity h = handleAt<editor::InnerCropHandleTag>(c.relative);
    ASSERT_NE(h, ecs::nullEntity);
    expectNear(screenOf(h), c.position);
    expectNear(reg.get<editor::HandleRenderScreenPosition>(h).value, c.render);
    expectNear(reg.get<editor::HandleInputAreaScreenPosition>(h).value, c.input);
    EXPECT_NEAR(reg.get<editor::HandleCursorRotation>(h).value, c.cursor, 1e-5f);
    EXPECT_NEAR(reg.get<editor::HandleScreenRotation>(h).value, c.rotation, 1e-5f);
    EXPECT_FALSE(reg.allOf<editor::HandleInvisibleTag>(h));
  }
  // An uncropped content's corners lie on the frame's: its scale handles
  // give way to the frame corners.
  for (const ecs::Entity e : reg.view<editor::OuterCropHandleTag>()) {
    EXPECT_TRUE(reg.allOf<editor::HandleInvisibleTag>(e));
  }
}

// Scale 2 without translation makes the content 400 x 200 from the frame's origin. Its far corner
// is then at (400, 200), away from the frame's corner, so that handle is shown, and the move
// handle is centred at (200, 100) with the size of the content.
TEST_F(CropEditingTest, ScaleAndMoveHandlesFollowTheContent) {
  const Block block = image(0, 0, 200, 100);
  setCrop(block, types::Crop{2.0f, 2.0f, 0.0f, 0.0f, 0.0f});
  enterCrop(block);
  auto& reg = scene().registry;
  const ecs::Entity corner = handleAt<editor::OuterCropHandleTag>({1.0f, 1.0f});
  ASSERT_NE(corner, ecs::nullEntity);
  expectNear(screenOf(corner), {400.0f, 200.0f});
  EXPECT_FALSE(reg.allOf<editor::HandleInvisibleTag>(corner));
  // Taking the first element relies on there being a move handle, and on it being the only one.
  const ecs::Entity move = *reg.storage<editor::CropMoveHandleTag>().begin();
  expectNear(screenOf(move), {200.0f, 100.0f});
  expectNear(reg.get<editor::HandleScreenDimensions>(move).value, {400.0f, 200.0f});
}

TEST_F(CropEditingTest, TheCropGridDividesTheFrameInThirds) {
  const Block block = image(0, 0, 300, 150);
  enterCrop(block);
  auto& reg = scene().registry;
  std::vector<scene::LineGizmo> lines;
  for (const ecs::Entity e : reg.view<editor::CropEditGizmoTag, scene::LineGizmo, scene::GizmoParent>()) {
    EXPECT_EQ(reg.get<scene::GizmoParent>(e).entity, toEntity(block));
    lines.push_back(reg.get<scene::LineGizmo>(e));
  }
  ASSERT_EQ(lines.size(), 4u);
  // The lines lie at 0.333 and 0.666 of the frame, not at exact thirds: 0.333 * 150 = 49.95 and
  // 0.666 * 300 = 199.8. Exact thirds would give 50 and 200 and miss the tolerance of 0.001.
  const glm::vec2 segments[4][2] = {{{0.0f, 49.95f}, {300.0f, 49.95f}},
                                    {{99.9f, 0.0f}, {99.9f, 150.0f}},
                                    {{0.0f, 99.9f}, {300.0f, 99.9f}},
                                    {{199.8f, 0.0f}, {199.8f, 150.0f}}};
  for (const auto& segment : segments) {
    // Looks for each segment among all the lines, so the order in which the gizmos are created
    // does not matter, but the direction from start to end does.
    const bool found = std::any_of(lines.begin(), lines.end(), [&](const scene::LineGizmo& line) {
      return glm::length(line.start - segment[0]) < 1e-3f && glm::length(line.end - segment[1]) < 1e-3f &&
             line.isSegment && line.width == 1.0f;
    });
    EXPECT_TRUE(found) << segment[0].x << ", " << segment[0].y;
  }
}

TEST_F(CropEditingTest, ADoubleClickEntersTheCropModeAndAClickOutsideLeavesIt) {
  const Block block = image(100, 100, 200, 100);
  // The point lies inside the block, which spans (100, 100) to (300, 200).
  pointerClicks(160.0f, 140.0f, 2);
  ASSERT_EQ(qor().getEditMode(), "Crop");
  EXPECT_TRUE(scene().registry.allOf<editor::CropEditTag>(toEntity(block)));
  EXPECT_EQ(count<editor::InnerCropHandleTag>(), 8u);
  EXPECT_EQ(count<editor::CropEditGizmoTag>(), 4u);

  // This point is still on the page but outside the block. Leaving must remove the handles, the
  // grid lines and the block's tag, or the next entry would find leftovers.
  pointerClicks(600.0f, 500.0f, 1);
  EXPECT_EQ(qor().getEditMode(), "Transform");
  EXPECT_EQ(count<editor::InnerCropHandleTag>(), 0u);
  EXPECT_EQ(count<editor::OuterCropHandleTag>(), 0u);
  EXPECT_EQ(count<editor::CropMoveHandleTag>(), 0u);
  EXPECT_EQ(count<editor::CropEditGizmoTag>(), 0u);
  EXPECT_EQ(count<editor::CropEditTag>(), 0u);
}

TEST_F(CropEditingTest, DraggingTheMoveHandleMovesTheContentInOneUndoStep) {
  const Block block = image(0, 0, 200, 100);
  setCrop(block, types::Crop{2.0f, 2.0f, 0.0f, -0.25f, -0.25f});
  enterCrop(block);
  // Marks the state to which the undo below returns. The three moves of the drag must add up to
  // one step after it.
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  // The drag begins at its first move; from then on the content follows.
  pointerButton(150.0f, 75.0f, ButtonState::Down);
  pointerMove(152.0f, 75.0f);
  pointerMove(162.0f, 75.0f);
  pointerMove(172.0f, 75.0f);
  pointerButton(172.0f, 75.0f, ButtonState::Up);
  qor().update();
  // Counted from the first move at 152 to 172, the content goes 20 pixels: 20 / 200 = 0.1, and
  // -0.25 + 0.1 = -0.15. Counting from the press at 150 would give -0.14.
  EXPECT_NEAR(cropOf(block).translationX, -0.15f, 1e-4f);
  EXPECT_NEAR(cropOf(block).translationY, -0.25f, 1e-4f);
  EXPECT_FALSE(scene().registry.allOf<editor::CropIsBeingEditedTag>(toEntity(block)));
  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  EXPECT_NEAR(cropOf(block).translationX, -0.25f, 1e-4f);
}

TEST_F(CropEditingTest, DraggingAScaleHandleScalesAboutTheOppositeCornerButKeepsTheFrameCovered) {
  struct Case {
    glm::vec2 to;
    float scale;
  };
  // The content spans (-50, -25) to (350, 175); its corner (1, 1) is dragged.
  const Case cases[] = {
      {{390.0f, 195.0f}, 2.2f},   // outwards: the corner follows
      {{100.0f, 60.0f}, 1.25f},  // far inwards: held where it still covers the frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    const Block block = image(0, 0, 200, 100);
    setCrop(block, types::Crop{2.0f, 2.0f, 0.0f, -0.25f, -0.25f});
    enterCrop(block);
    drag({350.0f, 175.0f}, c.to);
    EXPECT_NEAR(cropOf(block).scaleX, c.scale, 1e-3f);
    EXPECT_NEAR(cropOf(block).scaleY, c.scale, 1e-3f);
    // An unchanged translation shows that the opposite corner stayed in place, also when the scale
    // was held at its limit.
    EXPECT_NEAR(cropOf(block).translationX, -0.25f, 1e-4f);
    EXPECT_NEAR(cropOf(block).translationY, -0.25f, 1e-4f);
    // The crop kept from the start of the drag must go at its end, or the next drag could scale
    // from an old value.
    EXPECT_FALSE(scene().registry.allOf<editor::InitialCrop>(toEntity(block)));
    // Leaves the mode before the block it edits is destroyed, so the next case enters it afresh
    // with a new block.
    qor().setEditMode("Transform", "");
    ASSERT_TRUE(qor().destroy(block).hasValue());
    qor().update();
  }
}

TEST_F(CropEditingTest, DraggingAFrameEdgeResizesTheFrameWhileTheContentStaysPut) {
  const Block block = image(0, 0, 200, 100);
  enterCrop(block);
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  // The press is at x = 200.5 because the edge bar lies half a pixel outside the frame. Only the
  // distance counts: 200 - 40 = 160.
  drag({200.5f, 50.0f}, {160.5f, 50.0f});  // the right edge bar, 40 pixels in
  ASSERT_NEAR(qor().getLastFrameWidth(block).value(), 160.0f, 1e-3f);
  // The content keeps its width of 200 and its place.
  EXPECT_NEAR(cropOf(block).scaleX * 160.0f, 200.0f, 1e-2f);
  EXPECT_NEAR(cropOf(block).translationX, 0.0f, 1e-4f);
  EXPECT_FALSE((scene().registry.anyOf<editor::InitialFrame, editor::TransformIsBeingEditedTag>(toEntity(block))));
  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  EXPECT_NEAR(qor().getLastFrameWidth(block).value(), 200.0f, 1e-3f);
}

TEST_F(CropEditingTest, LeavingTheModeDuringAFrameDragDropsWhatTheDragKept) {
  const Block block = image(0, 0, 200, 100);
  enterCrop(block);
  pointerButton(200.5f, 50.0f, ButtonState::Down);  // the right edge bar
  pointerMove(210.0f, 50.0f);
  pointerMove(220.0f, 50.0f);
  auto& reg = scene().registry;
  // These two checks make sure that the drag is really under way; without them the later checks
  // for absence could pass with nothing to clean up.
  ASSERT_TRUE(reg.allOf<editor::CropIsBeingEditedTag>(toEntity(block)));
  ASSERT_TRUE(reg.allOf<editor::InitialCrop>(toEntity(block)));
  qor().setEditMode("Transform", "");
  qor().update();
  EXPECT_FALSE((reg.anyOf<editor::InitialCrop, editor::InitialFrame, editor::CropIsBeingEditedTag,
                          editor::TransformIsBeingEditedTag, editor::PositionIsBeingEditedTag>(toEntity(block))));
  EXPECT_EQ(count<editor::InnerCropHandleTag>(), 0u);
  // The release comes after the mode and its handles are gone. It must still end the interaction,
  // or the engine would go on believing that one is running.
  pointerButton(220.0f, 50.0f, ButtonState::Up);
  EXPECT_FALSE(editor::isInteractionHappening(services().get<entities::MainEntitiesService>(), scene()));
}

TEST_F(CropEditingTest, TheCurrentPageMayBeHighlightedOnlyInTheCropMode) {
  struct Case {
    bool setting;
    const char* mode;
    bool disabled;
  };
  // With the setting on, the page may be highlighted in the crop mode alone; with it off, the mode
  // has no influence.
  const Case cases[] = {{false, "Crop", false}, {false, "Transform", false}, {true, "Crop", false},
                        {true, "Transform", true}, {true, "Text", true}};
  auto& reg = scene().registry;
  // The crop mode lasts only while a croppable block is selected.
  ASSERT_TRUE(qor().select(image(0, 0, 200, 100)).hasValue());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.setting << " " << c.mode);
    settings::getSettings(services().get<entities::MainEntitiesService>().registry).page.highlightWhenCropping =
        c.setting;
    // Without the setting the host's switch stands; with it the mode decides.
    ASSERT_TRUE(qor().setHighlightingEnabled(page, !c.setting).hasValue());
    qor().setEditMode(c.mode, "");
    qor().update();
    EXPECT_EQ(reg.allOf<designblocks::DisableHighlightTag>(toEntity(page)), c.disabled);
  }
}

TEST_F(CropEditingTest, TheEditModeActionsSwitchModesAndTheCropActionsWorkOnTheSelection) {
  EXPECT_EQ(runAction("crop.reset"), "false");  // nothing selected
  // Without a croppable selection the crop mode ends in the same update.
  EXPECT_EQ(runAction("crop.enter"), "null");
  EXPECT_EQ(qor().getEditMode(), "Transform");
  const Block block = image(0, 0, 200, 100);
  // Scale 3 is far from a crop that just fills the frame, so a reset has something to change.
  setCrop(block, types::Crop{3.0f, 3.0f, 0.0f, -1.0f, -1.0f});
  ASSERT_TRUE(qor().select(block).hasValue());
  qor().update();
  EXPECT_EQ(runAction("crop.enter"), "null");
  EXPECT_EQ(qor().getEditMode(), "Crop");
  EXPECT_EQ(runAction("editmode.exit"), "null");
  EXPECT_EQ(qor().getEditMode(), "Transform");
  // The reset works on the selected block outside the crop mode too, and reports "true" where it
  // reported "false" without a selection.
  EXPECT_EQ(runAction("crop.reset"), "true");
  EXPECT_LT(cropOf(block).scaleX, 3.0f);
}

}  // namespace
}  // namespace qor::testing
