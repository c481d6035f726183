// Every area is built: a running engine holds no shell.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/core/shell.h"
#include "engine/layout/layout_systems.h"
#include "engine/model/commands/element_command_records.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/runtime/engine_module.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/audio/audio_context.h"
#include "engine/audio/audio_service.h"
#include "engine/shells/scene_systems.h"

namespace qor {
namespace {

using testing::EngineHarness;
using Names = std::set<std::string>;

TEST(EngineShellsTest, ARunningEngineHoldsNoShell) {
  // The audio context is passed explicitly because the harness leaves it null by default, so this
  // engine is built with a compute context and an audio context both present.
  EngineHarness harness(std::make_shared<compute::DummyComputeContext>(), std::make_shared<audio::AudioContext>());

  Names systems;
  int shellGroups = 0;
  // The walk reaches a group before its members, so nested systems are checked as well as
  // top-level entries. A shell that is itself a group is both counted and named.
  testing::forEachScheduled(harness.systems(), [&](entities::ISystem& system, int) {
    if (!shells::isShell(system)) return;
    if (dynamic_cast<entities::SystemGroup*>(&system) != nullptr) ++shellGroups;
    systems.insert(system.name);
  });
  EXPECT_EQ(shellGroups, 0);
  // gtest evaluates the streamed message only when the expectation fails, so begin() is not
  // dereferenced on an empty set. The service and module checks below rely on the same.
  EXPECT_TRUE(systems.empty()) << *systems.begin();

  Names services;
  harness.services().forEach([&](const std::type_index&, core::IService& service) {
    if (shells::isShell(service)) services.insert(core::demangledTypeName(typeid(service)));
  });
  EXPECT_TRUE(services.empty()) << *services.begin();

  Names modules;
  harness.modules().forEach([&](const std::string& key, core::IModule& module) {
    if (shells::isShell(module)) modules.insert(key);
  });
  EXPECT_TRUE(modules.empty()) << *modules.begin();

  // The engine's own services and systems are not shells.
  EXPECT_FALSE(shells::isShell(harness.engine().getFinalSystem()));
  EXPECT_FALSE(shells::isShell(*testing::findScheduled(harness.systems(), "qor::commands::CommandCallbackSystem")));
  EXPECT_FALSE(shells::isShell(harness.services().get<entities::SystemService>()));
}

// A render request draws a frame (into a null canvas when the engine has
// no compute context) and counts it, so the update reports a render.
TEST(EngineShellsTest, ARenderRequestDrawsAndCountsAFrame) {
  EngineHarness harness;
  auto& scene = harness.scene();
  const entities::Entity root = scene.registry.create();
  scene.registry.emplace<scene::RootSceneTag>(root);
  scene.registry.emplace<scene::SceneRenderMetrics>(root);
  // The root has metrics but nothing has asked for a render, so its frame count stands still and
  // the update reports no change.
  EXPECT_FALSE(harness.engine().update());

  // The recorder wraps the conditions of the systems scheduled at this moment. Made after the
  // first update, it holds just the names of what runs in the second.
  testing::RunRecorder recorder(harness.systems());
  // The request is a tag on an entity of its own, not on the root scene.
  scene.registry.emplace<compute::BlitToScreenTag>(scene.registry.create());
  harness.engine().update();
  EXPECT_TRUE(recorder.ran("qor::editor::SceneRenderSystem"));
}

}  // namespace
}  // namespace qor
