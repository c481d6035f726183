// Pointer questions asked right after the scene changed under them: a click,
// a hover and a rubber band answer from the hit geometry of the scene as it
// is, after a load, an edit and an undo, although nothing builds that
// geometry until a question comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "api/tests/pointer_scene_fixture.h"
#include "engine/ecs/signal.h"
#include "engine/editor/selection/selection_and_hover_visualization_system.h"
#include "engine/entities/scene_passes.h"
#include "engine/hittest/hit_geometry.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::testing {
namespace {

using inputs::ButtonState;

// Below: "B", a rectangle left of "A". Above: "A", a circle of 200 at
// (300, 200) with a centred stroke 10 wide, which reaches 5 units outside its
// frame. The questions are asked at the height of the circle's centre, 4
// units left of its frame (on the stroke, over B) and 12 units left of it
// (over B only, until the stroke is widened to 40).
class PointerAnswersTest : public PointerSceneTest {
 protected:
  void SetUp() override {
    PointerSceneTest::SetUp();
    named("B", "rect", 100, 250, 200, 100);
    const Block a = named("A", "ellipse", 300, 200, 200, 200);
    ASSERT_TRUE(qor().setStrokeEnabled(a, true).hasValue());
    ASSERT_TRUE(qor().setStrokeWidth(a, 10).hasValue());
    ASSERT_TRUE(qor().setStrokePosition(a, types::StrokePosition::Center).hasValue());
    ASSERT_TRUE(qor().setStrokeColor(a, types::makeSRGBColor(0, 0, 1, 1)).hasValue());
    qor().update();
  }

  Block named(const std::string& name, const std::string& shape, float x, float y, float w, float h) {
    const Block block = graphic(x, y, w, h, shape);
    EXPECT_TRUE(qor().setName(block, name).hasValue());
    return block;
  }
  Block byName(const std::string& name) {
    const std::vector<Block> found = qor().findByName(name);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? 0 : found.front();
  }
  std::vector<std::string> names(const std::vector<Block>& blocks) {
    std::vector<std::string> out;
    for (const Block b : blocks) out.push_back(qor().getName(b).value());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The scene saved and loaded back in place of itself, seen as before.
  void reload() {
    std::optional<QORResult<std::string>> text;
    SaveToStringOptions options;
    options.allowedResourceSchemes = {"bundle"};
    qor().saveSceneToString(sceneBlock, [&](QORResult<std::string> saved) { text = std::move(saved); }, options);
    for (int frame = 0; frame < 100 && !text; ++frame) qor().update();
    ASSERT_TRUE(text && text->hasValue()) << (text ? errorText(text->error()) : "no answer");
    std::optional<QORResult<unsigned int>> loaded;
    qor().loadSceneFromString(text->value(), [&](QORResult<unsigned int> result) { loaded = std::move(result); });
    for (int frame = 0; frame < 100 && !loaded; ++frame) qor().update();
    ASSERT_TRUE(loaded && loaded->hasValue());
    sceneBlock = loaded->value();
    page = qor().getChildren(sceneBlock).value().front();
    aimCamera(scene(), sceneBlock, 400.0f, 300.0f);
  }

  // What the pointer selects or hovers; afterwards nothing is selected, so
  // that no handle stands in the way of the next question.
  std::vector<std::string> ask(const std::function<void()>& question, bool hover) {
    question();
    std::vector<Block> answer = qor().findAllSelected();
    if (hover) {
      answer.clear();
      for (const ecs::Entity e : scene().registry.view<selection::HoveringTag>()) answer.push_back(toBlock(e));
    }
    const std::vector<std::string> answered = names(answer);
    if (!qor().findAllSelected().empty()) {
      for (const Block b : qor().findAllSelected()) EXPECT_TRUE(qor().setSelected(b, false).hasValue());
      qor().update();
    }
    return answered;
  }
  void click(float x, float y) { pointerClicks(x, y, 1); }
  // From an empty point of the page below the blocks, up to (x, y).
  void band(float x, float y) {
    pointerButton(x + 2.0f, 480.0f, ButtonState::Down);
    for (int step = 1; step <= 3; ++step) {
      pointerMove(x + 2.0f - 2.0f * float(step) / 3.0f, 480.0f + (y - 480.0f) * float(step) / 3.0f);
    }
    pointerButton(x, y, ButtonState::Up);
    qor().update();
    pointerClock += 1000.0;
  }

  // Each question, asked in a row with nothing in between, answers as the
  // stroke's width says.
  void expectAnswers(const char* state, bool widened) {
    SCOPED_TRACE(state);
    const std::vector<std::string> a{"A"};
    const std::vector<std::string> b{"B"};
    const std::vector<std::string> both{"A", "B"};
    const struct {
      const char* question;
      std::function<void()> ask;
      bool hover;
      std::vector<std::string> plain;
      std::vector<std::string> wide;
    } questions[] = {
        {"hover on the stroke", [&] { pointerMove(296, 300); }, true, a, a},
        {"hover beside the stroke", [&] { pointerMove(288, 300); }, true, b, a},
        {"click on the stroke", [&] { click(296, 300); }, false, a, a},
        {"click beside the stroke", [&] { click(288, 300); }, false, b, a},
        {"rubber band beside the stroke", [&] { band(286, 300); }, false, b, both},
    };
    for (const auto& q : questions) {
      EXPECT_EQ(ask(q.ask, q.hover), widened ? q.wide : q.plain) << q.question;
    }
  }
};

TEST_F(PointerAnswersTest, PointerQuestionsAnswerFromTheSceneAsItIsAfterALoadAnEditAndAnUndo) {
  expectAnswers("built", false);
  reload();
  expectAnswers("loaded", false);
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  ASSERT_TRUE(qor().setStrokeWidth(byName("A"), 40).hasValue());
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  expectAnswers("widened", true);
  ASSERT_TRUE(qor().undo().hasValue());
  expectAnswers("undone", false);
  ASSERT_TRUE(qor().redo().hasValue());
  expectAnswers("redone", true);
}

// A load and the updates after it build no hit geometry; the first pointer
// question builds it, and answers.
TEST_F(PointerAnswersTest, HitGeometryIsBuiltWhenTheFirstQuestionComes) {
  int built = 0;
  const auto count = [&built](ecs::Registry&, ecs::Entity) { ++built; };
  ecs::ScopedConnection made = scene().registry.onConstruct<hittest::HitTestData>().connectCallable(count);
  ecs::ScopedConnection replaced = scene().registry.onUpdate<hittest::HitTestData>().connectCallable(count);
  reload();
  for (int i = 0; i < 3; ++i) qor().update();
  EXPECT_EQ(built, 0);
  click(296, 300);
  EXPECT_GT(built, 0);
  EXPECT_EQ(names(qor().findAllSelected()), std::vector<std::string>{"A"});
}

// Asked for with the witness of the pass that brought the scene up to date,
// a block's geometry is there although nothing built it since the load: the
// circle with its stroke, the rectangle without.
TEST_F(PointerAnswersTest, TheGeometryAskedWithTheWitnessIsBuiltOnTheQuestion) {
  reload();
  auto fresh = entities::bringSceneUpToDate(services(), true);
  ASSERT_TRUE(fresh.hasValue());
  ASSERT_FALSE(scene().registry.allOf<hittest::HitTestData>(toEntity(byName("A"))));
  const hittest::HitTestData* a = hittest::hitGeometry(fresh.value(), services(), toEntity(byName("A")));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->shapePath, nullptr);
  EXPECT_NE(a->strokePath, nullptr);
  const hittest::HitTestData* b = hittest::hitGeometry(fresh.value(), services(), toEntity(byName("B")));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->strokePath, nullptr);
  EXPECT_EQ(hittest::hitGeometry(fresh.value(), services(), ecs::nullEntity), nullptr);
}

// Selected through the API, with no pointer question since the load: the
// selection's outline still follows the block's hit shape.
TEST_F(PointerAnswersTest, TheOutlineOfABlockSelectedAfterALoadFollowsItsHitShape) {
  reload();
  const Block a = byName("A");
  ASSERT_TRUE(qor().select(a).hasValue());
  qor().update();
  editor::SelectionAndHoverVisualizationSystem().update(services());
  bool outlined = false;
  scene().registry.view<scene::PathOutlineGizmo, scene::GizmoParent>().each(
      [&](ecs::Entity, scene::PathOutlineGizmo&, scene::GizmoParent& parent) {
        outlined |= parent.entity == toEntity(a);
      });
  EXPECT_TRUE(outlined);
  const auto* data = scene().registry.tryGet<hittest::HitTestData>(toEntity(a));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data->strokePath, nullptr);
}

// A page of another shape than a rectangle is outlined by its hit shape,
// which is there for the outline right after the shape changes, with no
// pointer question and nothing selected.
TEST_F(PointerAnswersTest, TheOutlineOfAShapedPageFollowsItsHitShape) {
  settings().page.allowShapeChange = true;
  ASSERT_TRUE(qor().setShape(page, qor().createShape("ellipse").value()).hasValue());
  qor().update();
  editor::SelectionAndHoverVisualizationSystem().update(services());
  bool outlined = false;
  scene().registry.view<scene::PathOutlineGizmo, scene::GizmoParent>().each(
      [&](ecs::Entity, scene::PathOutlineGizmo&, scene::GizmoParent& parent) {
        outlined |= parent.entity == toEntity(page);
      });
  EXPECT_TRUE(outlined);
  const auto* data = scene().registry.tryGet<hittest::HitTestData>(toEntity(page));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data->shapePath, nullptr);
}

}  // namespace
}  // namespace qor::testing
