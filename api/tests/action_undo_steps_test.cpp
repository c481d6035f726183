// The built-in actions that change the document record one undo step when
// they succeed: one undo takes the whole change back, and not a step more.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/action_test_support.h"
#include "engine/commands/editor_actions.h"
#include "engine/types/enums.h"

namespace qor::testing::appearance {
namespace {

// Tests put an action between recordTwoSteps and undo and then read the marker's x. At 2 the undo
// took back a step of the action; at 1 the action had recorded none and the undo reached the step
// before.
class ActionUndoStepsTest : public ActionTest {
 protected:
  // Block ids go into the JSON arguments as bare numbers: block 12 gives {"id":12}.
  std::string id(Block block) { return std::to_string(block); }

  // Two steps that differ in the marker's position: an undo that goes one
  // step too far shows as the marker at 1.
  void recordTwoSteps() {
    // The marker exists before the first step is recorded, so it is still there to be read when an
    // undo goes back as far as that step.
    marker = graphic();
    // A failed ASSERT leaves this helper but not the calling test, which runs on with the failure
    // recorded.
    ASSERT_TRUE(qor().setPositionX(marker, 1.0f).hasValue());
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    qor().update();
    ASSERT_TRUE(qor().setPositionX(marker, 2.0f).hasValue());
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    qor().update();
  }
  void undo() {
    qor().update();
    ASSERT_TRUE(qor().undo().hasValue());
    qor().update();
  }

  // Set anew by each recordTwoSteps, so checks read the marker of the latest call.
  Block marker = 0;
};

// Observations are compared as text. std::to_string writes six decimals, so 40 reads "40.000000"
// and a smaller difference would not show.
std::string text(float value) { return std::to_string(value); }
std::string text(bool value) { return value ? "true" : "false"; }
// A read that fails shows as its error.
template <typename T>
std::string text(const QORResult<T>& value) {
  // The float and bool overloads must stand above this template, because a lookup for fundamental
  // types finds no overload declared later.
  return value.hasValue() ? text(value.value()) : "error: " + value.error().getMessage();
}

TEST_F(ActionUndoStepsTest, EveryDocumentActionIsUndoneInOneStep) {
  ASSERT_TRUE(qor().setSceneMode(sceneId, types::SceneMode::Video).hasValue());
  const Block a = graphic();
  const Block b = graphic();
  const Block third = graphic();
  // The blocks stand apart and b gets a width of its own, so that aligning, distributing and
  // matching sizes have something to change. An action that changes nothing fails its case.
  ASSERT_TRUE(qor().setPositionX(b, 300.0f).hasValue());
  ASSERT_TRUE(qor().setPositionX(third, 500.0f).hasValue());
  ASSERT_TRUE(qor().setWidth(b, 50.0f, false).hasValue());
  const Block words = createBlockIn("//velmar.qor/text", page);
  const Block sound = createBlockIn("//velmar.qor/audio", page);
  qor().update();
  // Clears the old selection first, so a case with an empty list runs with nothing selected.
  auto select = [&](std::vector<Block> blocks) {
    for (const Block block : qor().findAllSelected()) ASSERT_TRUE(qor().setSelected(block, false).hasValue());
    for (const Block block : blocks) ASSERT_TRUE(qor().setSelected(block, true).hasValue());
  };
  // One action with what it needs. observe reads the live document and is called before the
  // action, after it and after the undo.
  struct Case {
    std::string key;
    std::string arguments;
    std::vector<Block> selection;
    std::function<std::string()> observe;
  };
  // The cases share one document and run in this order. Each undo restores what its action
  // changed, so later cases start from the same blocks, apart from one more marker per case.
  const std::vector<Case> cases = {
      {"page.add", "", {}, [&] { return std::to_string(qor().getPages().size()); }},
      {"page.duplicate", R"({"id":)" + id(page) + "}", {}, [&] { return std::to_string(qor().getPages().size()); }},
      {"page.size", R"({"width":500,"height":400,"id":)" + id(page) + "}", {},
       [&] { return text(qor().getWidth(page)); }},
      // The target is taken as given: a text's background colour here.
      {"page.background.toggle", R"({"id":)" + id(words) + "}", {},
       [&] { return text(qor().isBackgroundColorEnabled(words)); }},
      {"mute.toggle", R"({"id":)" + id(sound) + "}", {}, [&] { return text(qor().isMuted(sound)); }},
      {"loop.toggle", R"({"id":)" + id(sound) + "}", {}, [&] { return text(qor().isLooping(sound)); }},
      {"transform", R"({"blocks":[{"id":)" + id(a) + R"(,"x":40}]})", {}, [&] { return text(x(a)); }},
      {"align.horizontal", R"({"alignment":"Right"})", {a, b}, [&] { return text(x(a)) + text(x(b)); }},
      {"distribute.horizontal", "", {a, b, third}, [&] { return text(x(b)); }},
      {"matchSize", R"({"reference":)" + id(a) + "}", {b}, [&] { return text(qor().getWidth(b)); }},
      {"scene.size", R"({"width":1000,"height":900})", {}, [&] { return text(qor().getWidth(sceneId)); }},
      {"scene.layout", R"({"layout":"VerticalStack"})", {},
       [&] {
         // Compared as the number of the enumeration value. A read that fails gives "error" before
         // and after alike, which the check for a change reports.
         const auto layout = qor().getSceneLayout(sceneId);
         return layout.hasValue() ? std::to_string(static_cast<int>(layout.value())) : "error";
       }},
      {"text.typeface",
       R"({"typeface":{"name":"Other","fonts":[{"uri":"file:///fonts/Other.ttf","subFamily":"Regular","weight":400,"style":"Normal"}]}})",
       {words}, [&] {
         const auto uri = qor().getString(words, "text/fontFileUri");
         return uri.hasValue() ? uri.value() : "error";
       }},
  };
  for (const Case& c : cases) {
    // Selecting comes before the steps are recorded, so that only the action itself lies between
    // the marker's second step and the undo.
    select(c.selection);
    recordTwoSteps();
    const std::string before = c.observe();
    // A silent action fails here too, since run then answers "none".
    EXPECT_EQ(run(c.key, c.arguments), "true") << c.key;
    qor().update();
    EXPECT_NE(c.observe(), before) << c.key << " changes something";
    undo();
    EXPECT_EQ(c.observe(), before) << c.key << " is undone";
    EXPECT_EQ(x(marker), 2.0f) << c.key << " is one step";
  }
}

TEST_F(ActionUndoStepsTest, PageRemoveAndTheTransformWithoutCommit) {
  // The second page is there before the steps are recorded, so undoing its removal has to bring
  // the count from 1 back to 2.
  const Block second = createBlockIn("//velmar.qor/page", sceneId);
  qor().update();
  recordTwoSteps();
  EXPECT_EQ(run("page.remove", R"({"id":)" + id(second) + "}"), "true");
  qor().update();
  EXPECT_EQ(qor().getPages().size(), 1u);
  undo();
  EXPECT_EQ(qor().getPages().size(), 2u);
  EXPECT_EQ(x(marker), 2.0f);

  // "commit": false moves the block and records nothing: an undo goes back
  // past the step before.
  const Block block = graphic();
  recordTwoSteps();
  EXPECT_EQ(run("transform", R"({"blocks":[{"id":)" + id(block) + R"(,"x":40}],"commit":false})"), "true");
  EXPECT_EQ(x(block), 40.0f);
  undo();
  EXPECT_EQ(x(marker), 1.0f);
}

TEST_F(ActionUndoStepsTest, FailedActionsRecordNoStep) {
  // Recorded once for the four refused actions: if one of them added a step, the single undo below
  // would stop at marker 2 instead of 1.
  recordTwoSteps();
  for (const auto& [key, arguments] : std::vector<std::pair<std::string, std::string>>{
           {"page.size", R"({"id":)" + id(page) + "}"},
           {"scene.layout", R"({"layout":"verticalstack"})"},
           {"align.horizontal", R"({"alignment":"Nowhere"})"},
           {"transform", R"({"blocks":[{"x":40}]})"}}) {
    EXPECT_EQ(run(key, arguments), "false") << key;
  }
  undo();
  EXPECT_EQ(x(marker), 1.0f);
}

// Every built-in action has its real callable in place of the stand-in that
// keeps its place in the registration order.
TEST_F(ActionUndoStepsTest, EveryBuiltInActionIsBuilt) {
  const auto& defaults = services().get<core::ActionRegistry>().defaults;
  for (const editor::BuiltInAction& action : editor::builtInActions()) {
    const auto found = defaults.find(std::string(action.key));
    // Has to be fatal, as the next line dereferences the iterator.
    ASSERT_NE(found, defaults.end()) << action.key;
    EXPECT_EQ(dynamic_cast<editor::BuiltInActionSlot*>(found->second.get()), nullptr) << action.key;
  }
}

}  // namespace
}  // namespace qor::testing::appearance
