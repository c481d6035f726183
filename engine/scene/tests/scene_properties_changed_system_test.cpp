/*
 * Checks how a change of a scene's DPI rescales its text, on a small tree of one scene, one page
 * and one text of size 24. Each test sets the scene's properties, runs the system and reads the
 * font size back. The system compares with the PreviousSceneProps it recorded in the run before,
 * so a test needs one run to record a DPI and a second to see the change.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/scene_properties_changed_system.h"

namespace qor::scene {
namespace {

using ecs::Entity;

class ScenePropertiesChangedSystemTest : public ::testing::Test {
 protected:
  ScenePropertiesChangedSystemTest() {
    entities = &services.add(std::make_unique<entities::SceneEntitiesService>());
    scene = entities->registry.create();
    entities->registry.emplace<SceneTag>(scene);
    entities->registry.emplace<designblocks::SceneProps>(scene);
    // Needed before add(scene), which appends to a Children list the parent must already have.
    entities->registry.emplace<Children>(scene);
    page = add(scene);
    text = add(page);
    setFontSize(text, 24.0f);
  }

  Entity add(Entity parent) {
    const Entity e = entities->registry.create();
    entities->registry.emplace<designblocks::DesignBlockTag>(e);
    entities->registry.emplace<Children>(e);
    entities->registry.emplace<Parent>(e, Parent{parent});
    entities->registry.get<Children>(parent).value.push_back(e);
    return e;
  }
  // Gives the block a text of `size`.
  void setFontSize(Entity block, float size) {
    designblocks::Text props;
    props.fontSize = size;
    entities->registry.emplaceOrReplace<designblocks::Text>(block, props);
  }
  float fontSize(Entity block) { return entities->registry.get<designblocks::Text>(block).fontSize; }
  designblocks::SceneProps& props() { return entities->registry.get<designblocks::SceneProps>(scene); }
  void run() { system.update(services); }

  core::ServiceRegistry services;
  entities::SceneEntitiesService* entities = nullptr;
  ScenePropertiesChangedSystem system;
  Entity scene{}, page{}, text{};
};

TEST_F(ScenePropertiesChangedSystemTest, PixelSceneScalesTextOnceAfterADpiChange) {
  props().dpi = 72.0f;
  run();  // first pass only records
  EXPECT_EQ(fontSize(text), 24.0f);
  props().dpi = 144.0f;
  run();
  // The size is multiplied by old over new DPI: 24 * 72 / 144 = 12. The next run finds 144 already
  // recorded and must not halve it again.
  EXPECT_EQ(fontSize(text), 12.0f);
  run();
  EXPECT_EQ(fontSize(text), 12.0f);
  EXPECT_EQ(entities->registry.get<designblocks::PreviousSceneProps>(scene).dpi, 144.0f);
}

TEST_F(ScenePropertiesChangedSystemTest, OtherUnitsRecordWithoutScaling) {
  props().dpi = 72.0f;
  props().designUnit = types::DesignUnit::Millimeter;
  run();
  props().dpi = 144.0f;
  run();
  EXPECT_EQ(fontSize(text), 24.0f);
  props().designUnit = types::DesignUnit::Pixel;
  run();
  // The millimetre run recorded 144 although it scaled nothing. Had it kept 72, the switch to
  // pixels would look like a DPI change and give 12.
  EXPECT_EQ(fontSize(text), 24.0f);
}

TEST_F(ScenePropertiesChangedSystemTest, UnusableDpisNeverScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // (previous, current) pairs where one side is not a positive finite DPI.
  const std::pair<float, float> cases[] = {{72.0f, 0.0f},  {72.0f, -10.0f}, {0.0f, 72.0f}, {-5.0f, 72.0f},
                                           {nan, 72.0f},   {72.0f, nan},    {inf, 72.0f}, {72.0f, inf}};
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(testing::Message() << before << " -> " << after);
    setFontSize(text, 24.0f);
    props().dpi = before;
    // This run also sees a step, from the pair before to this one. Each such step has an unusable
    // side or goes from 72 to 72, so the size of 24 set just above survives it.
    run();
    props().dpi = after;
    run();
    EXPECT_EQ(fontSize(text), 24.0f);
    const float recorded = entities->registry.get<designblocks::PreviousSceneProps>(scene).dpi;
    // NaN is unequal to itself, so a recorded NaN needs its own test. Unusable values are recorded
    // too, not skipped.
    EXPECT_TRUE(recorded == after || (std::isnan(recorded) && std::isnan(after)));
  }
}

TEST_F(ScenePropertiesChangedSystemTest, HiddenTextIsScaledGeneratedIsNot) {
  const Entity hidden = add(page);
  entities->registry.emplace<designblocks::HiddenTag>(hidden);
  const Entity generated = add(page);
  entities->registry.emplace<designblocks::GeneratedDesignBlockTag>(generated);
  setFontSize(hidden, 10.0f);
  setFontSize(generated, 10.0f);
  props().dpi = 100.0f;
  run();
  props().dpi = 200.0f;
  run();
  // 10 * 100 / 200 = 5 for the hidden text, while the generated one keeps its 10.
  EXPECT_EQ(fontSize(hidden), 5.0f);
  EXPECT_EQ(fontSize(generated), 10.0f);
}

}  // namespace
}  // namespace qor::scene
