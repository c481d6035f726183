// A scene with the shape and fill block types, for the tests of their
// components, per-frame work and document forms.
#pragma once

#include <memory>
#include <string>

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks::testing {

// The registry owns both entity services, and the two pointers only borrow them, so they are valid
// for as long as the fixture is. Each test gets a fresh fixture and therefore an empty scene.
struct ShapesBlockFixture : ::testing::Test {
  core::ServiceRegistry services;
  SceneEntitiesService* scene = nullptr;
  entities::MainEntitiesService* global = nullptr;

  ShapesBlockFixture() {
    scene = &services.add(std::make_unique<SceneEntitiesService>());
    global = &services.add(std::make_unique<entities::MainEntitiesService>());
  }

  ecs::Registry& reg() { return scene->registry; }

  // The entity is created in the scene registry, not the global one, and initialized in the
  // Creator role.
  Entity make(const DesignBlockBase& type, const std::string& key) {
    const Entity entity = reg().create();
    type.initializeEntity(key, services, core::EditorRole::Creator, entity, false);
    return entity;
  }

  std::string save(const IDesignBlock& type, Entity entity) {
    auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { type.serialize(services, archive, entity); });
    // A function that returns a value cannot use a fatal assertion, so a failed save is recorded
    // and the caller goes on with an empty string.
    EXPECT_TRUE(text.hasValue());
    return text.hasValue() ? text.value() : std::string();
  }

  // The result is handed back unchecked so that tests can expect failures as well as successes.
  Result<void> load(const IDesignBlock& type, Entity entity, const std::string& text) {
    return types::readJsonObject(text, [&](cereal::JSONInputArchive& archive) { type.deserialize(services, archive, entity); });
  }
};

// The message of a failed load, for matching.
inline std::string failure(const Result<void>& result) {
  return result.hasValue() ? std::string("(no failure)") : result.error().getMessage();
}

}  // namespace qor::designblocks::testing
