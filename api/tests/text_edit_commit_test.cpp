// The end of a text edit: one undo step for an edit that changed the text,
// an emptied block destroyed when its scope allows it, the editing state
// cleared and unused document typefaces removed.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <unordered_map>

#include "api/qor.h"
#include "api/tests/text_edit_fixture.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/history/history_buffers.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

class TextEditCommitTest : public TextEditFixture {
 protected:
  ecs::Entity rootScene() { return scene::findRootScene(scene()); }
  const editor::HistoryBuffer& history() {
    return main().registry.get<editor::HistoryBuffer>(editor::getActiveHistoryBuffer(main()));
  }
  // The name of the undo step recorded since clearRequest(); empty when
  // none was.
  std::string requestedStep() {
    if (history().snapshots.size() <= stepsBefore) return "";
    const std::string& name = history().snapshots.back().editName;
    return name.empty() ? "<unnamed>" : name;
  }
  // Forgets pending requests; later steps count from here.
  void clearRequest() {
    scene().registry.remove<editor::NeedsHistorySnapshotTag>(rootScene());
    scene().registry.remove<editor::HistoryEditName>(rootScene());
    stepsBefore = history().snapshots.size();
  }
  std::size_t stepsBefore = 0;
  bool editingStateLeft() {
    auto& reg = scene().registry;
    return !reg.storage<text::TextEditingState>().empty() || !reg.storage<editor::TextIsBeingEditedTag>().empty() ||
           !reg.storage<editor::TextWasEditedTag>().empty();
  }
  assets::AssetRegistry& assets() { return services().get<assets::AssetRegistry>(); }
  void addUnusedTypeface() {
    std::unordered_map<std::string, std::string> substitutions;
    assets::documentTypefaceSource(assets())->mergeTypeface(
        assets::Typeface{"Unused", {{"unused.ttf", "Regular", 400, 0}}}, substitutions);
    ASSERT_TRUE(editor::findDocumentTypeface(assets(), "Unused").has_value());
  }
};

TEST_F(TextEditCommitTest, AnEditThatChangedTheTextBecomesOneNamedUndoStep) {
  const Block block = editedText("abcdef");
  clearRequest();
  // Several changes in one edit: still a single request when it ends.
  ASSERT_TRUE(qor().removeText(block, 5, 6).hasValue());
  qor().update();
  ASSERT_TRUE(qor().replaceText(block, "XY", 0, 1).hasValue());
  qor().update();
  EXPECT_EQ(requestedStep(), "") << "no undo step while the edit goes on";

  int requests = 0;
  ecs::ScopedConnection connection = main().registry.onConstruct<editor::CreateHistorySnapshotIfNeeded>().connectCallable(
      [&requests](ecs::Registry&, ecs::Entity) { ++requests; });
  leaveTextMode();
  EXPECT_EQ(requestedStep(), "action.text.change");
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(editingStateLeft());
  EXPECT_TRUE(qor().isValid(block));
  EXPECT_EQ(textOf(block).text, "XYbcde");

  // The next frames without an edit request nothing more.
  qor().update();
  EXPECT_EQ(requests, 1);
}

TEST_F(TextEditCommitTest, MovingTheCaretOnlyRequestsNoStepAndKeepsTypefaces) {
  const Block block = editedText("abc");
  clearRequest();
  addUnusedTypeface();
  ASSERT_TRUE(qor().setTextCursorRange(1, 2).hasValue());
  qor().update();
  leaveTextMode();
  EXPECT_EQ(requestedStep(), "");
  EXPECT_FALSE(editingStateLeft());
  EXPECT_TRUE(qor().isValid(block));
  EXPECT_TRUE(editor::findDocumentTypeface(assets(), "Unused").has_value());
}

TEST_F(TextEditCommitTest, AChangedTextRemovesTypefacesNoBlockUses) {
  const Block block = editedText("abc");
  addUnusedTypeface();
  ASSERT_TRUE(qor().removeText(block, 0, 1).hasValue());
  leaveTextMode();
  EXPECT_FALSE(editor::findDocumentTypeface(assets(), "Unused").has_value());
  EXPECT_TRUE(qor().isValid(block));
}

TEST_F(TextEditCommitTest, AnEmptiedBlockIsDestroyedWhenItsScopeAllows) {
  struct Case {
    const char* name;
    types::GlobalScopeState destroy;
    bool expectDestroyed;
  };
  for (const Case c : {Case{"allowed", types::GlobalScopeState::Allow, true},
                       Case{"denied", types::GlobalScopeState::Deny, false}}) {
    SCOPED_TRACE(c.name);
    settings().globalScopes.lifecycle.destroy = types::GlobalScopeState::Allow;
    const Block block = editedText("abc");
    clearRequest();
    ASSERT_TRUE(qor().removeText(block, -1, -1).hasValue());
    settings().globalScopes.lifecycle.destroy = c.destroy;
    leaveTextMode();
    // The undo step is requested in both cases, before the block goes.
    EXPECT_EQ(requestedStep(), "action.text.change");
    EXPECT_EQ(qor().isValid(block), !c.expectDestroyed);
    EXPECT_FALSE(editingStateLeft());
  }
}

TEST_F(TextEditCommitTest, ABlockEmptyBeforeTheEditGoesEvenWithoutAChange) {
  const Block block = editedText("");
  clearRequest();
  leaveTextMode();
  EXPECT_FALSE(qor().isValid(block));
  EXPECT_EQ(requestedStep(), "");
}

}  // namespace
}  // namespace qor::testing
