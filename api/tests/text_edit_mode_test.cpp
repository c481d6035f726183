// The text edit mode through the facade: entering and leaving it, the input
// method's composition commands, the caret and selection commands and the
// queries the mode answers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "api/qor.h"
#include "api/tests/api_test_support.h"
#include "api/tests/text_edit_fixture.h"
#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/runtime/engine.h"

namespace qor::testing {
namespace {

// Drives the text edit mode by two routes: commands put on the queue without a key, and keyed
// calls such as "qor/text/compositionStart". After each step the tests compare the block's text,
// its TextEditingState and what the facade answers, since all three must tell the same story. A
// composition runs from start through updates to end, and its range exists only between start and
// end. Ranges and carets are written as grapheme positions, with equal bounds for a bare caret.
class TextEditModeTest : public TextEditFixture {
 protected:
  // Queues a command that has no key, as engine code does.
  template <typename C>
  void queue(C command) {
    // The command travels as a component on an entity of its own in the main registry, and the
    // buffer carries only that entity. The update at the end is what lets callers read the
    // command's effect on their very next line.
    const ecs::Entity entity = main().registry.create();
    main().registry.emplace<C>(entity, command);
    services().get<commands::CommandQueue>().enqueue(commands::CommandBuffer{entity});
    qor().update();
  }
  std::optional<std::string> selectedText() {
    // Shared with the callback, which may run after execute has returned. Holding its own share,
    // the callback can never write to a result that is gone.
    auto kept = std::make_shared<std::optional<std::string>>();
    EXPECT_TRUE(qor()
                    .getEngine()
                    .execute("qor/text/getSelectedText", {ecs::MetaAny(text::GetSelectedText{})},
                             [kept](const Result<ecs::MetaAny>& result) {
                               // A failure, or a value of another type, leaves the optional empty.
                               // Callers can therefore tell an answered empty string from no
                               // usable answer.
                               if (!result) return;
                               if (const auto* value = result.value().tryCast<std::string>()) *kept = *value;
                             })
                    .hasValue());
    // Gives a queued query its turn before the result is read.
    qor().update();
    return *kept;
  }
};

TEST_F(TextEditModeTest, ACompositionInsertsAtTheCaretAndEndsWithTheTextKept) {
  const Block block = editedText("abcd");
  ASSERT_TRUE(scene().registry.allOf<editor::TextIsBeingEditedTag>(toEntity(block)));
  // Puts the caret between b and c, so an insertion at the start or the end of the text would
  // show.
  queue(text::SetCursorPosition{2});
  run("qor/text/compositionStart", text::CompositionStart{});
  // A composition begins as an empty range at the caret; the updates widen it.
  EXPECT_EQ(stateOf(block).compositionRange, (text::GraphemeRange{2, 2}));
  run("qor/text/compositionUpdate", text::CompositionUpdate{"x", 1});
  // A second update replaces what the first composed.
  run("qor/text/compositionUpdate", text::CompositionUpdate{"xy", 2});
  // The first update gives "abxcd" with x at 2 to 3, the second puts "xy" in place of that x. Had
  // the second inserted beside it, the text would hold two x.
  EXPECT_EQ(textOf(block).text, "abxycd");
  EXPECT_EQ(stateOf(block).compositionRange, (text::GraphemeRange{2, 4}));
  EXPECT_EQ(qor().unstable_getCompositionRange(), (std::array<float, 2>{2.0f, 4.0f}));
  EXPECT_EQ(qor().unstable_getCursorPosition(), (std::array<float, 2>{4.0f, 4.0f}));  // after the y
  EXPECT_TRUE(scene().registry.allOf<editor::TextWasEditedTag>(toEntity(block)));
  // Ending drops only the range; the composed letters stay as ordinary text.
  run("qor/text/compositionEnd", text::CompositionEnd{});
  EXPECT_FALSE(stateOf(block).compositionRange.has_value());
  EXPECT_EQ(textOf(block).text, "abxycd");
  // The facade answers {0, 0} when there is no composition, which looks like an empty one at the
  // start of the text. Only the optional in the state, checked above, tells the two apart.
  EXPECT_EQ(qor().unstable_getCompositionRange(), (std::array<float, 2>{0.0f, 0.0f}));

  // Leaving the mode ends the edit.
  qor().setEditMode("Transform", "");
  qor().update();
  EXPECT_FALSE(scene().registry.allOf<text::TextEditingState>(toEntity(block)));
  EXPECT_FALSE(scene().registry.allOf<editor::TextWasEditedTag>(toEntity(block)));
  EXPECT_FALSE(qor().getTextCursorRange().has_value());
}

TEST_F(TextEditModeTest, OnlyTextEditableBlocksEnterTheMode) {
  const Block page = createSceneWithPage(400.0f, 200.0f).second;
  const Block block = qor().create("text").value();
  ASSERT_TRUE(qor().appendChild(page, block).hasValue());
  // The block stays selectable without this tag, so the refusal below comes from the tag and not
  // from a missing selection.
  scene().registry.remove<editor::TextEditableTag>(toEntity(block));
  qor().update();
  ASSERT_TRUE(qor().select(block).hasValue());
  qor().setEditMode("Text", "");
  qor().update();
  EXPECT_FALSE(scene().registry.allOf<editor::TextIsBeingEditedTag>(toEntity(block)));
  // A refused request leaves the previous mode in force instead of a text mode without a block.
  EXPECT_EQ(qor().getEditMode(), "Transform");

  scene().registry.emplace<editor::TextEditableTag>(toEntity(block));
  // The selection has not been touched since the refusal; the tag is the only difference.
  qor().setEditMode("Text", "");
  qor().update();
  EXPECT_TRUE(scene().registry.allOf<editor::TextIsBeingEditedTag>(toEntity(block)));
}

TEST_F(TextEditModeTest, TheComposedCaretCountsCodePoints) {
  // e with acute is one two-byte code point: caret 1 stands between it and
  // the exclamation mark; a caret past the value stands at its end; 0 at the
  // composition's start.
  struct Case {
    unsigned caret;
    std::int32_t expected;
  };
  // The composition starts at 1 and holds two code points in three bytes, so the expected caret is
  // 1 + min(caret, 2): 1 gives 2, 7 gives 3 and 0 gives 1.
  for (const Case c : {Case{1, 2}, Case{7, 3}, Case{0, 1}}) {
    const Block block = editedText("ab");
    queue(text::SetCursorPosition{1});
    run("qor/text/compositionStart", text::CompositionStart{});
    run("qor/text/compositionUpdate", text::CompositionUpdate{"\xC3\xA9!", c.caret});
    EXPECT_EQ(textOf(block).text, "a\xC3\xA9!b");
    EXPECT_EQ(qor().getTextCursorRange(), (std::array<std::int32_t, 2>{c.expected, c.expected})) << c.caret;
  }
}

TEST_F(TextEditModeTest, ACompositionOverASelectionReplacesIt) {
  const Block block = editedText("abcdef");
  // The range is half open: 1 to 4 covers b, c and d, and e stays.
  ASSERT_TRUE(qor().setTextCursorRange(1, 4).hasValue());
  qor().update();
  EXPECT_EQ(selectedText(), std::optional<std::string>("bcd"));
  run("qor/text/compositionStart", text::CompositionStart{});
  // The selected letters go at the start already, before any composed text arrives to take their
  // place.
  EXPECT_EQ(textOf(block).text, "aef");
  // The cleared selection reads {0, 0} although the composition stands at 1. Don't take the caret
  // from selectionRange here.
  EXPECT_EQ(stateOf(block).selectionRange, (text::GraphemeRange{0, 0}));
  EXPECT_EQ(stateOf(block).compositionRange, (text::GraphemeRange{1, 1}));
  // The query still succeeds with nothing selected, and its answer is an empty string.
  EXPECT_EQ(selectedText(), std::optional<std::string>(""));
}

TEST_F(TextEditModeTest, TheCaretIsInsideTheCompositionAtItsEnds) {
  const Block block = editedText("abcdefgh");
  // Marks d and e, letters already in the text, as the composition; no start or update is needed
  // for that.
  queue(text::CompositionSetRange{3, 5});
  // Both ends count as inside, unlike a half-open range: with 3 to 5, the carets 3 and 5 are in, 2
  // and 6 are out.
  for (const auto& [caret, inside] : {std::pair{2, false}, {3, true}, {4, true}, {5, true}, {6, false}}) {
    queue(text::SetCursorPosition{caret});
    EXPECT_EQ(qor().unstable_isTextCursorInCompositionRange(), inside) << caret;
  }
  EXPECT_EQ(stateOf(block).selectionRange, (text::GraphemeRange{6, 6}));  // a caret, not {0, 0}
  // Ranges past the text are kept inside it.
  queue(text::CompositionSetRange{7, 99});
  // The text has eight letters, so 99 is cut to 8 while the start at 7 is kept.
  EXPECT_EQ(stateOf(block).compositionRange, (text::GraphemeRange{7, 8}));
}

TEST_F(TextEditModeTest, SelectAllKeepsTheCaret) {
  const Block block = editedText("hello");
  queue(text::SetCursorPosition{2});
  run("qor/text/selectAllText", text::SelectAllText{});
  EXPECT_EQ(stateOf(block).selectionRange, (text::GraphemeRange{0, 5}));
  // The caret is held apart from the selection: it stays at 2 while the selection spans 0 to 5, so
  // neither can be worked out from the other.
  EXPECT_EQ(stateOf(block).cursorPosition, 2);
  EXPECT_EQ(selectedText(), std::optional<std::string>("hello"));
}

TEST_F(TextEditModeTest, QueriesOutsideTheModeGetNoTextAnswer) {
  createSceneWithPage();
  // An empty string and not an empty optional: the query succeeds even when no block is edited.
  EXPECT_EQ(selectedText(), std::optional<std::string>(""));
  EXPECT_EQ(qor().unstable_getCursorPosition(), (std::array<float, 2>{0.0f, 0.0f}));
  // The composition queries are answered only by the edit mode.
  EXPECT_FALSE(qor().unstable_isTextCursorInCompositionRange());
  // The facade turns the missing answer into zeros, the same value it gives in the mode without a
  // composition.
  EXPECT_EQ(qor().unstable_getCompositionRange(), (std::array<float, 2>{0.0f, 0.0f}));
}

TEST_F(TextEditModeTest, EditingCommandsOutsideTheModeFailAsNoBlockIsEdited) {
  const Block block = editedText("abcd");
  leaveTextMode();
  struct Case {
    const char* key;
    // MetaAny lets commands of different types share one table.
    ecs::MetaAny command;
  };
  const Case cases[] = {
      {"qor/text/compositionStart", ecs::MetaAny(text::CompositionStart{})},
      {"qor/text/compositionUpdate", ecs::MetaAny(text::CompositionUpdate{"x", 1})},
      {"qor/text/compositionEnd", ecs::MetaAny(text::CompositionEnd{})},
      {"qor/text/selectAllText", ecs::MetaAny(text::SelectAllText{})},
      {"qor/text/getCompositionRange", ecs::MetaAny(text::GetCompositionRange{})},
      {"qor/text/isCursorInCompositionRange", ecs::MetaAny(text::IsCursorInCompositionRange{})},
  };
  for (const Case& c : cases) {
    // Starts as a value that neither outcome writes, so a callback that never ran shows up as such
    // in the failed comparison.
    auto error = std::make_shared<std::string>("<no answer>");
    // Execute itself succeeds, as the key is known and the command accepted. The error arrives
    // only through the callback.
    ASSERT_TRUE(qor()
                    .getEngine()
                    .execute(c.key, {c.command},
                             [error](const Result<ecs::MetaAny>& result) {
                               *error = result ? "<success>" : std::string(result.error().id());
                             })
                    .hasValue());
    qor().update();
    EXPECT_EQ(*error, "BLOCK.TEXT_NO_BLOCK_BEING_EDITED") << c.key;
  }
  // The refused update carried an "x"; none of it may have reached the block that was edited
  // before.
  EXPECT_EQ(textOf(block).text, "abcd");
  // The queries of every mode still answer.
  EXPECT_EQ(selectedText(), std::optional<std::string>(""));
}

}  // namespace
}  // namespace qor::testing
