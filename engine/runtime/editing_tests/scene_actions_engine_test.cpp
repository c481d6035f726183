// The scene actions in a running engine: creating scenes, converting the
// design unit and switching the page layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/resource_registry.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_actions.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;
using scene::SceneActions;
using types::SceneLayout;

// Drives SceneActions against a live engine harness and reads the results back from the scene and
// main registries. The create helper makes a scene and addPage puts sized pages into it; the tests
// then convert the design unit or switch the layout and compare components, parents and error ids.
// Scene state lives in the registry behind reg(), while editor state, history buffers, snapshot
// commands and settings live in the main registry. Most checks read components straight after the
// action; only the stack-to-free test runs engine updates, because it compares laid-out positions.
class SceneActionsEngineTest : public ::testing::Test {
 protected:
  ecs::Registry& reg() { return h.scene().registry; }

  // Fixes the dpi at 300, which the unit conversion test relies on for its numbers. A failed
  // creation is recorded as a test failure but does not stop the test; the caller then gets the
  // null entity.
  Entity create(SceneLayout layout = SceneLayout::Free, float spacing = 16.0f, bool inScreenspace = false) {
    db::SceneProps props;
    props.layout = layout;
    props.dpi = 300.0f;
    const Result<Entity> scene = SceneActions::createScene(h.services(), props, inScreenspace, spacing);
    EXPECT_TRUE(scene.hasValue());
    return scene.hasValue() ? *scene : ecs::nullEntity;
  }

  // The page is attached first and sized afterwards. Its parent need not be the scene: in a scene
  // with a stack layout it ends up under the stack.
  Entity addPage(Entity scene, float w, float hgt) {
    const Entity page = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
    SceneActions::addPageToScene(h.scene(), scene, page);
    layout::setWidth(h.scene(), page, w);
    layout::setHeight(h.scene(), page, hgt);
    return page;
  }

  // Returns a copy, so a list taken before an action can be compared with one taken after it. An
  // entity without a Children component counts as having none.
  std::vector<Entity> childrenOf(Entity e) {
    const auto* children = reg().tryGet<scene::Children>(e);
    return children != nullptr ? children->value : std::vector<Entity>{};
  }

  // Looks at direct children only and keeps their order. It uses get rather than tryGet, so every
  // child of the scene must carry a DesignBlockType.
  std::vector<Entity> stacksOf(Entity scene) {
    std::vector<Entity> stacks;
    for (const Entity child : childrenOf(scene)) {
      if (reg().get<db::DesignBlockType>(child).key == "//velmar.qor/stack") stacks.push_back(child);
    }
    return stacks;
  }

  // GoogleTest builds a new fixture object for every test, so no scene, setting or history passes
  // from one test to the next.
  EngineHarness h;
};

TEST_F(SceneActionsEngineTest, CreateSceneBuildsSceneAndCameraAndResetsTheDocument) {
  const Entity old = create();
  const Entity oldPage = addPage(old, 100, 100);
  auto& main = h.main().registry;
  // Two extra buffers, so that the check for an empty storage below shows that creating a scene
  // removes all of them and not just one.
  main.emplace<editor::HistoryBuffer>(main.create());
  main.emplace<editor::HistoryBuffer>(main.create());
  // These edits come before the listener is connected, so they are not part of the count of state
  // updates.
  getSingletonComponent<editor::EditorState>(main).editMode = "qor/editMode/text";
  getSingletonComponent<editor::EditorState>(main).selectionAllowed = false;
  int stateUpdates = 0;
  [[maybe_unused]] auto connection = ecs::Sink{main.onUpdate<editor::EditorState>()}.connectCallable(
      [&stateUpdates](ecs::Registry&, Entity) { ++stateUpdates; });
  auto& resources = h.services().get<resource::ResourceRegistry>();
  resource::Resource ready;
  ready.state = resource::ResourceState::Ready;
  resources.setResource("memory://ready", ready);
  resource::Resource pending;
  pending.state = resource::ResourceState::Pending;
  resources.setResource("memory://pending", pending);
  // The first create() may already have queued snapshot commands, so the test compares against
  // this count instead of expecting exactly one in total.
  const std::size_t commandsBefore = main.storage<editor::CreateHistorySnapshotIfNeeded>().size();

  const Entity scene = create();
  EXPECT_FALSE(reg().valid(old));
  EXPECT_FALSE(reg().valid(oldPage));
  EXPECT_EQ(scene::findRootScene(h.scene()), scene);
  EXPECT_EQ(reg().get<db::SceneProps>(scene).layout, SceneLayout::Free);
  EXPECT_EQ(reg().get<layout::Size>(scene), layout::Size{});
  const Entity camera = scene::findCameraOfScene(h.scene(), scene);
  // Has to be an ASSERT, since the next line reads a component from the camera and needs a real
  // entity.
  ASSERT_NE(camera, ecs::nullEntity);
  EXPECT_EQ(reg().get<layout::Size>(camera), layout::Size(1.0f, 1.0f));
  EXPECT_TRUE(stacksOf(scene).empty());

  const auto& state = getSingletonComponent<editor::EditorState>(main);
  EXPECT_EQ(state, editor::EditorState{});
  // The mode and the selection flag both go back to their defaults within a single update, so
  // listeners are notified once and not per field.
  EXPECT_EQ(stateUpdates, 1);
  EXPECT_TRUE(main.storage<editor::HistoryBuffer>().empty());
  EXPECT_TRUE(reg().allOf<editor::NeedsHistorySnapshotTag>(scene));
  EXPECT_EQ(main.storage<editor::CreateHistorySnapshotIfNeeded>().size(), commandsBefore + 1);
  // Creating a scene drops the resource that was Ready but keeps the one still Pending.
  EXPECT_EQ(resources.findResource("memory://ready"), nullptr);
  EXPECT_NE(resources.findResource("memory://pending"), nullptr);
}

TEST_F(SceneActionsEngineTest, CreateSceneStacks) {
  struct Case {
    const char* what;
    SceneLayout layout;
    bool carousel;
    SceneLayout expectedLayout;
    types::StackAxis axis;
    float spacing;
    bool inScreenspace;
  };
  // The depth case shows that the carousel setting leaves an explicitly requested stack layout
  // alone. In the carousel case a Free request becomes a HorizontalStack, and its spacing is 10 in
  // screen space although 16 in world space was passed in.
  const std::vector<Case> cases = {
      {"vertical", SceneLayout::VerticalStack, false, SceneLayout::VerticalStack, types::StackAxis::Vertical, 16.0f,
       false},
      {"depth", SceneLayout::DepthStack, true, SceneLayout::DepthStack, types::StackAxis::Depth, 16.0f, false},
      {"carousel", SceneLayout::Free, true, SceneLayout::HorizontalStack, types::StackAxis::Horizontal, 10.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before create(), which depends on it, and written on every pass so that no case inherits
    // the value of the one before.
    getSingletonComponent<settings::QORSettings>(h.main().registry).features.pageCarouselEnabled = c.carousel;
    const Entity scene = create(c.layout, 16.0f, false);
    EXPECT_EQ(reg().get<db::SceneProps>(scene).layout, c.expectedLayout);
    const std::vector<Entity> stacks = stacksOf(scene);
    ASSERT_EQ(stacks.size(), 1u);
    const auto& stack = reg().get<db::Stack>(stacks.front());
    EXPECT_EQ(stack.axis, c.axis);
    EXPECT_FLOAT_EQ(stack.spacing, c.spacing);
    EXPECT_EQ(stack.spacingInScreenspace, c.inScreenspace);
    EXPECT_TRUE(reg().allOf<db::DisableSelectionTag>(stacks.front()));
    // A page placed in the scene goes into the stack.
    const Entity page = addPage(scene, 10, 10);
    EXPECT_EQ(reg().get<scene::Parent>(page).value, stacks.front());
  }
}

TEST_F(SceneActionsEngineTest, ConvertToDesignUnitScalesDesignUnitMeasures) {
  // Must run before create(): the error is expected precisely because there is no scene yet.
  EXPECT_EQ(SceneActions::convertToDesignUnit(h.services(), types::DesignUnit::Inch).error().id(),
            "SCENE.NOT_VALID");
  const Entity scene = create();
  const Entity page = addPage(scene, 600.0f, 300.0f);
  const Entity percent = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
  ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), percent, page).hasValue());
  // A relative width is no design unit measure, so it has to stay at 0.5 through all conversions.
  reg().emplaceOrReplace<layout::Size>(percent, layout::Size(layout::LayoutValue::percent(0.5f),
                                                             layout::LayoutValue::autoValue()));
  struct Step {
    types::DesignUnit unit;
    float width;
  };
  // Pixel -> Inch at 300 dpi, Inch -> Millimetre, Millimetre -> Pixel.
  for (const Step& step : std::vector<Step>{{types::DesignUnit::Inch, 2.0f},
                                            {types::DesignUnit::Millimeter, 50.8f},
                                            {types::DesignUnit::Millimeter, 50.8f},
                                            {types::DesignUnit::Pixel, 600.0f}}) {
    // The steps build on each other: 600 px / 300 dpi = 2 in, 2 * 25.4 = 50.8 mm, the repeated
    // millimetre step leaves 50.8, and 50.8 / 25.4 * 300 = 600 px again. The tolerance absorbs the
    // rounding of the round trip.
    ASSERT_TRUE(SceneActions::convertToDesignUnit(h.services(), step.unit).hasValue());
    EXPECT_EQ(reg().get<db::SceneProps>(scene).designUnit, step.unit);
    EXPECT_NEAR(reg().get<layout::Size>(page).width.value, step.width, 1e-3f);
    EXPECT_EQ(reg().get<layout::Size>(percent).width, layout::LayoutValue::percent(0.5f));
    EXPECT_FLOAT_EQ(reg().get<db::SceneProps>(scene).dpi, 300.0f);
  }
}

TEST_F(SceneActionsEngineTest, SameUnitOrLayoutChangesNothing) {
  const Entity scene = create(SceneLayout::VerticalStack);
  int updates = 0;
  // Connected after the scene exists, so updates made while creating it are not counted.
  [[maybe_unused]] auto connection = ecs::Sink{reg().onUpdate<db::SceneProps>()}.connectCallable(
      [&updates](ecs::Registry&, Entity) { ++updates; });
  EXPECT_TRUE(SceneActions::convertToDesignUnit(h.services(), types::DesignUnit::Pixel).hasValue());
  EXPECT_TRUE(SceneActions::setSceneLayout(h.services(), scene, SceneLayout::VerticalStack).hasValue());
  EXPECT_EQ(updates, 0);
}

TEST_F(SceneActionsEngineTest, SetSceneLayoutRefusesWhatIsNoScene) {
  const Entity scene = create();
  const Entity page = addPage(scene, 10, 10);
  EXPECT_EQ(SceneActions::setSceneLayout(h.services(), ecs::nullEntity, SceneLayout::VerticalStack).error().id(),
            "SCENE.ENTITY_INVALID");
  EXPECT_EQ(SceneActions::setSceneLayout(h.services(), page, SceneLayout::VerticalStack).error().id(),
            "SCENE.ENTITY_NOT_A_SCENE");
  // The same handle now gives a different error: while alive the page was a valid entity of the
  // wrong kind, once destroyed it is no valid entity at all.
  db::DesignBlockActions::destroyBlock(h.services(), page);
  EXPECT_EQ(SceneActions::setSceneLayout(h.services(), page, SceneLayout::VerticalStack).error().id(),
            "SCENE.ENTITY_INVALID");
  EXPECT_EQ(reg().get<db::SceneProps>(scene).layout, SceneLayout::Free);
}

TEST_F(SceneActionsEngineTest, FreeToStackMovesThePagesIntoANewStack) {
  const Entity scene = create();
  const Entity a = addPage(scene, 100, 100);
  const Entity b = addPage(scene, 100, 100);
  ASSERT_TRUE(SceneActions::setSceneLayout(h.services(), scene, SceneLayout::VerticalStack).hasValue());
  const std::vector<Entity> stacks = stacksOf(scene);
  ASSERT_EQ(stacks.size(), 1u);
  // The pages keep their order when they move under the new stack.
  EXPECT_EQ(childrenOf(stacks.front()), (std::vector<Entity>{a, b}));
  const auto& stack = reg().get<db::Stack>(stacks.front());
  EXPECT_EQ(stack.axis, types::StackAxis::Vertical);
  // The new stack gets a spacing of 40 in screen space, not the 16 in world space that was passed
  // when the scene was created.
  EXPECT_FLOAT_EQ(stack.spacing, 40.0f);
  EXPECT_TRUE(stack.spacingInScreenspace);
  EXPECT_EQ(reg().get<db::SceneProps>(scene).layout, SceneLayout::VerticalStack);

  // Another stack layout only turns the stack.
  ASSERT_TRUE(SceneActions::setSceneLayout(h.services(), scene, SceneLayout::HorizontalStack).hasValue());
  // Compares entity handles, so the existing stack must be reused and not replaced by a similar
  // one.
  EXPECT_EQ(stacksOf(scene), stacks);
  EXPECT_EQ(reg().get<db::Stack>(stacks.front()).axis, types::StackAxis::Horizontal);
  EXPECT_FLOAT_EQ(reg().get<db::Stack>(stacks.front()).spacing, 40.0f);
  EXPECT_EQ(childrenOf(stacks.front()), (std::vector<Entity>{a, b}));
}

TEST_F(SceneActionsEngineTest, StackToFreeKeepsThePagesWhereTheyWere) {
  const Entity scene = create(SceneLayout::HorizontalStack, 20.0f, false);
  const Entity a = addPage(scene, 100, 50);
  const Entity b = addPage(scene, 100, 50);
  // The layout has to run first, because the box read next depends on where the stack placed the
  // pages.
  h.engine().update();
  const db::BoundingBox boxB = db::DesignBlockUtils::getGlobalBoundingBox(b, h.scene(), false, true);
  // Guards the test itself: if b sat at x = 0, losing its position in the switch would go
  // unnoticed.
  ASSERT_GT(boxB.min.x, 0.0f);
  // Fetched before the switch, as the stack can no longer be found among the scene's children
  // afterwards.
  const Entity stack = stacksOf(scene).front();

  ASSERT_TRUE(SceneActions::setSceneLayout(h.services(), scene, SceneLayout::Free).hasValue());
  EXPECT_FALSE(reg().valid(stack));
  EXPECT_EQ(reg().get<scene::Parent>(a).value, scene);
  EXPECT_EQ(reg().get<scene::Parent>(b).value, scene);
  // Checked before the next update, so the position comes from the layout switch itself and not
  // from a later layout pass.
  EXPECT_EQ(reg().get<layout::Position>(b), layout::Position(boxB.min.x, boxB.min.y));
  EXPECT_EQ(reg().get<db::SceneProps>(scene).layout, SceneLayout::Free);
  h.engine().update();
  const db::BoundingBox after = db::DesignBlockUtils::getGlobalBoundingBox(b, h.scene(), false, true);
  EXPECT_EQ(after, boxB);
}

TEST_F(SceneActionsEngineTest, StackToFreeWithoutPagesStillDropsTheStack) {
  const Entity scene = create(SceneLayout::VerticalStack);
  const Entity stack = stacksOf(scene).front();
  ASSERT_TRUE(SceneActions::setSceneLayout(h.services(), scene, SceneLayout::Free).hasValue());
  EXPECT_FALSE(reg().valid(stack));
}

TEST_F(SceneActionsEngineTest, StackLayoutWithoutAStackOnlyChangesTheLayout) {
  const Entity scene = create(SceneLayout::VerticalStack);
  // Leaves a scene whose layout still says VerticalStack although no stack exists any more.
  db::DesignBlockActions::destroyBlock(h.services(), stacksOf(scene).front());
  const std::vector<Entity> before = childrenOf(scene);
  // The order matters: DepthStack is requested while the layout is still a stack layout. Coming
  // from Free, a stack layout would create a new stack, as the free-to-stack test shows.
  for (const SceneLayout layout : {SceneLayout::DepthStack, SceneLayout::Free}) {
    ASSERT_TRUE(SceneActions::setSceneLayout(h.services(), scene, layout).hasValue());
    EXPECT_EQ(reg().get<db::SceneProps>(scene).layout, layout);
    EXPECT_EQ(childrenOf(scene), before);
  }
}

}  // namespace
}  // namespace qor::testing
