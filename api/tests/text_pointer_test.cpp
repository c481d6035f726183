// The pointer in the text edit mode, as a host sends it: a double click
// into a text block starts the edit with the word selected, more presses
// select the line and the whole text, a click outside ends the edit.
// One 800 x 600 page seen at zoom 1, so screen pixels are scene units.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "api/tests/api_test_support.h"
#include "api/tests/pointer_scene_fixture.h"
#include "engine/ecs/meta_any.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

using inputs::ButtonState;

class TextPointerTest : public PointerSceneTest {
 protected:
  void SetUp() override {
    PointerSceneTest::SetUp();
    text = qor().create("text").value();
    EXPECT_TRUE(qor().setString(text, "text/text", "Hello world\nSecond line").hasValue());
    EXPECT_TRUE(qor().setFloat(text, "text/fontSize", 24.0f).hasValue());
    EXPECT_TRUE(qor().setPositionX(text, 100).hasValue());
    EXPECT_TRUE(qor().setPositionY(text, 100).hasValue());
    EXPECT_TRUE(qor().setWidth(text, 600).hasValue());
    EXPECT_TRUE(qor().appendChild(page, text).hasValue());
    qor().update();
    qor().update();
  }
  std::array<std::int32_t, 2> selection() {
    const auto& s = scene().registry.get<text::TextEditingState>(toEntity(text)).selectionRange;
    return {s.from, s.to};
  }
  // Inside the first line.
  const float lineY = 110.0f;

  Block text = 0;
};

TEST_F(TextPointerTest, RepeatedClicksSelectTheWordTheLineAndTheWholeText) {
  // A double click on the block, away from its corner handle, enters the mode.
  pointerClicks(125.0f, lineY, 2);
  ASSERT_EQ(qor().getEditMode(), "Text");
  ASSERT_TRUE(scene().registry.allOf<editor::TextIsBeingEditedTag>(toEntity(text)));
  // In the mode: two presses on the first word select it.
  pointerClicks(105.0f, lineY, 2);
  EXPECT_EQ(selection(), (std::array<std::int32_t, 2>{0, 5}));
  pointerClicks(105.0f, lineY, 3);
  const auto line = selection();
  EXPECT_EQ(line[0], 0);
  EXPECT_GE(line[1], 11);  // the first line, up to its break
  EXPECT_LE(line[1], 12);
  pointerClicks(105.0f, lineY, 4);
  EXPECT_EQ(selection(), (std::array<std::int32_t, 2>{0, 23}));
  // A single press places the caret and clears the selection.
  pointerClicks(101.0f, lineY, 1);
  EXPECT_EQ(selection(), (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(scene().registry.get<text::TextEditingState>(toEntity(text)).cursorPosition, 0);
  EXPECT_EQ(getSingletonComponent<editor::EditorState>(main().registry).cursorType, editor::CursorType::Text);
  // A click outside the block ends the edit on its release.
  pointerButton(700.0f, 500.0f, ButtonState::Down);
  EXPECT_EQ(qor().getEditMode(), "Text");
  pointerButton(700.0f, 500.0f, ButtonState::Up);
  EXPECT_EQ(qor().getEditMode(), "Transform");
  EXPECT_FALSE(scene().registry.allOf<text::TextEditingState>(toEntity(text)));
}

TEST_F(TextPointerTest, TypingAfterADoubleClickEditsTheTextAsOneUndoStep) {
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  // The double click keeps clear of the corner handle (a double click there
  // fits the block to its text); a click then puts the caret before the text.
  pointerClicks(125.0f, lineY, 2);
  ASSERT_EQ(qor().getEditMode(), "Text");
  pointerClicks(101.0f, lineY, 1);
  inputs::KeyboardKeyEvent event;
  event.key = inputs::KeyboardKey::Unknown;
  event.characters = "X";
  ASSERT_TRUE(qor().getEngine().execute("qor/inputs/keyboardkey", {ecs::MetaAny(event)}, nullptr).hasValue());
  qor().update();
  qor().update();
  EXPECT_EQ(qor().getString(text, "text/text").value(), "XHello world\nSecond line");
  qor().setEditMode("Transform", "");
  qor().update();
  qor().update();
  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  EXPECT_EQ(qor().getString(text, "text/text").value(), "Hello world\nSecond line");
}

// A tap that enters the edit of a placeholder text in the Adopter role
// selects all of it, wherever it lands, so typing replaces the placeholder;
// in the Creator role the caret lands where tapped.
TEST_F(TextPointerTest, TappingAPlaceholderTextAsAnAdopterSelectsAllOfIt) {
  ASSERT_TRUE(qor().setString(text, "text/text", "Your title").hasValue());
  ASSERT_TRUE(qor().setPlaceholderBehaviorEnabled(text, true).hasValue());
  ASSERT_TRUE(qor().setPlaceholderEnabled(text, true).hasValue());
  for (const char* scope : {"editor/select", "text/edit"}) ASSERT_TRUE(qor().setScopeEnabled(text, scope, true).hasValue());
  qor().update();
  struct Case {
    const char* role;
    std::array<std::int32_t, 2> selection;
    std::int32_t caret;
    const char* typed;
  };
  // The double tap lands between "Yo" and "ur" (the Creator's caret shows).
  const float betweenYoAndUr = 205.0f;
  for (const Case c : {Case{"Adopter", {0, 10}, 0, "h"}, Case{"Creator", {0, 0}, 2, "Yohur title"}}) {
    ASSERT_TRUE(qor().setRole(c.role).hasValue());
    qor().update();
    pointerButton(betweenYoAndUr, lineY, ButtonState::Down, true);
    pointerButton(betweenYoAndUr, lineY, ButtonState::Up, true);
    pointerButton(betweenYoAndUr, lineY, ButtonState::Down, true);
    pointerButton(betweenYoAndUr, lineY, ButtonState::Up, true);
    ASSERT_EQ(qor().getEditMode(), "Text") << c.role;
    EXPECT_EQ(selection(), c.selection) << c.role;
    EXPECT_EQ(scene().registry.get<text::TextEditingState>(toEntity(text)).cursorPosition, c.caret) << c.role;
    inputs::KeyboardKeyEvent event;
    event.key = inputs::KeyboardKey::Unknown;
    event.characters = "h";
    ASSERT_TRUE(qor().getEngine().execute("qor/inputs/keyboardkey", {ecs::MetaAny(event)}, nullptr).hasValue());
    qor().update();
    qor().update();
    EXPECT_EQ(qor().getString(text, "text/text").value(), c.typed) << c.role;
    qor().setEditMode("Transform", "");
    qor().update();
    ASSERT_TRUE(qor().setString(text, "text/text", "Your title").hasValue());
    pointerClock += 1000.0;
    qor().update();
  }
}

}  // namespace
}  // namespace qor::testing
