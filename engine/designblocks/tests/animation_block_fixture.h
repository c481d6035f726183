// A scene with a registry of design-block types and a plain target block
// type, for the tests of the animation, effect and media blocks: what they
// write on a laid-out block and their document forms. Each test fixture adds
// the block types it tests.
#pragma once

#include <memory>
#include <string>

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks::animation_testing {

// The key of the plain block that animations move in the tests.
inline constexpr const char* kAnimationTargetKey = "//test/target";

struct AnimationTargetProps : BaseDesignBlockProps {};
class AnimationTargetBlock final : public DesignBlock<AnimationTargetBlock, AnimationTargetProps> {};

class AnimationBlockFixture : public ::testing::Test {
 protected:
  using Json = nlohmann::ordered_json;

  AnimationBlockFixture() {
    scene_ = &services.add(std::make_unique<SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    types_ = &services.add(std::make_unique<DesignBlocksRegistry>());
    services.add(std::make_unique<entities::SystemService>());
    types_->add(kAnimationTargetKey, std::make_unique<AnimationTargetBlock>());
  }

  ecs::Registry& reg() { return scene_->registry; }
  Entity create(const std::string& key) { return DesignBlockActions::createBlock(services, key); }
  IDesignBlock& type(const std::string& key) { return types_->get(key); }

  // The block's document form, written by its own type.
  Json save(Entity block) {
    auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) {
      type(reg().get<DesignBlockType>(block).key).serialize(services, archive, block);
    });
    EXPECT_TRUE(text.hasValue());
    return text ? qor::types::parseOrderedJson(*text) : Json{};
  }
  Result<void> load(Entity block, const Json& document) {
    return types::readJsonObject(document.dump(), [&](cereal::JSONInputArchive& archive) {
      type(reg().get<DesignBlockType>(block).key).deserialize(services, archive, block);
    });
  }

  // A laid-out, unrotated target block whose LocalToParent is the
  // translation to its frame.
  Entity target(glm::vec2 position, glm::vec2 size) {
    const Entity block = create(kAnimationTargetKey);
    DesignBlockFrame frame;
    frame.origin = {position.x, position.y, 0.0f};
    frame.dimensions = {size.x, size.y, 0.0f};
    reg().emplaceOrReplace<DesignBlockFrame>(block, frame);
    scene::LocalToParent transform;
    transform.value[3] = glm::vec4(position.x, position.y, 0.0f, 1.0f);
    reg().emplaceOrReplace<scene::LocalToParent>(block, transform);
    return block;
  }

  core::ServiceRegistry services;
  SceneEntitiesService* scene_ = nullptr;
  DesignBlocksRegistry* types_ = nullptr;
};

}  // namespace qor::designblocks::animation_testing
