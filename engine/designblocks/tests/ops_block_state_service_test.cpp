// The pending and error questions over block hierarchies, the callbacks
// that wait for loading to finish, and the state check system.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/designblocks/page_components.h"

#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {
namespace {

using Service = DesignBlockStateService;

// Adds a DesignBlockStateService to the test services and offers helpers for building hierarchies
// and blocks with attached parts. Most queries are static and take just the scene, while deferred
// callbacks live in the service instance.
class BlockStateServiceTest : public ::testing::Test {
 protected:
  BlockStateServiceTest() : state(s.services.add(std::make_unique<Service>())) {}
  ecs::Registry& r() { return s.registry(); }
  const entities::SceneEntitiesService& scene() { return *s.scene; }
  // Links both ways: the child goes at the end of the parent's Children, which is created on first
  // use, and gets a Parent component. Searches going down need the first link, the walk up to the
  // scene needs the second.
  ecs::Entity childOf(ecs::Entity parent) {
    const ecs::Entity e = r().create();
    r().getOrEmplace<scene::Children>(parent);
    r().get<scene::Children>(parent).value.push_back(e);
    r().emplace<scene::Parent>(e, scene::Parent{parent});
    return e;
  }
  // A block with a fill, a shape, two effects and a loop animation.
  struct Parts {
    ecs::Entity block, fill, shape, effect1, effect2, loop;
  };
  Parts withRenderBlocks(ecs::Entity block) {
    // The initialisers follow the order of the fields in Parts: block, fill, shape, two effects,
    // loop.
    Parts p{block, r().create(), r().create(), r().create(), r().create(), r().create()};
    r().emplace<Fill>(block, Fill{true, p.fill});
    r().emplace<DesignBlockShape>(block, DesignBlockShape{p.shape});
    r().emplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{p.effect1, p.effect2}});
    // The loop sits in the middle slot and the other two stay null, so the queries also have to
    // cope with empty animation slots.
    r().emplace<animation::BlockAnimations>(block, animation::BlockAnimations{ecs::nullEntity, p.loop, ecs::nullEntity});
    return p;
  }

  testing::OpsServices s;
  // Bound in the constructor to the service held by s, so s has to be declared first: members are
  // initialised in the order of their declaration.
  Service& state;
};

TEST_F(BlockStateServiceTest, PendingCountsTheBlockAndEveryLiveRenderBlock) {
  const ecs::Entity b = r().create();
  const Parts p = withRenderBlocks(b);
  EXPECT_FALSE(Service::isBlockPending(scene(), b));
  r().emplace<PendingState>(p.loop);
  EXPECT_TRUE(Service::isBlockPending(scene(), b));  // only the loop animation is loading
  r().remove<PendingState>(p.loop);
  r().emplace<ExternalPendingState>(b);
  // A pending state set from outside counts here just like the engine's own, unlike for the
  // deferred callbacks below.
  EXPECT_TRUE(Service::isBlockPending(scene(), b));
  r().remove<ExternalPendingState>(b);
  // A dead reference is not followed.
  r().emplace<PendingState>(p.effect2);
  // The effects stack still lists the destroyed entity, so the query has to check that a reference
  // is alive before asking for its state.
  r().destroy(p.effect2);
  EXPECT_FALSE(Service::isBlockPending(scene(), b));
  EXPECT_FALSE(Service::isBlockPending(scene(), ecs::nullEntity));
}

TEST_F(BlockStateServiceTest, FiltersApplyToDescendantsButNeverToTheRoot) {
  const ecs::Entity root = r().create();
  const ecs::Entity page = childOf(root);
  const ecs::Entity child = childOf(page);
  r().emplace<PendingState>(child);
  r().emplace<CommonDesignBlockProps>(child, CommonDesignBlockProps{"c", false});
  // With both filters off, the search finds the pending child two levels down, although it is not
  // exportable.
  EXPECT_TRUE(Service::hasPendingBlocksInHierarchy(scene(), root, false, false));
  // The first flag skips blocks that are not exportable, so the one pending block is no longer
  // counted.
  EXPECT_FALSE(Service::hasPendingBlocksInHierarchy(scene(), root, true, false));
  r().get<CommonDesignBlockProps>(child).exportable = true;
  r().emplace<ExcludedInCurrentPlaybackFrameTag>(child);
  EXPECT_TRUE(Service::hasPendingBlocksInHierarchy(scene(), root, true, false));
  // The child is exportable by now, so it is the second flag, for blocks excluded from the current
  // playback frame, that hides it.
  EXPECT_FALSE(Service::hasPendingBlocksInHierarchy(scene(), root, true, true));

  // The same filters on a pending root do not hide it.
  r().emplace<PendingState>(page);
  r().emplace<CommonDesignBlockProps>(page, CommonDesignBlockProps{"p", false});
  r().emplace<ExcludedInCurrentPlaybackFrameTag>(page);
  EXPECT_TRUE(Service::hasPendingBlocksInHierarchy(scene(), page, true, true));
  // Seen from above, the page is an ordinary descendant and both filters apply to it. The child is
  // skipped as well because of its playback tag, so nothing pending remains.
  EXPECT_FALSE(Service::hasPendingBlocksInHierarchy(scene(), root, true, true));
}

TEST_F(BlockStateServiceTest, ErrorsPreferTheBlockThenItsRenderBlocksInOrder) {
  const ecs::Entity b = r().create();
  const Parts p = withRenderBlocks(b);
  EXPECT_EQ(Service::getBlockWithErrorState(scene(), b), ecs::nullEntity);
  // Errors are added from the lowest rank to the highest, and each new one has to replace the
  // previous answer: first the second effect, then the fill, then the block itself.
  r().emplace<ErrorState>(p.effect2);
  EXPECT_EQ(Service::getBlockWithErrorState(scene(), b), p.effect2);
  r().emplace<ErrorState>(p.fill);
  EXPECT_EQ(Service::getBlockWithErrorState(scene(), b), p.fill);
  // An error set from outside on the block counts as its own and wins over the errors of its
  // parts.
  r().emplace<ExternalErrorState>(b);
  EXPECT_EQ(Service::getBlockWithErrorState(scene(), b), b);
}

TEST_F(BlockStateServiceTest, HierarchyErrorsSkipPageDecorationsBelowTheRoot) {
  const ecs::Entity root = r().create();
  const ecs::Entity decoration = childOf(root);
  const ecs::Entity later = childOf(root);
  r().emplace<PageDecorationTag>(decoration);
  r().emplace<ErrorState>(decoration);
  // The decoration is the one failed block here, so skipping it leaves no error to report.
  EXPECT_EQ(state.getFirstBlockWithErrorStateInHierarchy(scene(), root), ecs::nullEntity);
  r().emplace<ErrorState>(later);
  // Skipping the decoration must not end the search, as the sibling after it is still reported.
  EXPECT_EQ(state.getFirstBlockWithErrorStateInHierarchy(scene(), root), later);
  // A failed root is reported whatever its tags.
  EXPECT_EQ(state.getFirstBlockWithErrorStateInHierarchy(scene(), decoration), decoration);
  r().emplace<ExternalErrorState>(root);
  EXPECT_EQ(state.getFirstBlockWithErrorStateInHierarchy(scene(), root), root);
}

TEST_F(BlockStateServiceTest, CallbacksWaitForEngineLoadsAndRunOnceInOrder) {
  std::vector<int> calls;
  const ecs::Entity loading = r().create();
  r().emplace<PendingState>(loading);
  // This state is never removed during the test, so callbacks that waited for it would not run at
  // all.
  r().emplace<ExternalPendingState>(r().create());
  state.deferUntilNothingPending([&] { calls.push_back(1); });
  state.deferUntilNothingPending([&] {
    calls.push_back(2);
    // Adds to the queue while the queue is being worked off. The new callback must wait for the
    // next update, and adding it must not disturb the run in progress.
    state.deferUntilNothingPending([&] { calls.push_back(3); });  // waits for the next check
  });

  DesignBlockStateCheckSystem system;
  EXPECT_EQ(system.name, "qor::designblocks::DesignBlockStateCheckSystem");
  system.update(s.services);
  EXPECT_TRUE(calls.empty());
  // An update that finds something pending leaves the queue as it was.
  EXPECT_EQ(state.deferredCallbacks.size(), 2u);

  // Host pending states do not hold the callbacks back.
  r().remove<PendingState>(loading);
  system.update(s.services);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  // What is left is the callback added during the run. The first two are gone, so they cannot run
  // twice.
  ASSERT_EQ(state.deferredCallbacks.size(), 1u);
  system.update(s.services);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(state.deferredCallbacks.empty());
  system.update(s.services);  // nothing left: nothing runs again
  EXPECT_EQ(calls.size(), 3u);
}

// Uses a plain TEST with its own services, because the fixture's constructor would add the service
// whose absence matters here.
TEST(BlockStateCheckSystemTest, AnEngineWithoutTheServiceDoesNothing) {
  testing::OpsServices s;
  ASSERT_EQ(s.services.getService<DesignBlockStateService>(), nullptr);
  EXPECT_NO_THROW(DesignBlockStateCheckSystem().update(s.services));
  // The system neither creates the service nor fails for want of it.
  EXPECT_EQ(s.services.getService<DesignBlockStateService>(), nullptr);
}

TEST_F(BlockStateServiceTest, SceneOfBlock) {
  const ecs::Entity sceneBlock = r().create();
  r().emplace<scene::SceneTag>(sceneBlock);
  const ecs::Entity page = childOf(sceneBlock);
  const ecs::Entity child = childOf(page);
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), sceneBlock), sceneBlock);
  // Found by walking up the parents: child, page, then the block with SceneTag.
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), child), sceneBlock);
  // A SceneRef answers without looking at the parents, even a null one.
  r().emplace<scene::SceneRef>(page, scene::SceneRef{ecs::nullEntity});
  // The walk starts at the child and stops at the page's SceneRef. Its null is the final answer,
  // although the parent above the page is a scene.
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), child), ecs::nullEntity);
  const ecs::Entity loose = r().create();
  // Without a parent, a SceneRef or a SceneTag the walk ends with null, and a null block gives the
  // same result.
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), loose), ecs::nullEntity);
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), ecs::nullEntity), ecs::nullEntity);
}

}  // namespace
}  // namespace qor::designblocks
