// The gizmos of the text edit mode: the caret, the selection highlight and
// the composition underline of the edited block, as one render pass makes
// them, and none once the edit ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glm/geometric.hpp>

#include "api/tests/text_edit_fixture.h"
#include "engine/designblocks/blocks/text/text_on_path_components.h"
#include "engine/editor/text/text_edit_render_prepare_system.h"
#include "engine/editor/text/text_edit_system.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/text/shaped_text_block.h"

namespace qor::testing {
namespace {

constexpr float kTolerance = 0.01f;

class TextEditGizmosTest : public TextEditFixture {
 protected:
  struct Gizmos {
    std::vector<scene::LineGizmo> lines;
    std::vector<scene::RectGizmo> rects;
    std::vector<scene::QuadGizmo> quads;
  };

  // Sets the edit state as the commands leave it, runs the pass that makes
  // the gizmos and takes them (they last one frame).
  Gizmos frame(Block block, const text::TextEditingState& state) {
    auto& reg = scene().registry;
    if (reg.allOf<text::TextEditingState>(toEntity(block))) {
      reg.replace<text::TextEditingState>(toEntity(block), state);
    }
    editor::TextEditRenderPrepareSystem().update(services());
    Gizmos gizmos;
    std::vector<ecs::Entity> made;
    for (const ecs::Entity e : reg.view<scene::GizmoParent>()) {
      EXPECT_EQ(reg.get<scene::GizmoParent>(e).entity, toEntity(block));
      if (const auto* line = reg.tryGet<scene::LineGizmo>(e)) gizmos.lines.push_back(*line);
      if (const auto* rect = reg.tryGet<scene::RectGizmo>(e)) gizmos.rects.push_back(*rect);
      if (const auto* quad = reg.tryGet<scene::QuadGizmo>(e)) gizmos.quads.push_back(*quad);
      made.push_back(e);
    }
    for (const ecs::Entity e : made) reg.destroy(e);
    // Top to bottom, left to right.
    std::sort(gizmos.rects.begin(), gizmos.rects.end(), [](const scene::RectGizmo& a, const scene::RectGizmo& b) {
      return a.position.y != b.position.y ? a.position.y < b.position.y : a.position.x < b.position.x;
    });
    return gizmos;
  }
  // Updates until the condition holds (the font loads on another thread),
  // for at most about two seconds.
  template <typename Ready>
  void settle(Ready ready) {
    for (int attempt = 0; attempt < 400 && !ready(); ++attempt) {
      qor().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // An edited text block laid out with its font.
  Block readyText(const std::string& content) {
    const Block block = editedText(content);
    settle([&] {
      const auto text = shaped(block);
      return text && !text->runs.empty() && text->runs.front().underlineThickness > 0.0f;
    });
    return block;
  }
  std::shared_ptr<const text::ShapedTextBlock> shaped(Block block) {
    return editor::textEditShapedText(services(), toEntity(block));
  }
  static text::TextEditingState caretAt(std::int32_t index) {
    text::TextEditingState state;
    state.cursorPosition = index;
    state.selectionRange = {index, index};
    return state;
  }
  // A line's box in the block's space (y down): left, top, right, bottom.
  static glm::vec4 lineBox(const text::ShapedTextBlock& shaped, std::size_t line) {
    const text::TextBounds& b = shaped.lines.at(line).bounds;
    return {b.x, -(b.y + b.height), b.x + b.width, -b.y};
  }
};

TEST_F(TextEditGizmosTest, TheCaretStandsAtItsIndexOnItsLine) {
  const Block block = readyText("ab\ncd");
  const auto text = shaped(block);
  ASSERT_TRUE(text);
  ASSERT_EQ(text->lines.size(), 2u);
  struct Case {
    std::int32_t index;
    std::size_t line;
    bool atLineEnd;
  };
  for (const Case c : {Case{0, 0, false}, Case{3, 1, false}, Case{5, 1, true}, Case{2, 0, true}}) {
    SCOPED_TRACE(c.index);
    const Gizmos gizmos = frame(block, caretAt(c.index));
    ASSERT_EQ(gizmos.lines.size(), 1u);
    EXPECT_TRUE(gizmos.rects.empty());
    const scene::LineGizmo& caret = gizmos.lines.front();
    const glm::vec4 box = lineBox(*text, c.line);
    EXPECT_NEAR(caret.start.x, c.atLineEnd ? box.z : box.x, 0.5f);
    EXPECT_FLOAT_EQ(caret.start.x, caret.end.x);
    // From the bottom up, within the line's box.
    EXPECT_LT(caret.end.y, caret.start.y);
    EXPECT_GE(caret.end.y, box.y - kTolerance);
    EXPECT_LE(caret.start.y, box.w + kTolerance);
    EXPECT_FLOAT_EQ(caret.width, 3.0f);
    EXPECT_TRUE(caret.isSegment);
    EXPECT_FALSE(caret.dashed);
    EXPECT_FLOAT_EQ(caret.color.components.w, 1.0f);
    EXPECT_EQ(stateOf(block).caretLineIndex, static_cast<std::int32_t>(c.line));
  }
}

TEST_F(TextEditGizmosTest, ASelectionAcrossTwoLinesIsHighlightedOnEachWithoutACaret) {
  const Block block = readyText("ab\ncd");
  const auto text = shaped(block);
  ASSERT_TRUE(text);
  text::TextEditingState state = caretAt(4);
  state.selectionRange = {1, 4};
  const Gizmos gizmos = frame(block, state);
  EXPECT_TRUE(gizmos.lines.empty()) << "no caret while there is a selection";
  ASSERT_EQ(gizmos.rects.size(), 2u);
  for (std::size_t line = 0; line < 2; ++line) {
    SCOPED_TRACE(line);
    const scene::RectGizmo& rect = gizmos.rects[line];
    const glm::vec4 box = lineBox(*text, line);
    EXPECT_NEAR(rect.position.y, box.y, 0.5f);
    EXPECT_GT(rect.size.x, 0.0f);
    EXPECT_EQ(rect.color.components.w, 0.3f);
  }
  EXPECT_GT(gizmos.rects[0].position.x, lineBox(*text, 0).x + 0.5f) << "starts after the a";
  EXPECT_NEAR(gizmos.rects[1].position.x, lineBox(*text, 1).x, 0.5f);
  EXPECT_LT(gizmos.rects[1].position.x + gizmos.rects[1].size.x, lineBox(*text, 1).z - 0.5f) << "ends before the d";
  EXPECT_EQ(stateOf(block).caretLineIndex, 1);
}

TEST_F(TextEditGizmosTest, TheCompositionIsUnderlinedPerLineEvenWithoutEngineCaret) {
  const Block block = readyText("ab\ncd");
  const auto text = shaped(block);
  ASSERT_TRUE(text);
  struct Case {
    text::GraphemeRange range;
    std::size_t rects;
  };
  settings().renderTextCursorAndSelectionInEngine = false;
  for (const Case c : {Case{{1, 4}, 2}, Case{{3, 5}, 1}, Case{{3, 3}, 0}, Case{{4, 2}, 0}}) {
    SCOPED_TRACE(c.range.from);
    text::TextEditingState state = caretAt(c.range.to);
    state.compositionRange = c.range;
    const Gizmos gizmos = frame(block, state);
    EXPECT_TRUE(gizmos.lines.empty()) << "the host draws the caret";
    ASSERT_EQ(gizmos.rects.size(), c.rects);
    for (const scene::RectGizmo& rect : gizmos.rects) {
      // The text's own colour, under the line's baseline area.
      EXPECT_EQ(rect.color, text->runs.front().color);
      EXPECT_GT(rect.size.x, 0.0f);
    }
  }
  // Across the break: the first rectangle reaches the end of the first line, the
  // second starts where the second line does.
  text::TextEditingState state = caretAt(4);
  state.compositionRange = text::GraphemeRange{1, 4};
  const Gizmos gizmos = frame(block, state);
  ASSERT_EQ(gizmos.rects.size(), 2u);
  const glm::vec4 first = lineBox(*text, 0);
  const glm::vec4 second = lineBox(*text, 1);
  EXPECT_NEAR(gizmos.rects[0].position.x + gizmos.rects[0].size.x, first.z, kTolerance);
  EXPECT_NEAR(gizmos.rects[1].position.x, second.x, 0.5f);
  // Each under its line's glyphs, inside the lower half of its line.
  for (std::size_t line = 0; line < 2; ++line) {
    const glm::vec4 box = lineBox(*text, line);
    const scene::RectGizmo& rect = gizmos.rects[line];
    EXPECT_GT(rect.position.y, 0.5f * (box.y + box.w)) << line;
    EXPECT_LT(rect.position.y + rect.size.y, box.w + kTolerance) << line;
    EXPECT_GT(rect.size.y, 0.0f) << line;
  }
}

TEST_F(TextEditGizmosTest, OnAPathTheHighlightAndTheCaretFollowThePath) {
  const Block block = readyText("abc");
  // Straight down the block's left edge.
  ASSERT_TRUE(qor().setTextOnPath(block, "M0 0 L0 200").hasValue());
  ASSERT_TRUE(qor().setHeight(block, 300.0f).hasValue());
  settle([&] { return scene().registry.allOf<designblocks::TextOnPathContours>(toEntity(block)); });
  ASSERT_TRUE(shaped(block));
  const glm::vec2 along{0.0f, 1.0f};
  text::TextEditingState state = caretAt(2);
  state.selectionRange = {0, 2};
  const Gizmos selected = frame(block, state);
  EXPECT_TRUE(selected.rects.empty());
  ASSERT_EQ(selected.quads.size(), 2u) << "one quad per grapheme";
  for (const scene::QuadGizmo& quad : selected.quads) {
    // The base and the top run along the path, the sides across it.
    const glm::vec2 base = quad.corners[1] - quad.corners[0];
    const glm::vec2 side = quad.corners[3] - quad.corners[0];
    EXPECT_GT(glm::length(base), 0.1f);
    EXPECT_NEAR(glm::dot(glm::normalize(base), along), 1.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(side, along), 0.0f, 1e-2f);
    EXPECT_FLOAT_EQ(quad.color.components.w, 0.3f);
  }
  const Gizmos caret = frame(block, caretAt(1));
  ASSERT_EQ(caret.lines.size(), 1u);
  const glm::vec2 span = caret.lines.front().end - caret.lines.front().start;
  EXPECT_GT(glm::length(span), 1.0f);
  EXPECT_NEAR(glm::dot(span, along), 0.0f, 1e-2f) << "the caret stands across the path";
}

TEST_F(TextEditGizmosTest, NoGizmoOnceTheEditEnds) {
  const Block block = readyText("ab\ncd");
  text::TextEditingState state = caretAt(1);
  state.compositionRange = text::GraphemeRange{0, 2};
  const Gizmos during = frame(block, state);
  EXPECT_EQ(during.lines.size(), 1u);
  EXPECT_EQ(during.rects.size(), 1u);
  leaveTextMode();
  const Gizmos after = frame(block, state);
  EXPECT_TRUE(after.lines.empty());
  EXPECT_TRUE(after.rects.empty());
}

}  // namespace
}  // namespace qor::testing
