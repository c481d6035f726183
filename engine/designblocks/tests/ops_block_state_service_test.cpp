// The pending and error questions over block hierarchies, the offscreen
// update, the callbacks that wait for loading to finish, and the state
// check system.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/entities/system_service.h"
#include "engine/gfx/canvas.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/scene/scene_render_components.h"

#include "engine/designblocks/model/block_state_tracking.h"
#include "engine/designblocks/model/block_state_service.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {
namespace {

using Service = DesignBlockStateService;

class BlockStateServiceTest : public ::testing::Test {
 protected:
  BlockStateServiceTest() : state(s.services.add(std::make_unique<Service>())) {}
  ecs::Registry& r() { return s.registry(); }
  const entities::SceneEntitiesService& scene() { return *s.scene; }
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
    Parts p{block, r().create(), r().create(), r().create(), r().create(), r().create()};
    r().emplace<Fill>(block, Fill{true, p.fill});
    r().emplace<DesignBlockShape>(block, DesignBlockShape{p.shape});
    r().emplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{p.effect1, p.effect2}});
    r().emplace<animation::BlockAnimations>(block, animation::BlockAnimations{ecs::nullEntity, p.loop, ecs::nullEntity});
    return p;
  }

  testing::OpsServices s;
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
  EXPECT_TRUE(Service::isBlockPending(scene(), b));
  r().remove<ExternalPendingState>(b);
  // A dead reference is not followed.
  r().emplace<PendingState>(p.effect2);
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
  EXPECT_TRUE(Service::hasPendingBlocksInHierarchy(scene(), root, false, false));
  EXPECT_FALSE(Service::hasPendingBlocksInHierarchy(scene(), root, true, false));
  r().get<CommonDesignBlockProps>(child).exportable = true;
  r().emplace<ExcludedInCurrentPlaybackFrameTag>(child);
  EXPECT_TRUE(Service::hasPendingBlocksInHierarchy(scene(), root, true, false));
  EXPECT_FALSE(Service::hasPendingBlocksInHierarchy(scene(), root, true, true));

  // The same filters on a pending root do not hide it.
  r().emplace<PendingState>(page);
  r().emplace<CommonDesignBlockProps>(page, CommonDesignBlockProps{"p", false});
  r().emplace<ExcludedInCurrentPlaybackFrameTag>(page);
  EXPECT_TRUE(Service::hasPendingBlocksInHierarchy(scene(), page, true, true));
  EXPECT_FALSE(Service::hasPendingBlocksInHierarchy(scene(), root, true, true));
}

TEST_F(BlockStateServiceTest, ErrorsPreferTheBlockThenItsRenderBlocksInOrder) {
  const ecs::Entity b = r().create();
  const Parts p = withRenderBlocks(b);
  EXPECT_EQ(Service::getBlockWithErrorState(scene(), b), ecs::nullEntity);
  r().emplace<ErrorState>(p.effect2);
  EXPECT_EQ(Service::getBlockWithErrorState(scene(), b), p.effect2);
  r().emplace<ErrorState>(p.fill);
  EXPECT_EQ(Service::getBlockWithErrorState(scene(), b), p.fill);
  r().emplace<ExternalErrorState>(b);
  EXPECT_EQ(Service::getBlockWithErrorState(scene(), b), b);
}

TEST_F(BlockStateServiceTest, HierarchyErrorsSkipPageDecorationsBelowTheRoot) {
  const ecs::Entity root = r().create();
  const ecs::Entity decoration = childOf(root);
  const ecs::Entity later = childOf(root);
  r().emplace<PageDecorationTag>(decoration);
  r().emplace<ErrorState>(decoration);
  EXPECT_EQ(state.getFirstBlockWithErrorStateInHierarchy(scene(), root), ecs::nullEntity);
  r().emplace<ErrorState>(later);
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
  r().emplace<ExternalPendingState>(r().create());
  state.deferUntilNothingPending([&] { calls.push_back(1); });
  state.deferUntilNothingPending([&] {
    calls.push_back(2);
    state.deferUntilNothingPending([&] { calls.push_back(3); });  // waits for the next check
  });

  DesignBlockStateCheckSystem system;
  EXPECT_EQ(system.name, "qor::designblocks::DesignBlockStateCheckSystem");
  system.update(s.services);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(state.deferredCallbacks.size(), 2u);

  // Host pending states do not hold the callbacks back.
  r().remove<PendingState>(loading);
  system.update(s.services);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  ASSERT_EQ(state.deferredCallbacks.size(), 1u);
  system.update(s.services);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(state.deferredCallbacks.empty());
  system.update(s.services);  // nothing left: nothing runs again
  EXPECT_EQ(calls.size(), 3u);
}

TEST(BlockStateCheckSystemTest, AnEngineWithoutTheServiceDoesNothing) {
  testing::OpsServices s;
  ASSERT_EQ(s.services.getService<DesignBlockStateService>(), nullptr);
  EXPECT_NO_THROW(DesignBlockStateCheckSystem().update(s.services));
  // The system neither creates the service nor fails for want of it.
  EXPECT_EQ(s.services.getService<DesignBlockStateService>(), nullptr);
}

// A system whose update runs a probe.
class OffscreenProbeSystem final : public entities::ISystem {
 public:
  explicit OffscreenProbeSystem(std::function<void(const OffscreenProbeSystem&)> probe) : probe_(std::move(probe)) {}
  void update(core::ServiceRegistry& /*services*/) const override { probe_(*this); }

 private:
  std::function<void(const OffscreenProbeSystem&)> probe_;
};

class OffscreenUpdateTest : public ::testing::Test {
 protected:
  OffscreenUpdateTest()
      : state(s.services.add(std::make_unique<Service>())),
        compute(s.services.add(
            std::make_unique<compute::SkiaComputeService>(std::make_shared<compute::DummyComputeContext>()))),
        systems(s.services.add(std::make_unique<entities::SystemService>())),
        target(s.registry().create()) {}

  OffscreenProbeSystem& addProbe(std::function<void(const OffscreenProbeSystem&)> probe) {
    systems.addSystem(std::make_unique<OffscreenProbeSystem>(std::move(probe)));
    return static_cast<OffscreenProbeSystem&>(*systems.systems.back());
  }
  void run(float scale = 1.0f) { state.runOffscreenUpdate(s.services, *s.scene, target, compute, systems, scale); }
  ecs::Registry& r() { return s.registry(); }

  testing::OpsServices s;
  Service& state;
  compute::SkiaComputeService& compute;
  entities::SystemService& systems;
  ecs::Entity target;
};

// What the systems see while they run, and what the target keeps: the
// pass removes the blit request as the end of every pass does.
TEST_F(OffscreenUpdateTest, TheTargetIsMarkedWhileTheSystemsRunAndGetsItsTagsBack) {
  struct Case {
    bool skip, exportTag, blit;
  };
  for (const Case c : {Case{false, false, false}, Case{true, true, true}, Case{false, true, false},
                       Case{true, false, true}, Case{false, false, true}}) {
    const std::string name = "skip " + std::to_string(c.skip) + ", export " + std::to_string(c.exportTag) +
                             ", blit " + std::to_string(c.blit);
    r().clear<scene::SkipCommitTag, scene::ExportSceneTag, compute::BlitToScreenTag>();
    if (c.skip) r().emplace<scene::SkipCommitTag>(target);
    if (c.exportTag) r().emplace<scene::ExportSceneTag>(target);
    if (c.blit) r().emplace<compute::BlitToScreenTag>(target);
    bool marked = false;
    systems.systems.clear();
    addProbe([&](const OffscreenProbeSystem&) {
      marked = r().allOf<scene::SkipCommitTag, scene::ExportSceneTag>(target);
      r().clear<compute::BlitToScreenTag>();
    });
    run();
    EXPECT_TRUE(marked) << name;
    EXPECT_TRUE(r().allOf<scene::SkipCommitTag>(target)) << name;
    EXPECT_EQ(r().allOf<scene::ExportSceneTag>(target), c.exportTag) << name;
    EXPECT_EQ(r().allOf<compute::BlitToScreenTag>(target), c.blit) << name;
    EXPECT_EQ(compute.externalCanvas, nullptr) << name;
  }
}

// The systems draw into one pixel scaled by the pass's scale; a canvas
// installed before is replaced and not put back.
TEST_F(OffscreenUpdateTest, TheSystemsDrawIntoAScaledOnePixelCanvas) {
  gfx::Canvas before(10, 10);
  compute.externalCanvas = &before;
  std::vector<gfx::Rect> unitSquares;
  addProbe([&](const OffscreenProbeSystem&) {
    gfx::Canvas* canvas = compute.externalCanvas;
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(canvas, &before);
    EXPECT_EQ(canvas->width(), 1);
    EXPECT_EQ(canvas->height(), 1);
    unitSquares.push_back(canvas->getTotalMatrix().mapRect(gfx::Rect{0.0f, 0.0f, 1.0f, 1.0f}));
  });
  run(2.5f);
  EXPECT_EQ(compute.externalCanvas, nullptr);
  compute.externalCanvas = nullptr;
  run(1.0f);
  ASSERT_EQ(unitSquares.size(), 2u);
  EXPECT_FLOAT_EQ(unitSquares[0].right, 2.5f);
  EXPECT_FLOAT_EQ(unitSquares[0].bottom, 2.5f);
  EXPECT_FLOAT_EQ(unitSquares[1].right, 1.0f);
}

TEST_F(OffscreenUpdateTest, EverySystemRunsOnceInOrderByTheRunRule) {
  std::vector<std::string> log;
  const auto logging = [&](const std::string& name) {
    return [&log, name](const OffscreenProbeSystem& self) {
      EXPECT_TRUE(self.running) << name;
      log.push_back(name);
    };
  };
  OffscreenProbeSystem& first = addProbe(logging("first"));
  OffscreenProbeSystem& refused = addProbe(logging("refused"));
  refused.condition = [] { return false; };
  refused.runOnce = true;
  OffscreenProbeSystem& disabled = addProbe(logging("disabled"));
  disabled.enabled = false;
  OffscreenProbeSystem& once = addProbe(logging("once"));
  once.runOnce = true;
  OffscreenProbeSystem& disabledOnce = addProbe(logging("disabled once"));
  disabledOnce.enabled = false;
  disabledOnce.runOnce = true;
  addProbe(logging("last"));

  run();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "once", "last"}));
  EXPECT_TRUE(first.enabled);
  EXPECT_TRUE(refused.enabled);  // its condition failed: a run-once system stays enabled
  EXPECT_FALSE(once.enabled);
  EXPECT_FALSE(disabledOnce.enabled);
  for (const auto& system : systems.systems) EXPECT_FALSE(system->running) << system->name;

  log.clear();
  run();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "last"}));
}

// A system that throws leaves no canvas behind that would outlive its
// surface, and the target's tags as they were.
TEST_F(OffscreenUpdateTest, AThrowingSystemStillRestoresTheTargetAndTheCanvas) {
  r().emplace<compute::BlitToScreenTag>(target);
  addProbe([&](const OffscreenProbeSystem&) {
    r().clear<compute::BlitToScreenTag>();
    throw std::runtime_error("system failed");
  });
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(compute.externalCanvas, nullptr);
  EXPECT_FALSE(r().allOf<scene::ExportSceneTag>(target));
  EXPECT_TRUE(r().allOf<compute::BlitToScreenTag>(target));
  EXPECT_TRUE(r().allOf<scene::SkipCommitTag>(target));
}

// A target that is gone is not marked; the systems still run once.
TEST_F(OffscreenUpdateTest, ADeadTargetIsLeftAlone) {
  r().destroy(target);
  int runs = 0;
  addProbe([&](const OffscreenProbeSystem&) {
    ++runs;
    EXPECT_NE(compute.externalCanvas, nullptr);
  });
  run();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(compute.externalCanvas, nullptr);
  const auto* exports = r().findStorage<scene::ExportSceneTag>();
  EXPECT_TRUE(exports == nullptr || exports->empty());
}

TEST_F(BlockStateServiceTest, SceneOfBlock) {
  const ecs::Entity sceneBlock = r().create();
  r().emplace<scene::SceneTag>(sceneBlock);
  const ecs::Entity page = childOf(sceneBlock);
  const ecs::Entity child = childOf(page);
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), sceneBlock), sceneBlock);
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), child), sceneBlock);
  // A SceneRef answers without looking at the parents, even a null one.
  r().emplace<scene::SceneRef>(page, scene::SceneRef{ecs::nullEntity});
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), child), ecs::nullEntity);
  const ecs::Entity loose = r().create();
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), loose), ecs::nullEntity);
  EXPECT_EQ(DesignBlockUtils::getSceneOfBlock(scene(), ecs::nullEntity), ecs::nullEntity);
}

}  // namespace
}  // namespace qor::designblocks
