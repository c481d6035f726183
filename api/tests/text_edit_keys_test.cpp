// The keys of the text edit mode through the facade: caret movement by
// character, word, line end and line, selection with Shift, typing,
// deleting, new paragraphs and list formatting.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/api_test_support.h"
#include "api/tests/text_edit_fixture.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/runtime/engine.h"

namespace qor::testing {
namespace {

using inputs::KeyboardKey;
using inputs::KeyboardKeyEvent;

struct Key {
  KeyboardKey key;
  std::string characters;
  bool shift = false;
  bool command = false;
  bool option = false;
};

Key arrow(KeyboardKey key, bool shift = false) { return {key, "", shift}; }
Key typed(const std::string& characters) { return {KeyboardKey::Unknown, characters}; }

class TextEditKeysTest : public TextEditFixture {
 protected:
  // The fixture's edited text block, with one more update before the keys.
  Block editedText(const std::string& text) {
    const Block block = TextEditFixture::editedText(text);
    qor().update();
    return block;
  }
  // The keys are pressed in one frame, then one more update settles the
  // caret against the new text.
  void press(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
      KeyboardKeyEvent event;
      event.key = key.key;
      event.characters = key.characters;
      event.shiftIsHeld = key.shift;
      event.commandIsHeld = key.command;
      event.optionIsHeld = key.option;
      ASSERT_TRUE(qor().getEngine().execute("qor/inputs/keyboardkey", {ecs::MetaAny(event)}, nullptr).hasValue());
    }
    qor().update();
    qor().update();
  }
  void caretAt(std::int32_t index) {
    ASSERT_TRUE(qor().setTextCursorRange(index, index).hasValue());
    qor().update();
  }
  std::array<std::int32_t, 2> range() { return qor().getTextCursorRange().value_or(std::array<std::int32_t, 2>{-9, -9}); }
};

TEST_F(TextEditKeysTest, ArrowsMoveAndSelect) {
  editedText("hello world");
  struct Case {
    std::int32_t from;
    std::vector<Key> keys;
    std::array<std::int32_t, 2> expected;  // the caret, or the selection
  };
  const std::vector<Case> cases = {
      {11, {arrow(KeyboardKey::ArrowLeft)}, {10, 10}},
      {3, {arrow(KeyboardKey::ArrowRight), arrow(KeyboardKey::ArrowRight)}, {5, 5}},  // two keys in one frame
      {0, {arrow(KeyboardKey::ArrowLeft)}, {0, 0}},
      {11, {arrow(KeyboardKey::ArrowRight)}, {11, 11}},
      {11, {{KeyboardKey::ArrowLeft, "", false, false, true}}, {6, 6}},  // Option: a word
      {2, {{KeyboardKey::ArrowRight, "", false, false, true}}, {5, 5}},
      {4, {{KeyboardKey::ArrowLeft, "", false, true}}, {0, 0}},  // Command: the line's ends
      {4, {{KeyboardKey::ArrowRight, "", false, true}}, {11, 11}},
      {1, {arrow(KeyboardKey::ArrowRight, true), arrow(KeyboardKey::ArrowRight, true)}, {1, 3}},
      {4, {arrow(KeyboardKey::ArrowLeft, true), arrow(KeyboardKey::ArrowLeft, true)}, {2, 4}},
  };
  for (const Case& c : cases) {
    caretAt(c.from);
    press(c.keys);
    EXPECT_EQ(range(), c.expected) << "from " << c.from << ", " << c.keys.size() << " keys";
  }
  // Without Shift an arrow collapses a selection to its side.
  for (const auto& [key, expected] : {std::pair{KeyboardKey::ArrowLeft, 2}, {KeyboardKey::ArrowRight, 7}}) {
    ASSERT_TRUE(qor().setTextCursorRange(2, 7).hasValue());
    qor().update();
    press({arrow(key)});
    EXPECT_EQ(range(), (std::array<std::int32_t, 2>{expected, expected}));
  }
}

TEST_F(TextEditKeysTest, UpAndDownKeepTheColumn) {
  const Block block = editedText("abc\nde\nfghi");
  struct Case {
    std::int32_t from;
    KeyboardKey key;
    std::int32_t to;
  };
  const std::vector<Case> cases = {
      {9, KeyboardKey::ArrowUp, 6},    // column 2 of "fghi" to column 2 of "de": its end
      {1, KeyboardKey::ArrowDown, 5},
      {5, KeyboardKey::ArrowUp, 1},
      {1, KeyboardKey::ArrowUp, 0},    // up from the first line: the start
      {8, KeyboardKey::ArrowDown, 11}, // down from the last line: the end
  };
  for (const Case& c : cases) {
    caretAt(c.from);
    press({arrow(c.key)});
    EXPECT_EQ(range(), (std::array<std::int32_t, 2>{c.to, c.to})) << c.from;
  }
  // A run of vertical moves keeps its column across a shorter line.
  caretAt(3);
  press({arrow(KeyboardKey::ArrowDown)});
  EXPECT_EQ(range(), (std::array<std::int32_t, 2>{6, 6}));
  EXPECT_EQ(stateOf(block).preferredColumn, 3);
  press({arrow(KeyboardKey::ArrowDown)});
  EXPECT_EQ(range(), (std::array<std::int32_t, 2>{10, 10}));
}

TEST_F(TextEditKeysTest, TypingAndDeleting) {
  struct Case {
    std::string text;
    std::int32_t caret;
    std::vector<Key> keys;
    std::string result;
    std::int32_t caretAfter;
  };
  const std::vector<Case> cases = {
      {"hello", 2, {typed("XY")}, "heXYllo", 4},
      {"hello", 2, {typed("X"), typed("Y")}, "heXYllo", 4},
      {"hello", 2, {{KeyboardKey::Backspace, ""}}, "hllo", 1},
      {"hello", 0, {{KeyboardKey::Backspace, ""}}, "hello", 0},
      {"hello", 2, {{KeyboardKey::Delete, ""}}, "helo", 2},
      {"hello", 5, {{KeyboardKey::Delete, ""}}, "hello", 5},
      {"hello world", 11, {{KeyboardKey::Backspace, "", false, false, true}}, "hello ", 6},  // Option: a word
      {"hello world", 8, {{KeyboardKey::Backspace, "", false, true}}, "rld", 0},  // Command: to the line start
      {"ab", 1, {{KeyboardKey::Enter, "\n"}}, "a\nb", 2},
      {"a\xCC\x81" "b", 1, {{KeyboardKey::Backspace, ""}}, "b", 0},  // a letter with its combining mark
      {"ab", 1, {{KeyboardKey::A, ""}}, "ab", 1},  // a key without characters types nothing
      // Typed emoji lose a selector that only keeps them from being emoji.
      {"ab", 1, {typed("\xF0\x9F\x98\x80\xEF\xB8\x8E")}, "a\xF0\x9F\x98\x80" "b", 2},
      {"ab", 1, {typed("\xC2\xA9\xEF\xB8\x8F")}, "a\xC2\xA9\xEF\xB8\x8F" "b", 2},
  };
  for (const Case& c : cases) {
    const Block block = editedText(c.text);
    caretAt(c.caret);
    press(c.keys);
    EXPECT_EQ(textOf(block).text, c.result) << c.text << " at " << c.caret;
    EXPECT_EQ(range(), (std::array<std::int32_t, 2>{c.caretAfter, c.caretAfter})) << c.text << " at " << c.caret;
  }
  // Typing over a selection replaces it.
  const Block block = editedText("hello");
  ASSERT_TRUE(qor().setTextCursorRange(1, 4).hasValue());
  qor().update();
  press({typed("i")});
  EXPECT_EQ(textOf(block).text, "hio");
  EXPECT_EQ(range(), (std::array<std::int32_t, 2>{2, 2}));
}

TEST_F(TextEditKeysTest, TypingAndCompositionKeepToTheTextLimit) {
  settings().text.maxLength = 7;
  const Block block = editedText("hello");
  caretAt(5);
  press({typed("ab")});
  EXPECT_EQ(textOf(block).text, "helloab");
  // One byte more is left out, also over a selection that frees too little.
  press({typed("c")});
  ASSERT_TRUE(qor().setTextCursorRange(0, 2).hasValue());
  qor().update();
  press({typed("xyz")});
  EXPECT_EQ(textOf(block).text, "helloab");
  press({typed("xy")});
  EXPECT_EQ(textOf(block).text, "xylloab");
  // A composition that would pass the limit is refused with its error.
  settings().text.maxLength = 9;
  run("qor/text/compositionStart", text::CompositionStart{});
  auto answer = std::make_shared<std::optional<Result<ecs::MetaAny>>>();
  ASSERT_TRUE(qor()
                  .getEngine()
                  .execute("qor/text/compositionUpdate", {ecs::MetaAny(text::CompositionUpdate{"123", 3})},
                           [answer](const Result<ecs::MetaAny>& result) { *answer = result; })
                  .hasValue());
  qor().update();
  ASSERT_TRUE(answer->has_value());
  ASSERT_FALSE(answer->value().hasValue());
  EXPECT_EQ(answer->value().error().getMessage(), "Text length 10 is above the limit of 9 set by \"text/maxLength\".\n");
  EXPECT_EQ(textOf(block).text, "xylloab");
  run("qor/text/compositionUpdate", text::CompositionUpdate{"1", 1});
  EXPECT_EQ(textOf(block).text, "xy1lloab");
}

TEST_F(TextEditKeysTest, KeysWaitForTheComposition) {
  const Block block = editedText("ab");
  ASSERT_TRUE(qor().getEngine().execute("qor/text/compositionStart", {ecs::MetaAny(text::CompositionStart{})}, nullptr)
                  .hasValue());
  qor().update();
  press({typed("x"), {KeyboardKey::Backspace, ""}, arrow(KeyboardKey::ArrowLeft)});
  EXPECT_EQ(textOf(block).text, "ab");
  EXPECT_EQ(range(), (std::array<std::int32_t, 2>{2, 2}));
}

TEST_F(TextEditKeysTest, ListsStartContinueAndEnd) {
  const Block block = editedText("");
  const auto overrides = [&] { return scene().registry.get<designblocks::Text>(toEntity(block)).paragraphOverrides; };
  // "1." and a space at a paragraph start make it an ordered list item.
  press({typed("1"), typed(".")});
  press({typed(" ")});
  EXPECT_EQ(textOf(block).text, "");
  ASSERT_EQ(overrides().size(), 1u);
  EXPECT_EQ(overrides()[0].listStyle, text::ListStyle::Ordered);
  // Indent at the item's start; Enter after text continues the list.
  press({{static_cast<KeyboardKey>(45), ""}});
  EXPECT_EQ(overrides()[0].indentLevel, 1);
  press({typed("a"), {KeyboardKey::Enter, "\n"}});
  EXPECT_EQ(textOf(block).text, "a\n");
  ASSERT_EQ(overrides().size(), 2u);
  EXPECT_EQ(overrides()[1].paragraphIndex, 1);
  EXPECT_EQ(overrides()[1].indentLevel, 1);
  // Enter in an empty item outdents it, then ends the list.
  press({{KeyboardKey::Enter, "\n"}});
  EXPECT_EQ(overrides()[1].indentLevel, 0);
  press({{KeyboardKey::Enter, "\n"}});
  EXPECT_EQ(overrides().size(), 1u);
  EXPECT_EQ(textOf(block).text, "a\n");
  // A space after other text is typed.
  press({typed("-"), typed("x"), typed(" ")});
  EXPECT_EQ(textOf(block).text, "a\n-x ");
}

}  // namespace
}  // namespace qor::testing
