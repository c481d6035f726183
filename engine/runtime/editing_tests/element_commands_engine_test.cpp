// The render, element load and element save commands through a running
// engine: each call goes through the command execution and is answered in
// the next update.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/commands/command_queue.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/commands/element_command_records.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/engine_module.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_actions.h"
#include "engine/scene/scene_listing.h"
#include "engine/scene/scene_queries.h"
#include "engine/serialize/serializer.h"
#include "engine/settings/settings_access.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;
using ecs::MetaAny;
using Elements = std::vector<serialize::DeserializedElement>;

// A render target that keeps the size it is given.
class SizedContext final : public compute::DummyComputeContext {
 public:
  // The target size arrives unsigned and is kept signed, so that tests can compare it with plain
  // integers. Counting the calls lets a test tell a size that was set again from one never
  // touched.
  void setSize(std::uint32_t w, std::uint32_t hgt) override {
    ++setSizeCalls;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(hgt);
  }
  std::uint32_t getWidth() const override { return static_cast<std::uint32_t>(width); }
  std::uint32_t getHeight() const override { return static_cast<std::uint32_t>(height); }
  std::int32_t width = 0;
  std::int32_t height = 0;
  int setSizeCalls = 0;
};

// What a command's callback delivered: how many times it ran and the last result it was given. An
// empty result means that it has not run.
struct Answer {
  int calls = 0;
  std::optional<Result<MetaAny>> result;
};

class ElementCommandsEngineTest : public ::testing::Test {
 protected:
  // Takes the compute context as a parameter because the harness needs it at construction; a
  // derived fixture can thus bring its own before the engine exists.
  explicit ElementCommandsEngineTest(std::shared_ptr<compute::IComputeContext> context =
                                         std::make_shared<compute::DummyComputeContext>())
      : h(std::move(context)) {}

  ecs::Registry& reg() { return h.scene().registry; }

  // Runs the command through execute and one update.
  Answer run(const std::string& name, const MetaAny& argument) {
    Answer answer;
    // The callback writes to a local by reference, so the answer has to come during the update
    // below. The count check catches both a command left unanswered and one answered twice.
    const Result<void> queued = h.engine().execute(name, {argument}, [&answer](const Result<MetaAny>& r) {
      ++answer.calls;
      answer.result = r;
    });
    EXPECT_TRUE(queued.hasValue()) << name;
    h.engine().update();
    EXPECT_EQ(answer.calls, 1) << name;
    return answer;
  }

  // Gives an empty text both for a success and for a missing answer, so comparing it with an
  // expected id fails in either case.
  std::string errorOf(const Answer& answer) {
    if (!answer.result || answer.result->hasValue()) return "";
    return std::string(answer.result->error().id());
  }

  Entity createScene(types::SceneLayout layout = types::SceneLayout::Free) {
    db::SceneProps props;
    props.layout = layout;
    return *scene::SceneActions::createScene(h.services(), props, false, 0.0f);
  }

  Entity addPage(Entity scene, float w, float hgt) {
    const Entity page = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(h.scene(), scene, page);
    layout::setWidth(h.scene(), page, w);
    layout::setHeight(h.scene(), page, hgt);
    return page;
  }

  // Puts a 20 x 10 graphic under the parent and returns it, which lets calls be nested to build a
  // chain.
  Entity addGraphic(Entity parent) {
    const Entity graphic = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
    EXPECT_TRUE(db::DesignBlockActions::addToParent(h.scene(), graphic, parent).hasValue());
    layout::setWidth(h.scene(), graphic, 20.0f);
    layout::setHeight(h.scene(), graphic, 10.0f);
    return graphic;
  }

  std::string save(const std::vector<Entity>& blocks) {
    const Answer answer = run("qor/saveElements", MetaAny(commands::SaveElementsCommand{blocks}));
    // A failed save is recorded and the test goes on with an empty text, because GoogleTest's
    // ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(answer.result && answer.result->hasValue()) << errorOf(answer);
    if (!answer.result || !answer.result->hasValue()) return "";
    const auto* text = answer.result->value().tryCast<std::string>();
    EXPECT_NE(text, nullptr);
    return text != nullptr ? *text : "";
  }

  Elements elementsOf(const Answer& answer) {
    // A failed command gives an empty list without a recorded failure, so callers must check the
    // size before they index. An answer of another type does record one.
    if (!answer.result || !answer.result->hasValue()) return {};
    const auto* elements = answer.result->value().tryCast<Elements>();
    EXPECT_NE(elements, nullptr);
    return elements != nullptr ? *elements : Elements{};
  }

  // Records the reference of every auto-position mark written from now on.
  void recordAutoPositions() {
    const auto record = [this](ecs::Registry& r, Entity e) {
      autoPositions.push_back(ecs::toIntegral(r.get<db::NeedsFreeLayoutAutoPositionTag>(e).referencePage));
    };
    // Both signals are needed: a block marked for the first time raises the construct signal,
    // while replacing a mark that is still there raises the update signal.
    autoPositionConnections.push_back(
        ecs::Sink{reg().onConstruct<db::NeedsFreeLayoutAutoPositionTag>()}.connectCallable(record));
    autoPositionConnections.push_back(
        ecs::Sink{reg().onUpdate<db::NeedsFreeLayoutAutoPositionTag>()}.connectCallable(record));
  }

  EngineHarness h;
  std::vector<std::uint32_t> autoPositions;
  std::vector<ecs::Connection> autoPositionConnections;
};

TEST_F(ElementCommandsEngineTest, SavedElementsLoadBackUnderThePageInView) {
  const Entity scene = createScene();
  const Entity page = addPage(scene, 800.0f, 600.0f);
  const Entity graphic = addGraphic(page);
  const Entity secondPage = addPage(scene, 400.0f, 300.0f);
  layout::setPositionX(h.scene(), secondPage, 1000.0f);
  // The pages need one update to be laid out, as the search for the nearest page below works on
  // their boxes.
  h.engine().update();

  // The second page is named first and the graphic sits under the other page, so the order of the
  // loaded elements can be told from the tree order.
  const std::string text = save({secondPage, graphic});
  // Searching backwards from position 0 can match nowhere but at the start, so this tests for the
  // prefix.
  ASSERT_EQ(text.rfind("QOR1", 0), 0u);
  recordAutoPositions();
  // The page whose box lies nearest to the viewport centre receives the
  // blocks that are not pages.
  const std::vector<Entity> inView =
      scene::findNearestToViewportCenter(h.scene(), designblocks::LaidOutScene::duringPass(h.scene().registry), scene,
                                         std::string("page"), std::nullopt, {});
  ASSERT_FALSE(inView.empty());
  // Worked out before the load, because the load adds another page that would take part in the
  // search.
  const Entity target = inView.front();
  const Elements elements = elementsOf(run("qor/loadElements", MetaAny(commands::LoadElementsCommand{text, false})));
  ASSERT_EQ(elements.size(), 2u);
  // Each loaded element carries the id its block had when it was saved, in the order in which the
  // blocks were passed to save.
  EXPECT_EQ(elements[0].sourceId, ecs::toIntegral(secondPage));
  EXPECT_EQ(elements[1].sourceId, ecs::toIntegral(graphic));
  const Entity loadedPage{elements[0].id};
  const Entity loadedGraphic{elements[1].id};
  EXPECT_EQ(reg().get<scene::Parent>(loadedPage).value, scene);
  // The graphic was saved from the first page but goes where the view is: its parent and its page
  // reference are the target, and its scene reference the current scene.
  EXPECT_EQ(reg().get<scene::Parent>(loadedGraphic).value, target);
  EXPECT_EQ(reg().get<scene::SceneRef>(loadedGraphic).value, scene);
  EXPECT_EQ(reg().get<db::PageRef>(loadedGraphic).value, target);
  EXPECT_FALSE(reg().allOf<db::HiddenTag>(loadedGraphic));
  // Free layout: the loaded page is placed next to its source.
  ASSERT_FALSE(autoPositions.empty());
  EXPECT_EQ(autoPositions.back(), ecs::toIntegral(secondPage));
}

TEST_F(ElementCommandsEngineTest, LoadedElementsCanBeHiddenAndStackedScenesPlaceNoPages) {
  const Entity scene = createScene(types::SceneLayout::VerticalStack);
  const Entity page = addPage(scene, 800.0f, 600.0f);
  addGraphic(page);
  h.engine().update();
  const std::string text = save({page});
  recordAutoPositions();
  const Elements elements = elementsOf(run("qor/loadElements", MetaAny(commands::LoadElementsCommand{text, true})));
  ASSERT_EQ(elements.size(), 1u);
  for (const auto& element : elements) EXPECT_TRUE(reg().allOf<db::HiddenTag>(Entity{element.id}));
  // Passes as well when no mark was written at all. What must not appear is a mark that refers to
  // the source page, as a free layout would write.
  for (const std::uint32_t reference : autoPositions) EXPECT_NE(reference, ecs::toIntegral(page));
}

TEST_F(ElementCommandsEngineTest, LoadErrorsLeaveNothingBehind) {
  const Entity scene = createScene();
  const Entity page = addPage(scene, 800.0f, 600.0f);
  addGraphic(page);
  h.engine().update();
  const std::string blocksText = save({page});
  std::string sceneText = R"({"format":"//velmar.dravik/scene","version":"1.0.0"})";
  // Names the format of a block set but has no elements, so it passes for the right kind of
  // document and fails on its content.
  std::string malformed = R"({"format":"//velmar.dravik/elements","version":"1.2.0","designUnit":0,"dpi":300})";
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"empty", "", "EDITOR.SCENE_CONTENT_EMPTY"},
      {"white space", " \t\n\r\v\f", "EDITOR.SCENE_CONTENT_EMPTY"},
      {"not JSON", "x", "SCENE.BLOCKS_INPUT_INVALID"},
      {"truncated", blocksText.substr(0, blocksText.size() / 2), "SCENE.BLOCKS_INPUT_INVALID"},
      {"a scene document", sceneText, "SCENE.BLOCKS_INPUT_INVALID"},
      {"a block set without its elements", malformed, "SCENE.BLOCKS_INPUT_INVALID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted anew for every case, right before the command, so blocks left over from one failed
    // load cannot hide behind another's count.
    const std::size_t alive = reg().alive();
    const Answer answer = run("qor/loadElements", MetaAny(commands::LoadElementsCommand{c.text, false}));
    EXPECT_EQ(errorOf(answer), c.error);
    EXPECT_EQ(reg().alive(), alive);
  }
}

// The pasted blocks go under the page in view, one level deeper than in
// their set: a chain that would then be deeper than the setting allows is
// refused with nothing left behind, one within it is placed.
TEST_F(ElementCommandsEngineTest, PastedBlocksStayWithinTheDepthLimit) {
  const Entity scene = createScene();
  const Entity page = addPage(scene, 800.0f, 600.0f);
  const Entity outer = addGraphic(page);
  // The innermost graphic has 2 ancestors in the set, 4 under the page.
  addGraphic(addGraphic(outer));
  h.engine().update();
  const std::string text = save({outer});
  // A reference into the live settings: the limit assigned further down takes effect without being
  // stored back.
  auto& limits = settings::getSettings(h.main().registry).documents;
  limits.maxHierarchyDepth = 3;
  const std::size_t alive = reg().alive();
  const Answer refused = run("qor/loadElements", MetaAny(commands::LoadElementsCommand{text, false}));
  ASSERT_EQ(errorOf(refused), "BLOCK.OPERATION_PRECONDITION_FAILED");
  EXPECT_NE(refused.result->error().getMessage().find("more than the limit of 3 set by "
                                                      "\"documents/maxHierarchyDepth\""),
            std::string::npos);
  EXPECT_EQ(reg().alive(), alive);
  // The chain needs exactly 4, so this shows that the limit itself is still allowed. The same text
  // is loaded as in the refused attempt.
  limits.maxHierarchyDepth = 4;
  const Elements elements = elementsOf(run("qor/loadElements", MetaAny(commands::LoadElementsCommand{text, false})));
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(reg().get<scene::Parent>(Entity{elements[0].id}).value, page);
}

TEST_F(ElementCommandsEngineTest, LoadWithoutAScene) {
  const Entity scene = createScene();
  const Entity page = addPage(scene, 800.0f, 600.0f);
  h.engine().update();
  // The text is saved while the scene still exists, so the error below can come from the load
  // alone.
  const std::string text = save({page});
  reg().destroy(scene);
  // Taken after the scene is gone, so the comparison at the end measures what the load leaves
  // behind and not the destruction.
  const std::size_t alive = reg().alive();
  const Answer answer = run("qor/loadElements", MetaAny(commands::LoadElementsCommand{text, false}));
  EXPECT_EQ(errorOf(answer), "SCENE.NOT_VALID");
  EXPECT_EQ(reg().alive(), alive);
}

TEST_F(ElementCommandsEngineTest, SaveRefusesDeadIds) {
  const Entity scene = createScene();
  const Entity page = addPage(scene, 800.0f, 600.0f);
  const Entity graphic = addGraphic(page);
  h.engine().update();
  db::DesignBlockActions::destroyBlock(h.services(), graphic);
  // The page is alive and the graphic is not. The index in the message counts from 0, so the
  // second id is reported as index 1, and the one valid block does not save the call.
  const Answer answer = run("qor/saveElements", MetaAny(commands::SaveElementsCommand{{page, graphic}}));
  ASSERT_EQ(errorOf(answer), "SCENE.BLOCK_AT_INDEX_INVALID");
  EXPECT_NE(answer.result->error().getMessage().find("index 1"), std::string::npos);
  EXPECT_EQ(errorOf(run("qor/saveElements", MetaAny(commands::SaveElementsCommand{{ecs::nullEntity}}))),
            "SCENE.BLOCK_AT_INDEX_INVALID");
}

TEST_F(ElementCommandsEngineTest, SceneListingFollowsTheTreeAndTheSelectionContext) {
  std::vector<Result<MetaAny>> answers;
  // Calls the command function directly and not through the engine, so no update runs; the
  // callback must have been called by the time it returns. The answers are cleared first to keep
  // one per call.
  const auto getAll = [&]() {
    answers.clear();
    commands::getAllCommand(h.services(), {}, [&answers](const Result<MetaAny>& r) { answers.push_back(r); });
    EXPECT_EQ(answers.size(), 1u);
    const auto* items = answers.back().hasValue()
                            ? answers.back().value().tryCast<std::vector<commands::GetAllResultItem>>()
                            : nullptr;
    return items != nullptr ? *items : std::vector<commands::GetAllResultItem>{};
  };
  // Without a scene the answer is an error, which getAll turns into an empty list. The error is
  // still in answers for the next check.
  EXPECT_TRUE(getAll().empty());
  EXPECT_EQ(std::string(answers.back().error().id()), "EDITOR.NO_SCENE_AVAILABLE");

  const Entity scene = createScene();
  const Entity page = addPage(scene, 800.0f, 600.0f);
  const Entity group = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/group");
  ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), group, page).hasValue());
  const Entity inGroup1 = addGraphic(group);
  const Entity inGroup2 = addGraphic(group);
  const Entity loose = addGraphic(page);
  const Entity hidden = addGraphic(page);
  reg().emplace<db::HiddenTag>(hidden);
  const Entity belowHidden = addGraphic(hidden);
  const Entity camera = scene::findCameraOfScene(h.scene(), scene);

  const auto selectable = [](const std::vector<commands::GetAllResultItem>& items, Entity e) {
    for (const auto& item : items) {
      if (item.id == e) return item.isSelectable;
    }
    // A block absent from the list fails the test here. Returning false alone would let an
    // EXPECT_FALSE pass for a block that was never listed.
    ADD_FAILURE() << "not listed";
    return false;
  };
  std::vector<commands::GetAllResultItem> items = getAll();
  std::vector<Entity> order;
  for (const auto& item : items) order.push_back(item.id);
  // Depth first, with every parent before its children: the group's two graphics come before the
  // loose one beside the group, and the scene's camera comes before its page.
  EXPECT_EQ(order, (std::vector<Entity>{scene, camera, page, group, inGroup1, inGroup2, loose, hidden, belowHidden}));
  EXPECT_EQ(items.front().typeId, "//velmar.qor/scene");
  EXPECT_TRUE(selectable(items, loose));
  EXPECT_TRUE(selectable(items, group));
  // With nothing selected a group is picked as a whole, so its members are not selectable on their
  // own.
  EXPECT_FALSE(selectable(items, inGroup1));
  // Hiding a block takes away its own selectability but not that of the block below it.
  EXPECT_FALSE(selectable(items, hidden));
  EXPECT_TRUE(selectable(items, belowHidden));

  // Inside the selected block's group only its members are selectable.
  reg().emplace<selection::SelectedTag>(inGroup1);
  items = getAll();
  EXPECT_TRUE(selectable(items, inGroup2));
  EXPECT_FALSE(selectable(items, loose));
  EXPECT_FALSE(selectable(items, group));
}

TEST_F(ElementCommandsEngineTest, ZoomToBlockWaitsOnePassForTheLayout) {
  const Entity scene = createScene();
  const Entity camera = scene::findCameraOfScene(h.scene(), scene);
  // Sets the view to 400 x 300, against which the zoom of the 800 x 600 page is worked out below.
  reg().patch<db::Camera>(camera, [](db::Camera& c) { c.resolution = {400.0f, 300.0f}; });
  h.engine().update();
  // A page made in this update: the postponed command sees it laid out.
  const Entity page = addPage(scene, 800.0f, 600.0f);
  const Answer answer = run("dravik/zoomToBlock", MetaAny(editor::ZoomToBlockCommand{page, {}, false}));
  ASSERT_TRUE(answer.result && answer.result->hasValue()) << errorOf(answer);
  // 800 x 600 framed in 400 x 300, with room for the page title above.
  const float zoom = reg().get<db::Camera>(camera).zoomLevel;
  // Both axes give the same ratio, 400 / 800 = 300 / 600 = 0.5, so 0.5 is the ceiling. The room
  // kept for the title may lower it, but not to 0.4.
  EXPECT_GT(zoom, 0.4f);
  EXPECT_LE(zoom, 0.5f);
}

TEST_F(ElementCommandsEngineTest, ZoomToBlockErrors) {
  const Entity scene = createScene();
  h.engine().update();
  getSingletonComponent<settings::QORSettings>(h.main().registry).features.implicitUpdatesEnabled = false;
  // Committed in the first pass of the update, before any layout: without
  // the postponement the page has no frame yet.
  const Entity page = addPage(scene, 800.0f, 600.0f);
  auto& main = h.main().registry;
  // Builds by hand what a queued command consists of, an entity holding the command record and its
  // callback, and enqueues it in a buffer of its own instead of going through execute.
  const Entity command = main.create();
  main.emplace<editor::ZoomToBlockCommand>(command, editor::ZoomToBlockCommand{page, {}, false});
  Answer direct;
  main.emplace<commands::CommandCallback>(command, commands::CommandCallback{[&direct](const Result<MetaAny>& r) {
    ++direct.calls;
    direct.result = r;
  }});
  h.services().get<commands::CommandQueue>().enqueue(commands::CommandBuffer{command});
  h.engine().update();
  // One update must be enough for the answer: the command reports the missing layout and does not
  // wait for a later pass.
  EXPECT_EQ(direct.calls, 1);
  EXPECT_EQ(errorOf(direct), "EDITOR.ZOOM_BLOCK_NOT_LAYOUTED");
  // A bare entity that belongs to no scene leads to no camera, which is reported before any
  // question of layout.
  const Entity loose = reg().create();
  EXPECT_EQ(errorOf(run("dravik/zoomToBlock", MetaAny(editor::ZoomToBlockCommand{loose, {}, false}))),
            "EDITOR.ZOOM_NO_CAMERA");
}

class RenderCommandEngineTest : public ElementCommandsEngineTest {
 protected:
  RenderCommandEngineTest() : ElementCommandsEngineTest(std::make_shared<SizedContext>()) {
    // Fetches the context back from the compute service as the type it was made with, so the tests
    // read the very object the engine sizes. The cast gives null if the service holds another
    // kind.
    context = std::dynamic_pointer_cast<SizedContext>(h.services().get<compute::SkiaComputeService>().context());
    // The redraws counted here are the render command's own; viewport
    // culling, live once the view is larger than a pixel, asks for more.
    settings::getSettings(h.services().get<entities::MainEntitiesService>().registry)
        .features.viewportCullingEnabled = false;
  }

  void setResolution(Entity camera, float w, float hgt) {
    reg().patch<db::Camera>(camera, [&](db::Camera& c) { c.resolution = {w, hgt}; });
  }

  // Counts the presentation and redraw requests put on the root scene.
  void countTags() {
    // Counts when a tag is put on and not while it stays. A count that rises with every render
    // therefore also shows that the tag was taken off in between.
    blits = std::make_unique<ecs::Connection>(ecs::Sink{reg().onConstruct<compute::BlitToScreenTag>()}.connectCallable(
        [this](ecs::Registry&, Entity) { ++blitCount; }));
    redraws = std::make_unique<ecs::Connection>(ecs::Sink{reg().onConstruct<db::NeedsRenderTag>()}.connectCallable(
        [this](ecs::Registry&, Entity) { ++redrawCount; }));
  }

  std::shared_ptr<SizedContext> context;
  std::unique_ptr<ecs::Connection> blits;
  std::unique_ptr<ecs::Connection> redraws;
  int blitCount = 0;
  int redrawCount = 0;
};

TEST_F(RenderCommandEngineTest, SizesTheTargetToTheCameraAndAsksForPresentation) {
  const Entity scene = createScene();
  const Entity camera = scene::findCameraOfScene(h.scene(), scene);
  h.engine().update();
  // Counting starts after the first update, so requests from setting up the scene stay out of the
  // totals.
  countTags();
  struct Case {
    float w, hgt;
    std::int32_t width, height;
    // Running totals over the rows and not numbers per row. The third row repeats the second's
    // size: presentations rise to 3 while redraws stay at 2.
    int blits, redraws;
  };
  // Halves round away from zero; an unchanged size asks for no redraw.
  for (const Case& c : std::vector<Case>{{800.5f, 600.4f, 801, 600, 1, 1},
                                         {799.4f, 600.5f, 799, 601, 2, 2},
                                         {799.4f, 600.5f, 799, 601, 3, 2}}) {
    // The first row turns 800.5 x 600.4 into 801 x 600: the half goes up and the lesser fraction
    // is dropped.
    setResolution(camera, c.w, c.hgt);
    const Answer answer = run("qor/render", MetaAny(commands::RenderToScreenCommand{}));
    ASSERT_TRUE(answer.result && answer.result->hasValue());
    EXPECT_EQ(context->width, c.width);
    EXPECT_EQ(context->height, c.height);
    EXPECT_EQ(blitCount, c.blits);
    EXPECT_EQ(redrawCount, c.redraws);
  }
}

TEST_F(RenderCommandEngineTest, IgnoresNonFiniteResolutionsAndMissingCameras) {
  const Entity scene = createScene();
  const Entity camera = scene::findCameraOfScene(h.scene(), scene);
  h.engine().update();
  countTags();
  // One bad side is enough: the height is a plain 600, yet the target is neither sized nor
  // presented. The command still answers with success.
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    setResolution(camera, bad, 600.0f);
    const Answer answer = run("qor/render", MetaAny(commands::RenderToScreenCommand{}));
    ASSERT_TRUE(answer.result && answer.result->hasValue());
  }
  EXPECT_EQ(context->setSizeCalls, 0);
  EXPECT_EQ(blitCount, 0);

  // Huge and negative sizes are held to what a target can be.
  setResolution(camera, 1e20f, -5.0f);
  run("qor/render", MetaAny(commands::RenderToScreenCommand{}));
  // 1e20 is held to 2147483647, the largest signed 32-bit number, and -5 to 0. Converting such
  // floats to an integer without limiting them first would be undefined in C++.
  EXPECT_EQ(context->width, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(context->height, 0);

  // Without a root scene there is no camera to size the target by.
  reg().remove<scene::RootSceneTag>(scene);
  // Both counters are noted after the root tag is removed, so the checks below show that the last
  // render neither sized the target nor asked for presentation, though it answered with success.
  const int calls = context->setSizeCalls;
  const int before = blitCount;
  const Answer answer = run("qor/render", MetaAny(commands::RenderToScreenCommand{}));
  ASSERT_TRUE(answer.result && answer.result->hasValue());
  EXPECT_EQ(blitCount, before);
  EXPECT_EQ(context->setSizeCalls, calls);
}

}  // namespace
}  // namespace qor::testing
