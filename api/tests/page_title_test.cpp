// The title a page shows above it, and editing it in place to rename the
// page, in a running engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "api/tests/api_test_support.h"
#include "api/tests/pointer_scene_fixture.h"
#include "engine/core/action_registry.h"
#include "engine/designblocks/blocks/decorations/page_title_shortening.h"
#include "engine/designblocks/systems/page_work_tracker.h"
#include "engine/ecs/meta_any.h"
#include "engine/history/deferred_snapshots.h"
#include "engine/editor/pages/page_title_editing.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_uri.h"
#include "engine/text/label_text.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_service.h"

namespace qor::testing {
namespace {

// One 400 × 300 page in a free-layout scene, seen at zoom 1 and pixel
// ratio 1, so that screen pixels are scene units.
class PageTitleTest : public FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    std::tie(sceneBlock, first) = createSceneWithPage(400.0f, 300.0f);
    sizePage(first, 400.0f);
    aimCamera(scene(), sceneBlock, 400.0f, 200.0f);
    qor().update();
  }
  void sizePage(Block page, float width) {
    EXPECT_TRUE(qor().setWidth(page, width).hasValue());
    EXPECT_TRUE(qor().setHeight(page, 300.0f).hasValue());
    qor().update();
  }
  Block addPage() {
    const Block page = createBlockIn("//velmar.qor/page", 0);
    scene::SceneActions::addPageToScene(scene(), toEntity(sceneBlock), toEntity(page));
    sizePage(page, 400.0f);
    return page;
  }
  // The first page and seven more, every one in view (none left out of
  // the passes as culled).
  std::vector<Block> eightPagesInView() {
    settings().features.viewportCullingEnabled = false;
    std::vector<Block> pages{first};
    for (int i = 0; i < 7; ++i) pages.push_back(addPage());
    return pages;
  }
  // How often the pages' update and post-layout work was done so far.
  std::pair<std::uint64_t, std::uint64_t> pageWork() {
    auto* tracker = dynamic_cast<designblocks::PageWorkTracker*>(services().getService<designblocks::PageWorkMarks>());
    EXPECT_NE(tracker, nullptr);
    if (tracker == nullptr) return {};
    return {tracker->doneCount(designblocks::PassWork::update), tracker->doneCount(designblocks::PassWork::postLayout)};
  }
  // The page's generated title block, null when it shows none.
  ecs::Entity titleOf(Block page) { return editor::getPageTitleBlock(scene(), toEntity(page)); }
  // The text the page's title block shows, "(none)" without one.
  std::string shownTitle(Block page) {
    const ecs::Entity block = titleOf(page);
    return block == ecs::nullEntity ? std::string("(none)") : scene().registry.get<designblocks::Text>(block).text;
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
  // The edited block stands in for the page's title block.
  const auto& children = scene().registry.get<scene::Children>(toEntity(first)).value;
  EXPECT_EQ(std::count_if(children.begin(), children.end(),
                          [this](ecs::Entity c) { return scene().registry.allOf<designblocks::TitleTag>(c); }),
            0);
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
  EXPECT_EQ(shownTitle(first), "Page 1");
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

// The page at (0, 0) has its top edge 100 pixels below the view's top: its
// title, from 78 to 92 pixels down, is on screen.
class PageTitleDoubleClickTest : public PageTitleTest {
 protected:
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
  doubleClick(20.0f, 85.0f);
  EXPECT_EQ(editedTitle(), ecs::nullEntity);  // "page/title/canEdit" is off by default
  ASSERT_TRUE(qor().setSettingBool("page/title/canEdit", true).hasValue());
  doubleClick(50.0f, 150.0f);  // on the page, not its title
  EXPECT_EQ(editedTitle(), ecs::nullEntity);
  doubleClick(20.0f, 85.0f);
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
    const ecs::Entity titleEntity = titleOf(first);
    ASSERT_NE(titleEntity, ecs::nullEntity);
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

// The second page's title under the title settings and its template.
TEST_F(PageTitleTest, TheTitleIsTheTemplateExpandedUnderTheSettings) {
  const Block second = addPage();
  struct Case {
    const char* label;
    const char* titleTemplate;  // null: the default template
    const char* name;
    bool showTemplate;
    bool appendName;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {"defaults", nullptr, "Cover", true, true, "-", "Page 2 - Cover"},
      {"unnamed", nullptr, "", true, true, "-", "Page 2"},
      {"name in the template", "{{qor.name}} #{{qor.page_index}}", "Cover", true, true, "-", "Cover #2"},
      {"template hidden", nullptr, "Cover", false, true, "-", "Cover"},
      {"template hidden, unnamed", nullptr, "", false, true, "-", "(none)"},
      {"empty separator", nullptr, "Cover", true, true, "", "Page 2 Cover"},
      {"other separator", nullptr, "Cover", true, true, "|", "Page 2 | Cover"},
      {"name not appended", nullptr, "Cover", true, false, "-", "Page 2"},
      {"scene variable", "{{greeting}} {{qor.name}}", "Cover", true, true, "-", "Hello Cover"},
      {"malformed template", "Page {{qor.page_index", "Cover", true, false, "-", "(none)"},
  };
  ASSERT_TRUE(qor().setVariableString("greeting", "Hello").hasValue());
  ASSERT_TRUE(qor().setVariableString("qor.name", "Shadowed").hasValue());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    scene().registry.patch<designblocks::Page>(toEntity(second), [&c](designblocks::Page& page) {
      page.titleTemplate = c.titleTemplate != nullptr ? c.titleTemplate : "Page {{qor.page_index}}";
    });
    ASSERT_TRUE(qor().setName(second, c.name).hasValue());
    ASSERT_TRUE(qor().setSettingBool("page/title/showPageTitleTemplate", c.showTemplate).hasValue());
    ASSERT_TRUE(qor().setSettingBool("page/title/appendPageName", c.appendName).hasValue());
    ASSERT_TRUE(qor().setSettingString("page/title/separator", c.separator).hasValue());
    qor().update();
    EXPECT_EQ(shownTitle(second), c.expected);
    EXPECT_EQ(shownTitle(first), c.showTemplate ? "Page 1" : "(none)");
  }
}

TEST_F(PageTitleTest, ALonePageShowsNoTitleWhenSinglePagesShowNone) {
  EXPECT_EQ(shownTitle(first), "Page 1");
  ASSERT_TRUE(qor().setSettingBool("page/title/showOnSinglePage", false).hasValue());
  qor().update();
  EXPECT_EQ(shownTitle(first), "(none)");
  // The new page shows its title once it was laid out.
  const Block second = addPage();
  EXPECT_EQ(shownTitle(first), "Page 1");
  qor().update();
  EXPECT_EQ(shownTitle(second), "Page 2");
  ASSERT_TRUE(qor().setSettingBool("page/title/show", false).hasValue());
  qor().update();
  EXPECT_EQ(shownTitle(first), "(none)");
  EXPECT_EQ(shownTitle(second), "(none)");
}

// Numbers follow the order of the pages after a move and a removal, in the
// next update, also while no other list of children changes in between.
TEST_F(PageTitleTest, TitlesAreNumberedAgainAfterTheOrderOfThePagesChanged) {
  const Block second = addPage();
  const Block third = addPage();
  qor().update();
  const auto shown = [&] { return shownTitle(first) + "," + shownTitle(second) + "," + shownTitle(third); };
  EXPECT_EQ(shown(), "Page 1,Page 2,Page 3");
  qor().update();
  ASSERT_TRUE(qor().insertChild(sceneBlock, third, 0).hasValue());
  qor().update();
  EXPECT_EQ(shown(), "Page 2,Page 3,Page 1");
  qor().update();
  EXPECT_EQ(shown(), "Page 2,Page 3,Page 1");
  ASSERT_TRUE(qor().destroy(third).hasValue());
  qor().update();
  EXPECT_EQ(shownTitle(first) + "," + shownTitle(second), "Page 1,Page 2");
}

// Seeded walks of page insertions, moves, removals, renames, blocks added
// to a page, undos and redos, each followed by updates: every page's title
// gives its place among its parent's pages, whichever lists changed.
TEST_F(PageTitleTest, EveryPageIsNumberedByItsPlaceThroughSeededWalksOfItsList) {
  // A view so large that no page is left out of the pass.
  const ecs::Entity camera = scene::findCameraOfScene(scene(), toEntity(sceneBlock));
  scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.resolution = {1e5f, 1e5f}; });
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&random](std::size_t n) { return static_cast<std::uint32_t>(random() % n); };
    const auto pagesOf = [this](Block parent) {
      std::vector<Block> pages;
      const std::vector<Block> children = qor().getChildren(parent).value();
      for (const Block child : children) {
        if (scene().registry.allOf<designblocks::PageTag>(toEntity(child))) pages.push_back(child);
      }
      return pages;
    };
    std::vector<Block> pages = pagesOf(sceneBlock);
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    for (int step = 0; step < 30; ++step) {
      const std::uint32_t op = pick(8);
      const Block some = pages.empty() ? 0 : pages[pick(pages.size())];
      const auto count = static_cast<std::uint32_t>(qor().getChildren(sceneBlock).value().size());
      if (op <= 1 || pages.empty()) {
        const Block page = qor().create("page").value();
        ASSERT_TRUE(qor().setWidth(page, 400.0f).hasValue());
        ASSERT_TRUE(qor().setHeight(page, 300.0f).hasValue());
        ASSERT_TRUE(qor().insertChild(sceneBlock, page, pick(count + 1)).hasValue());
      } else if (op == 2 && pages.size() > 1) {
        ASSERT_TRUE(qor().destroy(some).hasValue());
      } else if (op == 3) {
        ASSERT_TRUE(qor().insertChild(sceneBlock, some, pick(count)).hasValue());
      } else if (op == 4) {
        ASSERT_TRUE(qor().setName(some, pick(2) == 0 ? "" : "N" + std::to_string(step)).hasValue());
      } else if (op == 5) {
        createBlockIn("//velmar.qor/graphic", some);
      } else if (op == 6) {
        ASSERT_TRUE(qor().undo().hasValue());
      } else {
        ASSERT_TRUE(qor().redo().hasValue());
      }
      if (op < 6) {
        ASSERT_TRUE(qor().addUndoStep().hasValue());
      }
      // A new page shows its title once it was laid out.
      qor().update();
      qor().update();
      pages = pagesOf(sceneBlock);
      for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string name = qor().getName(pages[i]).value();
        EXPECT_EQ(shownTitle(pages[i]), "Page " + std::to_string(i + 1) + (name.empty() ? "" : " - " + name))
            << "seed " << seed << ", step " << step << ", operation " << op;
      }
    }
  }
}

// Expansions are counted by the writes of the page's expanded title.
TEST_F(PageTitleTest, OnlyAChangeOfItsInputsExpandsTheTitleAgain) {
  const Block other = createBlockIn("//velmar.qor/graphic", first);
  qor().update();
  int expansions = 0;
  const ecs::Entity page = toEntity(first);
  const auto count = [&expansions, page](ecs::Registry&, ecs::Entity e) { expansions += e == page ? 1 : 0; };
  ecs::ScopedConnection added = scene().registry.onConstruct<designblocks::CachedPageTitle>().connectCallable(count);
  ecs::ScopedConnection replaced = scene().registry.onUpdate<designblocks::CachedPageTitle>().connectCallable(count);
  qor().update();
  qor().update();
  ASSERT_TRUE(qor().setPositionX(other, 40.0f).hasValue());
  qor().update();
  EXPECT_EQ(expansions, 0);
  ASSERT_TRUE(qor().setName(first, "Cover").hasValue());
  qor().update();
  qor().update();
  EXPECT_EQ(expansions, 1);
  EXPECT_EQ(shownTitle(first), "Page 1 - Cover");
  EXPECT_EQ(scene().registry.get<designblocks::CachedPageTitle>(page).title, "Page 1 - Cover");
}

// An edit of a block on one page of many, and the passes after it, do the
// work of that page only (its update and post-layout); a zoom, which every
// title reads, does every page's, and each title follows it. (Every page
// is in view: none is left out of the passes as culled.)
TEST_F(PageTitleTest, AnEditOfOnePageDoesThatPagesWorkOnlyAndAZoomEveryPages) {
  const std::vector<Block> pages = eightPagesInView();
  const Block graphic = createBlockIn("//velmar.qor/graphic", pages[3]);
  for (int i = 0; i < 3; ++i) qor().update();
  const auto work = [this] { return pageWork(); };
  const auto before = work();
  for (int i = 0; i < 3; ++i) qor().update();
  EXPECT_EQ(work(), before) << "passes that changed nothing";
  // The edited page's work runs in the passes that settle the edit (its
  // update after the layout moved the block, once more after its own
  // post-layout), not in the others'.
  ASSERT_TRUE(qor().setPositionX(graphic, 40.0f).hasValue());
  for (int i = 0; i < 4; ++i) qor().update();
  const auto edited = work();
  EXPECT_LE(edited.first - before.first, 3u);
  EXPECT_LE(edited.second - before.second, 3u);
  for (std::size_t i = 0; i < pages.size(); ++i) ASSERT_NE(titleOf(pages[i]), ecs::nullEntity) << "page " << i;
  const float size = scene().registry.get<designblocks::Text>(titleOf(pages[5])).fontSize;
  const ecs::Entity camera = scene::findCameraOfScene(scene(), toEntity(sceneBlock));
  scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.zoomLevel = 2.0f; });
  for (int i = 0; i < 3; ++i) qor().update();
  EXPECT_GE(work().second - edited.second, pages.size());
  for (const Block page : pages) {
    ASSERT_NE(titleOf(page), ecs::nullEntity);
    EXPECT_FLOAT_EQ(scene().registry.get<designblocks::Text>(titleOf(page)).fontSize, size / 2.0f);
  }
}

// An undo or redo of a move on one page of many does that page's work
// only, as the move did: the camera it left alone, and the page dimensions
// the scene holds already, are not written again (every title reads both).
// The first undo gives the scene the page dimensions a load finds among its
// pages, which it did not hold yet: every page's work follows that one.
TEST_F(PageTitleTest, AnUndoOfAMoveOnOnePageDoesThatPagesWorkOnly) {
  const std::vector<Block> pages = eightPagesInView();
  const Block graphic = createBlockIn("//velmar.qor/graphic", pages[3]);
  for (int i = 0; i < 3; ++i) qor().update();
  const auto work = [this] { return pageWork(); };
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  for (const float x : {40.0f, 60.0f}) {
    ASSERT_TRUE(qor().setPositionX(graphic, x).hasValue());
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    for (int i = 0; i < 4; ++i) qor().update();
  }
  ASSERT_TRUE(qor().undo().hasValue());
  for (int i = 0; i < 4; ++i) qor().update();
  const struct {
    bool undo;
    float x;
  } steps[] = {{false, 60.0f}, {true, 40.0f}, {true, 0.0f}};
  for (const auto& step : steps) {
    const auto before = work();
    ASSERT_TRUE((step.undo ? qor().undo() : qor().redo()).hasValue());
    for (int i = 0; i < 4; ++i) qor().update();
    EXPECT_FLOAT_EQ(qor().getPositionX(graphic).value(), step.x);
    EXPECT_LE(work().first - before.first, 3u) << (step.undo ? "undo" : "redo") << " to x " << step.x;
    EXPECT_LE(work().second - before.second, 3u) << (step.undo ? "undo" : "redo") << " to x " << step.x;
  }
}

// A new graphic and its step keep copies of what they change: the passes
// that place, size and shorten the page's title and record its decorations
// read the titles' texts and the pages' records without copying a page of
// them for the step, and the new graphic's values copy nothing. Each step
// keeping all of those ran the budget of kept copies out after a few dozen
// steps in a scene of a thousand pages (from then on every step wrote a
// document).
TEST_F(PageTitleTest, ANewGraphicsStepKeepsCopiesOfWhatItChangesAlone) {
  settings().features.viewportCullingEnabled = false;
  std::vector<Block> pages{first};
  for (int i = 0; i < 300; ++i) pages.push_back(addPage());
  for (const Block page : pages) createBlockIn("//velmar.qor/graphic", page);
  for (int i = 0; i < 3; ++i) qor().update();
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  const ecs::Registry& registry = scene().registry;
  std::size_t most = 0;
  for (int round = 0; round < 4; ++round) {
    const std::size_t before = registry.keptBytes();
    createBlockIn("//velmar.qor/graphic", pages[150]);
    for (int i = 0; i < 3; ++i) qor().update();
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    for (int i = 0; i < 3; ++i) qor().update();
    most = std::max(most, registry.keptBytes() - before);
  }
  // About 95 KiB: a page of each storage the graphic's page changes (its
  // children, its generated blocks, its frame's outline); 334 KiB when the
  // titles' passes reached what they read writably.
  EXPECT_LE(most, std::size_t{128} << 10);
}

// A change every title reads, which no document holds, makes the passes
// after a step reach every page's title: the step then keeps the scene as
// it stands, whose document is the step's still, and lets go of the copies
// it had of the titles, which would outgrow the budget of a large scene
// (its document written, and an undo to it a load). With an edit pending,
// the step stays as it was; either undo brings back the step's document.
TEST_F(PageTitleTest, PassesAfterAStepThatChangeNoDocumentLeaveTheStepWithoutCopies) {
  settings().features.viewportCullingEnabled = false;
  std::vector<Block> pages{first};
  for (int i = 0; i < 300; ++i) pages.push_back(addPage());
  std::vector<Block> graphics;
  for (const Block page : pages) graphics.push_back(createBlockIn("//velmar.qor/graphic", page));
  for (int i = 0; i < 3; ++i) qor().update();
  // The step is the only one kept: no earlier step takes over the copies
  // the step lets go of.
  const History built = qor().getActiveHistory();
  ASSERT_TRUE(qor().setActiveHistory(qor().createHistory()).hasValue());
  ASSERT_TRUE(qor().destroyHistory(built).hasValue());
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  const ecs::Registry& registry = scene().registry;
  const std::size_t afterStep = registry.keptBytes();
  const std::string shown = shownTitle(pages[7]);
  ASSERT_TRUE(qor().setSettingBool("page/title/showPageTitleTemplate", false).hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  ASSERT_NE(shownTitle(pages[7]), shown);
  const editor::DeferredSnapshotBudget budget;
  EXPECT_LE(registry.keptBytes(),
            std::max({afterStep, budget.refreshBytes, budget.refreshBytesPerEntity * registry.alive()}));
  ASSERT_TRUE(qor().setPositionX(graphics[5], 30.0f).hasValue());
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  ASSERT_TRUE(qor().setPositionX(graphics[5], 35.0f).hasValue());
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  ASSERT_TRUE(qor().undo().hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  ASSERT_TRUE(qor().undo().hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  EXPECT_FLOAT_EQ(qor().getPositionX(graphics[5]).value(), 0.0f);
  // An edit without a step, made while the passes reach every title, keeps
  // the step as it was: the scene writes another document than the step's.
  ASSERT_TRUE(qor().setPositionX(graphics[9], 40.0f).hasValue());
  ASSERT_TRUE(qor().setSettingBool("page/title/showPageTitleTemplate", true).hasValue());
  for (int i = 0; i < 3; ++i) qor().update();
  EXPECT_EQ(shownTitle(pages[7]), shown);
  for (const bool undo : {false, true}) {
    ASSERT_TRUE((undo ? qor().undo() : qor().redo()).hasValue());
    for (int i = 0; i < 3; ++i) qor().update();
    EXPECT_FLOAT_EQ(qor().getPositionX(graphics[5]).value(), undo ? 0.0f : 30.0f);
    EXPECT_FLOAT_EQ(qor().getPositionX(graphics[9]).value(), 0.0f);
  }
}

// The width of the text at font size 1 in the title font.
float titleWidth(core::ServiceRegistry& services, const std::string& text) {
  auto& textService = services.get<text::ITextService>();
  const std::string& font = settings::getSettings(services.get<entities::MainEntitiesService>().registry).page.title.fontFileUri;
  const text::ShapedTextBlock shaped =
      utils::shapeTextWithCache(services, textService, utils::makeTextWithEmojiFallback(services, textService, text, font, "", 1.0f));
  float width = 0.0f;
  for (const text::ShapedRun& run : shaped.runs) width += run.bounds.width;
  return width;
}

// Forty W over a page 100 pixels wide: as many W as fit with "..." in 100
// pixels at 14 pixels per font unit; "..." alone on a page too narrow for it.
TEST_F(PageTitleTest, ATitleWiderThanItsPageIsCutWithAnEllipsis) {
  ASSERT_TRUE(qor().setSettingBool("page/title/showPageTitleTemplate", false).hasValue());
  ASSERT_TRUE(qor().setName(first, std::string(40, 'W')).hasValue());
  sizePage(first, 100.0f);
  qor().update();
  const std::string shown = shownTitle(first);
  ASSERT_GT(shown.size(), 3u);
  const std::string kept = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(shown.substr(kept.size()), "...");
  EXPECT_EQ(kept, std::string(kept.size(), 'W'));
  const float room = 100.0f / 14.0f - titleWidth(services(), "...");
  EXPECT_GT(titleWidth(services(), "W"), 0.0f);
  EXPECT_LE(titleWidth(services(), kept), room + 1e-4f);
  EXPECT_GT(titleWidth(services(), kept + "W"), room);

  // Zoomed in far enough on the page, the whole name fits.
  aimCamera(scene(), sceneBlock, 50.0f, 0.0f);
  ASSERT_TRUE(qor().setZoomLevel(sceneBlock, 20.0f).hasValue());
  qor().update();
  qor().update();
  EXPECT_EQ(shownTitle(first), std::string(40, 'W'));

  aimCamera(scene(), sceneBlock, 400.0f, 200.0f);
  sizePage(first, 2.0f);
  qor().update();
  EXPECT_EQ(shownTitle(first), "...");
}

// The title cut as the shape of the whole title gives it: what a long title
// showed when it was shaped whole on every change of its page.
std::string cutFromTheWholeTitle(core::ServiceRegistry& services, const std::string& title, float width) {
  auto& textService = services.get<text::ITextService>();
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  const text::ShapedTextBlock shaped = utils::shapeTextWithCache(
      services, textService,
      utils::makeTextWithEmojiFallback(services, textService, title, settings.page.title.fontFileUri,
                                       settings::getDefaultEmojiFontFileUri(settings), 1.0f));
  float total = 0.0f;
  for (const text::ShapedRun& run : shaped.runs) total += run.bounds.width;
  if (total * 14.0f <= width) return title;
  const float room = width / 14.0f - titleWidth(services, "...");
  if (room <= 0.0f) return "...";
  return title.substr(0, designblocks::pageTitleCut(shaped, textService.getGraphemeBoundaries(title), room)) + "...";
}

// A long title is measured only as far as its page can show it: on seeded
// titles of up to 30,000 bytes (words of Latin, accented, Greek and CJK
// letters, digits and emoji) over pages of any width, the title shown is the
// one its whole shape gives.
TEST_F(PageTitleTest, ALongTitleIsCutAsItsWholeShapeWouldCutIt) {
  ASSERT_TRUE(qor().setSettingBool("page/title/showPageTitleTemplate", false).hasValue());
  const std::vector<std::string> pieces = {"W", "i", "a", "é", "ß", "Ω", "λ", "中", "文", "7", "😀", "-", " ", "  "};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    std::string title;
    const std::size_t length = 5000 + random() % 25000;
    while (title.size() < length) title += pieces[random() % pieces.size()];
    const float width = 20.0f + static_cast<float>(random() % 1200);
    ASSERT_TRUE(qor().setName(first, title).hasValue());
    sizePage(first, width);
    qor().update();
    EXPECT_EQ(shownTitle(first), cutFromTheWholeTitle(services(), title, width)) << "seed " << seed;
  }
}

TEST_F(PageTitleTest, ASelectedPagesTitleHasTheHighlightColour) {
  const types::Color titleColor = types::makeSRGBColor(0.1f, 0.2f, 0.3f, 1.0f);
  const types::Color highlight = types::makeSRGBColor(0.9f, 0.5f, 0.1f, 1.0f);
  ASSERT_TRUE(qor().setSettingColor("page/title/color", titleColor).hasValue());
  ASSERT_TRUE(qor().setSettingColor("highlightColor", highlight).hasValue());
  const auto shownColor = [this]() {
    const ecs::Entity block = titleOf(first);
    EXPECT_NE(block, ecs::nullEntity);
    const ecs::Entity fill = scene().registry.get<designblocks::Fill>(block).value;
    return scene().registry.get<designblocks::SolidColor>(fill).value;
  };
  for (const bool selected : {false, true, false}) {
    SCOPED_TRACE(selected);
    ASSERT_TRUE(qor().setSelected(first, selected).hasValue());
    qor().update();
    EXPECT_EQ(shownColor(), selected ? highlight : titleColor);
  }
}

// A title block is page furniture: not exported, and not made at all while
// a render for an export is prepared.
TEST_F(PageTitleTest, TheTitleIsShownOnlyInTheEditor) {
  const ecs::Entity block = titleOf(first);
  ASSERT_NE(block, ecs::nullEntity);
  const auto& reg = scene().registry;
  EXPECT_FALSE(reg.get<designblocks::CommonDesignBlockProps>(block).exportable);
  EXPECT_EQ(reg.get<designblocks::PageRef>(block).value, toEntity(first));
  EXPECT_EQ(reg.get<scene::SceneRef>(block).value, toEntity(sceneBlock));
  EXPECT_EQ(reg.get<designblocks::RootElement>(block).value, block);
  EXPECT_TRUE(reg.allOf<designblocks::PageDecorationTag>(block));
  EXPECT_FALSE(reg.allOf<types::FillColor>(block));
  EXPECT_EQ(reg.get<designblocks::Text>(block).verticalAlignment, types::VerticalTextAlignment::Bottom);
  patchSingletonComponent<EngineState>(main().registry, [](EngineState& state) { state.mode = 1; });
  qor().update();
  EXPECT_EQ(titleOf(first), ecs::nullEntity);
  patchSingletonComponent<EngineState>(main().registry, [](EngineState& state) { state.mode = 0; });
  qor().update();
  EXPECT_EQ(shownTitle(first), "Page 1");
}

}  // namespace
}  // namespace qor::testing
