// Editing a page's title in place to rename the page, in a running engine.
// The page's title block is made by the fixture: a text block above the
// page marked as the title.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "api/tests/api_test_support.h"
#include "api/tests/pointer_scene_fixture.h"
#include "engine/core/action_registry.h"
#include "engine/ecs/meta_any.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/inputs/input_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/editor/page_title_editing.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::testing {
namespace {

class PageTitleTest : public FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    std::tie(sceneBlock, first) = createSceneWithPage(400.0f, 300.0f);
    sizePage(first);
    title = addTitleBlock(first);
  }
  Block addTitleBlock(Block page) {
    const Block block = createBlockIn("//velmar.qor/text", page);
    auto& reg = scene().registry;
    const ecs::Entity e = toEntity(block);
    reg.patch<designblocks::Text>(e, [](designblocks::Text& t) { t.text = "Page 1"; });
    reg.emplace<designblocks::TitleTag>(e);
    reg.emplace<designblocks::PageDecorationTag>(e);
    layout::Position position;
    position.left = layout::LayoutValue::designUnits(0.0f);
    position.top = layout::LayoutValue::designUnits(-30.0f);
    reg.emplaceOrReplace<layout::Position>(e, position);
    reg.emplaceOrReplace<layout::Size>(e, layout::Size{200.0f, 20.0f});
    qor().update();
    return block;
  }
  void sizePage(Block page) {
    EXPECT_TRUE(qor().setWidth(page, 400.0f).hasValue());
    EXPECT_TRUE(qor().setHeight(page, 300.0f).hasValue());
    qor().update();
  }
  std::string runTitleEdit(const std::string& arguments) {
    std::string answer;
    EXPECT_TRUE(services().get<core::ActionRegistry>().runAction(
        "page.title.edit", arguments, [&answer](const std::string& result, const std::optional<std::string>&) {
          answer = result;
        }));
    return answer;
  }
  ecs::Entity editedTitle() {
    const auto& storage = scene().registry.storage<designblocks::PageTitleEditing>();
    return storage.empty() ? ecs::nullEntity : storage.at(0);
  }

  Block sceneBlock = 0;
  Block first = 0;
  Block title = 0;
};

TEST_F(PageTitleTest, EditingTheTitleRenamesThePageAsOneUndoStep) {
  ASSERT_TRUE(qor().setSettingBool("page/title/canEdit", true).hasValue());
  ASSERT_TRUE(qor().setName(first, "Old").hasValue());
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  EXPECT_EQ(runTitleEdit("{\"page\":\"" + std::to_string(first) + "\"}"), "false");  // a string is no id
  EXPECT_EQ(runTitleEdit(std::to_string(first)), "true");
  EXPECT_EQ(runTitleEdit("{\"page\":" + std::to_string(first) + "}"), "false");  // already edited
  const ecs::Entity block = editedTitle();
  ASSERT_NE(block, ecs::nullEntity);
  EXPECT_EQ(scene().registry.get<designblocks::Text>(block).text, "Old");
  for (int frame = 0; frame < 3; ++frame) qor().update();
  EXPECT_EQ(qor().getEditMode(), "Text");
  ASSERT_TRUE(scene().registry.allOf<editor::TextIsBeingEditedTag>(block));
  // Held above the page at the height it began with.
  const float height = scene().registry.get<designblocks::PageTitleEditing>(block).initialHeight;
  EXPECT_GT(height, 0.0f);
  EXPECT_FLOAT_EQ(scene().registry.get<layout::Position>(block).top.value, -(height + 8.0f));
  scene().registry.patch<designblocks::Text>(block, [](designblocks::Text& t) { t.text = "New"; });
  qor().update();
  qor().setEditMode("Transform", "");
  qor().update();
  qor().update();
  EXPECT_EQ(qor().getName(first).value(), "New");
  EXPECT_FALSE(scene().registry.valid(block));
  EXPECT_EQ(qor().findAllSelected(), std::vector<Block>{first});
  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  EXPECT_EQ(qor().getName(first).value(), "Old");
}

TEST_F(PageTitleTest, AnEmptiedTitleIsKeptUntilItsNameIsWrittenBack) {
  ASSERT_TRUE(qor().setSettingBool("page/title/canEdit", true).hasValue());
  ASSERT_TRUE(qor().setName(first, "Old").hasValue());
  qor().update();
  ASSERT_TRUE(editor::startPageTitleEditing(services(), toEntity(first)));
  for (int frame = 0; frame < 3; ++frame) qor().update();
  const ecs::Entity block = editedTitle();
  ASSERT_TRUE(scene().registry.allOf<editor::TextIsBeingEditedTag>(block));
  scene().registry.patch<designblocks::Text>(block, [](designblocks::Text& t) { t.text.clear(); });
  qor().update();
  qor().setEditMode("Transform", "");
  qor().update();
  qor().update();
  EXPECT_EQ(qor().getName(first).value(), "");
  EXPECT_EQ(editedTitle(), ecs::nullEntity);
  EXPECT_TRUE(qor().isValid(title));
}

TEST_F(PageTitleTest, AnEditLeftBeforeTheTextModeTookItIsClosed) {
  ASSERT_TRUE(qor().setSettingBool("page/title/canEdit", true).hasValue());
  qor().update();
  ASSERT_TRUE(editor::startPageTitleEditing(services(), toEntity(first)));
  const ecs::Entity block = editedTitle();
  // Laid out, then handed to the text mode, which would take it next frame.
  for (int frame = 0; frame < 5 && !scene().registry.get<designblocks::PageTitleEditing>(block).started; ++frame) {
    qor().update();
  }
  ASSERT_TRUE(scene().registry.get<designblocks::PageTitleEditing>(block).started);
  EXPECT_EQ(qor().getEditMode(), "Text");
  ASSERT_FALSE(scene().registry.allOf<editor::TextIsBeingEditedTag>(block));
  qor().setEditMode("Transform", "");
  for (int frame = 0; frame < 3; ++frame) qor().update();
  EXPECT_EQ(editedTitle(), ecs::nullEntity);
  // So the title can be edited again.
  EXPECT_EQ(runTitleEdit(std::to_string(first)), "true");
}

// The page at (0, 0) seen at zoom 1 with its top edge 100 pixels below the
// view's top: a title 8 pixels above the page is on screen.
class PageTitleDoubleClickTest : public PageTitleTest {
 protected:
  void SetUp() override {
    PageTitleTest::SetUp();
    aimCamera(scene(), sceneBlock, 400.0f, 200.0f);
    qor().update();
    qor().update();
  }
  void doubleClick(float x, float y) {
    for (int press = 0; press < 2; ++press) {
      for (const auto state : {inputs::ButtonState::Down, inputs::ButtonState::Up}) {
        inputs::MouseButtonEvent event;
        event.button = inputs::MouseButton::Left;
        event.state = state;
        event.position = {x, y};
        event.timestamp = clock += 80.0;
        ASSERT_TRUE(qor().getEngine().execute("qor/inputs/mousebutton", {ecs::MetaAny(event)}, nullptr).hasValue());
        qor().update();
      }
    }
  }
  double clock = 1000.0;
};

TEST_F(PageTitleDoubleClickTest, ADoubleClickOnTheTitleEditsItOnlyWhenTitlesAreEditable) {
  doubleClick(50.0f, 85.0f);
  EXPECT_EQ(editedTitle(), ecs::nullEntity);  // "page/title/canEdit" is off by default
  ASSERT_TRUE(qor().setSettingBool("page/title/canEdit", true).hasValue());
  doubleClick(50.0f, 150.0f);  // on the page, not its title
  EXPECT_EQ(editedTitle(), ecs::nullEntity);
  doubleClick(50.0f, 85.0f);
  const ecs::Entity block = editedTitle();
  ASSERT_NE(block, ecs::nullEntity);
  EXPECT_EQ(scene().registry.get<designblocks::PageTitleEditing>(block).page, toEntity(first));
}

// Whether the kind comes with the block or later, in a pass that changes
// nothing else.
TEST_F(PageTitleTest, AStrayTitleBlockIsDestroyed) {
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "kind set after a pass" : "kind set with the block");
    const Block stray = createBlockIn("//velmar.qor/text", first);
    const Block similar = createBlockIn("//velmar.qor/text", first);
    if (later) {
      for (int i = 0; i < 3; ++i) qor().update();
    }
    ASSERT_TRUE(qor().setKind(stray, "pageTitle").hasValue());
    ASSERT_TRUE(qor().setKind(similar, "pageTitles").hasValue());
    qor().update();
    EXPECT_FALSE(qor().isValid(stray));
    EXPECT_TRUE(qor().isValid(similar));
  }
}

TEST_F(PageTitleTest, ATurnedPageHasItsTitleAboveTheEdgeThatFacesUp) {
  auto& reg = scene().registry;
  const ecs::Entity page = toEntity(first);
  const ecs::Entity titleEntity = toEntity(title);
  const float width = 400.0f;
  const float height = 300.0f;
  constexpr float kHalfPi = 1.5707964f;
  // The page's turn; the title's turn and origin in the page, t being its
  // distance above the top edge as laid out (negative).
  struct Case {
    float rotation;
    float titleAngle;
    glm::vec2 (*origin)(float w, float h, float t);
  };
  const Case cases[] = {
      {0.0005f, 0.0f, [](float, float, float t) { return glm::vec2{0.0f, t}; }},
      {kHalfPi, -kHalfPi, [](float, float h, float t) { return glm::vec2{t, h}; }},
      {-kHalfPi, kHalfPi, [](float w, float, float t) { return glm::vec2{w - t, 0.0f}; }},
      {2.0f * kHalfPi, 2.0f * kHalfPi, [](float w, float h, float t) { return glm::vec2{w, h - t}; }},
      {0.0f, 0.0f, [](float, float, float t) { return glm::vec2{0.0f, t}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    ASSERT_TRUE(qor().setRotation(first, c.rotation).hasValue());
    qor().update();
    qor().update();
    const float t = reg.get<designblocks::DesignBlockFrame>(titleEntity).origin.y;
    ASSERT_LT(t, 0.0f);
    const glm::mat4 local = glm::inverse(reg.get<scene::LocalToWorld>(page).value) *
                            reg.get<scene::LocalToWorld>(titleEntity).value;
    const glm::vec2 expected = c.origin(width, height, t);
    EXPECT_NEAR(local[3].x, expected.x, 0.05f);
    EXPECT_NEAR(local[3].y, expected.y, 0.05f);
    EXPECT_NEAR(local[0].x, std::cos(c.titleAngle), 1e-4f);
    EXPECT_NEAR(local[0].y, std::sin(c.titleAngle), 1e-4f);
    const glm::mat4 parent = reg.get<scene::LocalToParent>(titleEntity).value;
    EXPECT_NEAR(parent[3].x, expected.x, 0.05f);
    EXPECT_NEAR(parent[3].y, expected.y, 0.05f);
  }
}

}  // namespace
}  // namespace qor::testing
