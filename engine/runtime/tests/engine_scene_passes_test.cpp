// The engine's scene passes: bringing the scene up to date outside the
// frame loop, the offscreen pass (what the systems see while they run, what
// the scene keeps afterwards, the pass's canvas) and the resources the
// scene references, which the resource watchdog keeps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_pass.h"
#include "engine/entities/system_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/resource_watchdog.h"
#include "engine/runtime/engine_scene_passes.h"
#include "engine/runtime/tests/engine_test_support.h"

namespace qor::runtime {
namespace {

// A system whose update runs a probe.
class PassProbeSystem final : public entities::ISystem {
 public:
  explicit PassProbeSystem(std::function<void(const PassProbeSystem&)> probe) : probe_(std::move(probe)) {}
  void update(core::ServiceRegistry& /*services*/) const override { probe_(*this); }

 private:
  std::function<void(const PassProbeSystem&)> probe_;
};

// The services the passes run over: the entity registries, a compute
// context, the block state service and the system list.
class ScenePassesTest : public ::testing::Test {
 protected:
  ScenePassesTest()
      : scene(services.add(std::make_unique<entities::SceneEntitiesService>())),
        main(services.add(std::make_unique<entities::MainEntitiesService>())),
        compute(services.add(
            std::make_unique<compute::SkiaComputeService>(std::make_shared<compute::DummyComputeContext>()))),
        systems(services.add(std::make_unique<entities::SystemService>())),
        passes(static_cast<EngineScenePasses&>(
            services.add<entities::ScenePasses>(std::make_unique<EngineScenePasses>()))),
        target(r().create()) {
    services.add(std::make_unique<designblocks::DesignBlockStateService>());
  }

  PassProbeSystem& addProbe(std::function<void(const PassProbeSystem&)> probe) {
    systems.addSystem(std::make_unique<PassProbeSystem>(std::move(probe)));
    return static_cast<PassProbeSystem&>(*systems.systems.back());
  }
  // An offscreen pass over `target` that draws into `canvas`.
  void run(gfx::Canvas* canvas, float scale = 1.0f) {
    entities::FrameRequest request;
    request.canvas = canvas;
    request.scene = target;
    request.scale = scale;
    ASSERT_TRUE(passes.runOffscreenPass(services, request).hasValue());
  }
  ecs::Registry& r() { return scene.registry; }

  core::ServiceRegistry services;
  entities::SceneEntitiesService& scene;
  entities::MainEntitiesService& main;
  compute::SkiaComputeService& compute;
  entities::SystemService& systems;
  EngineScenePasses& passes;
  ecs::Entity target;
  gfx::Canvas pixel{1, 1};
};

TEST_F(ScenePassesTest, BringingUpToDateIsSkippedDuringPlaybackUnlessForced) {
  r().emplace<scene::RootSceneTag>(target);
  const ecs::Entity page = r().create();
  int runs = 0;
  bool tagged = false;
  systems.addSystem(std::make_unique<entities::FunctionalSystem>(
      [&](core::ServiceRegistry&) {
        ++runs;
        tagged = r().allOf<scene::ImplicitSystemsUpdateTag>(target);
      },
      "Probe"));
  ASSERT_TRUE(passes.bringUpToDate(services, false).hasValue());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(tagged);
  EXPECT_FALSE(r().allOf<scene::ImplicitSystemsUpdateTag>(target));

  getSingletonComponent<editor::EditorState>(main.registry).editMode = "qor/editMode/playback";
  r().emplace<designblocks::IsPlayingTag>(page);
  ASSERT_TRUE(passes.bringUpToDate(services, false).hasValue());
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(entities::bringSceneUpToDate(services, true).hasValue());
  EXPECT_EQ(runs, 2);

  r().remove<designblocks::IsPlayingTag>(page);
  getSingletonComponent<settings::QORSettings>(main.registry).features.implicitUpdatesEnabled = false;
  ASSERT_TRUE(passes.bringUpToDate(services, false).hasValue());
  EXPECT_EQ(runs, 2);
}

// A read after a pass that changed nothing finds the scene as that pass
// left it, so the systems do not run for it: they run again after a change
// of either registry, while work waits outside them, after a pass that
// changed something or threw, and whenever the pass is forced.
TEST_F(ScenePassesTest, ARepeatedReadRunsTheSystemsAgainOnlyWhenTheyMayFindWork) {
  struct Count {
    int value = 0;
  };
  r().emplace<scene::RootSceneTag>(target);
  const ecs::Entity block = r().create();
  int runs = 0;
  bool changeOnce = false;
  bool throwOnce = false;
  systems.addSystem(std::make_unique<entities::FunctionalSystem>(
      [&](core::ServiceRegistry&) {
        ++runs;
        if (std::exchange(changeOnce, false)) r().emplaceOrReplace<Count>(block, Count{runs});
        if (std::exchange(throwOnce, false)) throw std::runtime_error("system failed");
      },
      "Probe"));
  const auto read = [&] {
    EXPECT_TRUE(passes.bringUpToDate(services, false).hasValue());
    return runs;
  };
  EXPECT_EQ(read(), 1);
  EXPECT_EQ(read(), 1);
  EXPECT_FALSE(r().allOf<scene::ImplicitSystemsUpdateTag>(target));

  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<int> runsAfterReads;
  };
  const std::vector<Step> steps = {
      {"a component of the scene", [&] { r().emplace<Count>(block); }, {2, 2}},
      {"an entity of the main registry", [&] { main.registry.create(); }, {3, 3}},
      {"a pass that changes something", [&] { changeOnce = true; r().remove<Count>(block); }, {4, 5, 5}},
      {"a block that waits for its content", [&] { r().emplace<designblocks::PendingState>(block); }, {6, 7, 8}},
      {"the wait is over", [&] { r().remove<designblocks::PendingState>(block); }, {9, 9}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    for (const int expected : step.runsAfterReads) EXPECT_EQ(read(), expected);
  }

  ASSERT_TRUE(passes.bringUpToDate(services, true).hasValue());
  EXPECT_EQ(runs, 10);
  EXPECT_EQ(read(), 10);

  throwOnce = true;
  EXPECT_THROW((void)passes.bringUpToDate(services, true), std::runtime_error);
  EXPECT_EQ(runs, 11);
  EXPECT_EQ(read(), 12);
  EXPECT_EQ(read(), 12);
}

// A system added while the pass runs waits for the next pass; the systems
// there were run once each, in order.
TEST_F(ScenePassesTest, BringingUpToDateRunsTheSystemsThereWereWhenItStarted) {
  std::vector<std::string> runs;
  addProbe([&](const PassProbeSystem&) {
    runs.push_back("first");
    if (runs.size() == 1) {
      systems.addSystem(std::make_unique<PassProbeSystem>([&](const PassProbeSystem&) { runs.push_back("added"); }));
    }
  });
  addProbe([&](const PassProbeSystem&) { runs.push_back("second"); });
  ASSERT_TRUE(passes.bringUpToDate(services, true).hasValue());
  EXPECT_EQ(runs, (std::vector<std::string>{"first", "second"}));
  ASSERT_TRUE(passes.bringUpToDate(services, true).hasValue());
  EXPECT_EQ(runs, (std::vector<std::string>{"first", "second", "first", "second", "added"}));
}

// What the systems see while they run, and what the target keeps: the
// pass removes the blit request as the end of every pass does.
TEST_F(ScenePassesTest, TheTargetIsMarkedWhileTheSystemsRunAndGetsItsTagsBack) {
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
    addProbe([&](const PassProbeSystem&) {
      marked = r().allOf<scene::SkipCommitTag, scene::ExportSceneTag>(target);
      r().clear<compute::BlitToScreenTag>();
    });
    run(&pixel);
    EXPECT_TRUE(marked) << name;
    EXPECT_TRUE(r().allOf<scene::SkipCommitTag>(target)) << name;
    EXPECT_EQ(r().allOf<scene::ExportSceneTag>(target), c.exportTag) << name;
    EXPECT_EQ(r().allOf<compute::BlitToScreenTag>(target), c.blit) << name;
    EXPECT_EQ(passes.offscreenCanvas(), nullptr) << name;
  }
}

// The systems draw into the pass's canvas scaled by the pass's scale, which
// the canvas loses again afterwards; a canvas set before is replaced and
// not put back.
TEST_F(ScenePassesTest, TheSystemsDrawIntoThePassCanvasScaled) {
  gfx::Canvas before(10, 10);
  const OffscreenCanvasScope outer(passes, &before);
  std::vector<gfx::Rect> unitSquares;
  addProbe([&](const PassProbeSystem&) {
    gfx::Canvas* canvas = passes.offscreenCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(canvas, &before);
    EXPECT_EQ(canvas->width(), 1);
    EXPECT_EQ(canvas->height(), 1);
    unitSquares.push_back(canvas->getTotalMatrix().mapRect(gfx::Rect{0.0f, 0.0f, 1.0f, 1.0f}));
  });
  run(&pixel, 2.5f);
  EXPECT_EQ(passes.offscreenCanvas(), nullptr);
  EXPECT_TRUE(pixel.getTotalMatrix().isIdentity()) << "the pass's scale is undone";
  run(&pixel, 1.0f);
  ASSERT_EQ(unitSquares.size(), 2u);
  EXPECT_FLOAT_EQ(unitSquares[0].right, 2.5f);
  EXPECT_FLOAT_EQ(unitSquares[0].bottom, 2.5f);
  EXPECT_FLOAT_EQ(unitSquares[1].right, 1.0f);
}

// Without a canvas (an export's pass) the systems run with none to draw
// into, and the target is marked all the same.
TEST_F(ScenePassesTest, APassWithoutACanvasGivesTheSystemsNone) {
  const OffscreenCanvasScope outer(passes, &pixel);
  int runs = 0;
  addProbe([&](const PassProbeSystem&) {
    ++runs;
    EXPECT_EQ(passes.offscreenCanvas(), nullptr);
    EXPECT_TRUE(r().allOf<scene::ExportSceneTag>(target));
  });
  run(nullptr);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(r().allOf<scene::ExportSceneTag>(target));
}

TEST_F(ScenePassesTest, EverySystemRunsOnceInOrderByTheRunRule) {
  std::vector<std::string> log;
  const auto logging = [&](const std::string& name) {
    return [&log, name](const PassProbeSystem& self) {
      EXPECT_TRUE(self.running) << name;
      log.push_back(name);
    };
  };
  PassProbeSystem& first = addProbe(logging("first"));
  PassProbeSystem& refused = addProbe(logging("refused"));
  refused.condition = [] { return false; };
  refused.runOnce = true;
  PassProbeSystem& disabled = addProbe(logging("disabled"));
  disabled.enabled = false;
  PassProbeSystem& once = addProbe(logging("once"));
  once.runOnce = true;
  PassProbeSystem& disabledOnce = addProbe(logging("disabled once"));
  disabledOnce.enabled = false;
  disabledOnce.runOnce = true;
  addProbe(logging("last"));

  run(&pixel);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "once", "last"}));
  EXPECT_TRUE(first.enabled);
  EXPECT_TRUE(refused.enabled);  // its condition failed: a run-once system stays enabled
  EXPECT_FALSE(once.enabled);
  EXPECT_FALSE(disabledOnce.enabled);
  for (const auto& system : systems.systems) EXPECT_FALSE(system->running) << system->name;

  log.clear();
  run(&pixel);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "last"}));
}

// The passes over the systems never nest: a system that asks for a pass
// while one of them runs ends the process in test builds. Each pass is
// asked for inside another one once.
TEST_F(ScenePassesTest, APassAskedForInsideAPassIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::pair<std::string, std::function<bool()>>> passesByName = {
      {"bringing the scene up to date", [this] { return passes.bringUpToDate(services, true).hasValue(); }},
      {"every system once", [this] { return passes.runEverySystem(services).hasValue(); }},
      {"the offscreen pass", [this] {
         entities::FrameRequest request;
         request.canvas = &pixel;
         request.scene = target;
         return passes.runOffscreenPass(services, request).hasValue();
       }}};
  for (std::size_t i = 0; i < passesByName.size(); ++i) {
    const auto& [outerName, outer] = passesByName[i];
    const auto& [innerName, inner] = passesByName[(i + 1) % passesByName.size()];
    systems.systems.clear();
    addProbe([inner = inner](const PassProbeSystem&) { (void)inner(); });
    EXPECT_DEATH((void)outer(), "A pass over the systems \\(" + innerName + "\\) was entered while another one runs")
        << innerName << " inside " << outerName;
  }
}

// Work at a door stands outside the running pass: the pass it asks for
// runs, and the one outside runs on afterwards, still refusing.
TEST_F(ScenePassesTest, APassAskedForAtADoorRuns) {
  int ran = 0;
  bool nested = false;
  addProbe([&](const PassProbeSystem&) { ++ran; });
  addProbe([&](const PassProbeSystem&) {
    if (nested) return;
    nested = true;
    {
      const entities::SystemPassDoor door(services);
      EXPECT_TRUE(entities::runEverySystem(services).hasValue());
    }
    EXPECT_TRUE(systems.passGuard.running());
  });
  ASSERT_TRUE(entities::runEverySystem(services).hasValue());
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(systems.passGuard.running());
}

// A system that throws leaves no canvas behind for the frame systems, and
// the target's tags as they were.
TEST_F(ScenePassesTest, AThrowingSystemStillRestoresTheTargetAndTheCanvas) {
  r().emplace<compute::BlitToScreenTag>(target);
  addProbe([&](const PassProbeSystem&) {
    r().clear<compute::BlitToScreenTag>();
    throw std::runtime_error("system failed");
  });
  EXPECT_THROW(run(&pixel), std::runtime_error);
  EXPECT_EQ(passes.offscreenCanvas(), nullptr);
  EXPECT_TRUE(pixel.getTotalMatrix().isIdentity());
  EXPECT_FALSE(r().allOf<scene::ExportSceneTag>(target));
  EXPECT_TRUE(r().allOf<compute::BlitToScreenTag>(target));
  EXPECT_TRUE(r().allOf<scene::SkipCommitTag>(target));
}

// A target that is gone is not marked; the systems still run once.
TEST_F(ScenePassesTest, ADeadTargetIsLeftAlone) {
  r().destroy(target);
  int runs = 0;
  addProbe([&](const PassProbeSystem&) {
    ++runs;
    EXPECT_NE(passes.offscreenCanvas(), nullptr);
  });
  run(&pixel);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(passes.offscreenCanvas(), nullptr);
  const auto* exports = r().findStorage<scene::ExportSceneTag>();
  EXPECT_TRUE(exports == nullptr || exports->empty());
}

// An engine without a compute context has no canvas to draw into: the
// systems run, and nothing is marked.
TEST(ScenePassesWithoutComputeTest, OnlyRunTheSystems) {
  core::ServiceRegistry services;
  auto& scene = services.add(std::make_unique<entities::SceneEntitiesService>());
  auto& systems = services.add(std::make_unique<entities::SystemService>());
  EngineScenePasses passes;
  const ecs::Entity target = scene.registry.create();
  gfx::Canvas pixel(1, 1);
  int runs = 0;
  systems.addSystem(std::make_unique<PassProbeSystem>([&](const PassProbeSystem&) {
    ++runs;
    EXPECT_EQ(passes.offscreenCanvas(), nullptr);
    EXPECT_FALSE(scene.registry.allOf<scene::ExportSceneTag>(target));
  }));
  entities::FrameRequest request;
  request.canvas = &pixel;
  request.scene = target;
  ASSERT_TRUE(passes.runOffscreenPass(services, request).hasValue());
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(scene.registry.allOf<scene::SkipCommitTag>(target));
}

// In a running engine the watchdog keeps what an image fill uses and lets
// go of what no block uses, as the engine's passes tell it.
TEST(EngineScenePassesTest, TheWatchdogKeepsWhatTheBlocksReference) {
  testing::EngineHarness harness;
  auto& services = harness.services();
  const ecs::Entity fill = designblocks::DesignBlockActions::createBlock(services, "//velmar.qor/fill/image");
  harness.scene().registry.patch<designblocks::ImageFill>(
      fill, [](designblocks::ImageFill& props) { props.imageFileURI = "mem://used.png"; });
  const auto referenced = services.get<entities::ScenePasses>().referencedResources(services);
  ASSERT_TRUE(referenced.has_value());
  EXPECT_TRUE(referenced->contains("mem://used.png"));

  auto& resources = services.get<resource::ResourceRegistry>();
  for (const char* uri : {"mem://used.png", "mem://unused.png"}) {
    resource::Resource entry;
    entry.state = resource::ResourceState::Ready;
    entry.lifetime = resource::ResourceLifetime::Referenced;
    resources.setResource(uri, entry);
  }
  resource::ResourceWatchdogSystem().update(services);
  EXPECT_NE(resources.findResource("mem://used.png"), nullptr);
  EXPECT_EQ(resources.findResource("mem://unused.png"), nullptr);
}

}  // namespace
}  // namespace qor::runtime
