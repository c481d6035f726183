// A facade test fixture for text edit mode: a laid-out text block that is
// selected and edited, and helpers that run the text edit commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "api/qor.h"
#include "api/tests/api_test_support.h"
#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/runtime/engine.h"

namespace qor::testing {

class TextEditFixture : public FacadeTest {
 protected:
  // A laid-out text block holding `text`, selected and in text edit mode.
  Block editedText(const std::string& text) {
    const Block page = createSceneWithPage(400.0f, 200.0f).second;
    const Block block = qor().create("text").value();
    EXPECT_TRUE(qor().appendChild(page, block).hasValue());
    EXPECT_TRUE(qor().setWidth(block, 300.0f).hasValue());
    scene().registry.patch<designblocks::Text>(toEntity(block), [&](designblocks::Text& t) { t.text = text; });
    qor().update();
    EXPECT_TRUE(qor().select(block).hasValue());
    qor().setEditMode("Text", "");
    qor().update();
    EXPECT_TRUE(scene().registry.allOf<editor::TextIsBeingEditedTag>(toEntity(block)));
    return block;
  }
  void leaveTextMode() {
    qor().setEditMode("Transform", "");
    qor().update();
  }
  designblocks::Text& textOf(Block block) { return scene().registry.get<designblocks::Text>(toEntity(block)); }
  const text::TextEditingState& stateOf(Block block) {
    return scene().registry.get<text::TextEditingState>(toEntity(block));
  }

  // Runs a registered command by its key in the next update.
  template <typename C>
  void run(const std::string& key, C command) {
    ASSERT_TRUE(qor().getEngine().execute(key, {ecs::MetaAny(std::move(command))}, nullptr).hasValue()) << key;
    qor().update();
  }
};

}  // namespace qor::testing
