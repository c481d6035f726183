// A facade on the dummy compute context for the facade tests, and helpers
// that build a scene with a page.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "engine/audio/audio_context.h"
#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/frame_writes.h"
#include "engine/entities/entities_service.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_actions.h"
#include "engine/settings/settings_access.h"

namespace qor::testing {

// Makes a facade directly (no context factory needed): dummy compute
// context, an offline audio context and the given settings.
inline std::unique_ptr<QOR> makeFacade(const settings::QORSettings& settings = settings::QORSettings{}) {
  return std::make_unique<QOR>(std::make_shared<compute::DummyComputeContext>(),
                               std::make_shared<audio::AudioContext>(), settings);
}

// The error's message without the line break that ends it.
inline std::string errorText(const Error& error) {
  std::string text = error.getMessage();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class FacadeTest : public ::testing::Test {
 protected:
  void SetUp() override { api = makeFacade(); }
  void TearDown() override { api.reset(); }

  QOR& qor() { return *api; }
  core::ServiceRegistry& services() { return servicesOf(*api); }
  entities::SceneEntitiesService& scene() { return services().get<entities::SceneEntitiesService>(); }
  entities::MainEntitiesService& main() { return services().get<entities::MainEntitiesService>(); }
  settings::QORSettings& settings() { return settings::getSettings(main().registry); }

  // A new free-layout scene (replacing the current one) holding one page of
  // the given size; returns {scene, page}.
  std::pair<Block, Block> createSceneWithPage(float width = 800.0f, float height = 600.0f) {
    designblocks::SceneProps props;
    props.layout = types::SceneLayout::Free;
    auto sceneEntity = scene::SceneActions::createScene(services(), props, false, 0.0f);
    EXPECT_TRUE(sceneEntity.hasValue());
    const ecs::Entity sceneBlock = sceneEntity.value();
    const ecs::Entity page = designblocks::DesignBlockActions::createBlock(services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(scene(), sceneBlock, page);
    setSize(page, width, height);
    api->update();
    return {toBlock(sceneBlock), toBlock(page)};
  }

  // A new block of the type under `parent` (no parent for the null block).
  Block createBlockIn(const std::string& typeKey, Block parent) {
    const ecs::Entity block = designblocks::DesignBlockActions::createBlock(services(), typeKey);
    if (parent != toBlock(ecs::nullEntity)) {
      auto added = designblocks::DesignBlockActions::addToParent(scene(), block, toEntity(parent));
      EXPECT_TRUE(added.hasValue());
    }
    return toBlock(block);
  }

 protected:
  // Absolute width and height, in design units.
  void setSize(ecs::Entity block, float width, float height) {
    editor::setSizeValue(scene().registry, block, editor::SizeMember::Width, kAbsolute, width);
    editor::setSizeValue(scene().registry, block, editor::SizeMember::Height, kAbsolute, height);
  }

  // The size unit of absolute lengths (design units), as setSizeValue takes it.
  static constexpr auto kAbsolute = static_cast<std::uint32_t>(layout::LayoutUnit::DesignUnit);

 protected:
  std::unique_ptr<QOR> api;
};

}  // namespace qor::testing
