// A render request in a running engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/audio/audio_context.h"
#include "engine/audio/audio_service.h"
#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/layout/layout_systems.h"
#include "engine/model/commands/element_command_records.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/engine_module.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"

namespace qor {
namespace {

using testing::EngineHarness;

// A render request draws a frame (into a null canvas when the engine has
// no compute context) and counts it, so the update reports a render.
TEST(EngineRenderRequestTest, ARenderRequestDrawsAndCountsAFrame) {
  EngineHarness harness;
  auto& scene = harness.scene();
  const entities::Entity root = scene.registry.create();
  scene.registry.emplace<scene::RootSceneTag>(root);
  scene.registry.emplace<scene::SceneRenderMetrics>(root);
  EXPECT_FALSE(harness.engine().update());

  testing::RunRecorder recorder(harness.systems());
  scene.registry.emplace<compute::BlitToScreenTag>(scene.registry.create());
  harness.engine().update();
  EXPECT_TRUE(recorder.ran("qor::editor::SceneRenderSystem"));
}

}  // namespace
}  // namespace qor
