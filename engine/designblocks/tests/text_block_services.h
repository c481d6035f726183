// The services text blocks are shaped and drawn with in the tests: a scene
// registry, a font source (the text area's file fonts unless the test gives
// its own), the HarfBuzz text service, and one scene of 72 dpi, in which
// points are pixels, for the blocks to belong to.
#pragma once

#include <chrono>
#include <memory>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/text/font_source.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/tests/text_fixture.h"

namespace qor::designblocks::testing {

struct TextBlockServices {
  explicit TextBlockServices(
      std::unique_ptr<text::FontSource> fonts = std::make_unique<text::testing::FileFontSource>(),
      text::harfbuzz::HarfBuzzTextService::Clock clock = &std::chrono::steady_clock::now) {
    services.add(std::make_unique<entities::SceneEntitiesService>());
    fontSource = &services.add(std::move(fonts));
    textService = &services.add(std::make_unique<text::harfbuzz::HarfBuzzTextService>(std::move(clock)));
    scene = reg().create();
    SceneProps props;
    props.dpi = 72;  // points are pixels
    reg().emplace<SceneProps>(scene, props);
  }
  ecs::Registry& reg() { return services.get<entities::SceneEntitiesService>().registry; }

  core::ServiceRegistry services;
  text::FontSource* fontSource = nullptr;
  text::harfbuzz::HarfBuzzTextService* textService = nullptr;
  ecs::Entity scene = ecs::nullEntity;
};

}  // namespace qor::designblocks::testing
