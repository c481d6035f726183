// Rotation snapping towards multiples of 45 degrees.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/snapping/pixel_snapping.h"
#include "engine/snapping/rotation_snapping.h"

namespace qor::snapping {
namespace {

// 1.45 is about 0.12 from a quarter turn, so it snaps; 0.78 lies only 0.005 from pi/4 but inside
// the start range, so it stays. 6.2 is about 0.083 short of a full turn and is expected back as 0,
// not as 2 pi.
TEST(RotationSnapping, AnglesSnapWithinTheThresholdOutsideTheStartRange) {
  struct Case {
    float requested;
    float expected;
    bool snapped;
  };
  // The interaction started at 0.1 (inside (0, pi/4]); threshold 0.15.
  const Case cases[] = {
      {0.80f, 0.7853982f, true},  {1.45f, 1.5707964f, true},  {1.0f, 0.88993f, false},
      {0.78f, 0.78f, false},      {0.70f, 0.70f, false},      {-0.80f, -0.7853982f, true},
      {6.2f, 0.0f, true},         {1.178097f, 1.178097f, false},
  };
  const auto angles = quarterTurnAngles();
  ASSERT_EQ(angles.size(), 17u);
  for (const Case& c : cases) {
    const RotationSnap snap = snapRotation(c.requested, 0.1f, 0.15f, angles);
    EXPECT_NEAR(snap.angle, c.expected, 2e-5f) << c.requested;
    // Being snapped is checked apart from the angle: 1.0 is about 0.21 from pi/4 and does not
    // snap, yet is expected as 0.88993 rather than as requested.
    EXPECT_EQ(snap.snappedTo.has_value(), c.snapped) << c.requested;
    EXPECT_TRUE(snap.inRange);
  }
}

TEST(RotationSnapping, TheBlockTurnsToTheSnappedAngleAndKeepsItsStartAngle) {
  entities::SceneEntitiesService scene;
  settings::QORSettings settings;
  const ecs::Entity block = scene.registry.create();
  scene.registry.emplace<scene::EulerRotation>(block);
  // This call records 0.1 as the start angle; the calls after it run against that state, so their
  // order matters.
  setRotationWithSnapping(block, false, scene, settings, false, 0.1f);
  ASSERT_TRUE(scene.registry.allOf<RotationSnappingData>(block));
  EXPECT_FLOAT_EQ(scene.registry.get<RotationSnappingData>(block).angle, 0.1f);
  // 7.0 reduces to about 0.7168, inside the start range: not snapped.
  setRotationWithSnapping(block, false, scene, settings, false, 7.0f);
  EXPECT_NEAR(scene.registry.get<scene::EulerRotation>(block).value.z, 0.7168145f, 1e-5f);
  // 0.8 is past pi/4, thus outside the start range, and about 0.015 from it, so it snaps. Only
  // this call passes true as its second argument, and the finish tag is expected after it.
  setRotationWithSnapping(block, true, scene, settings, false, 0.8f);
  EXPECT_NEAR(scene.registry.get<scene::EulerRotation>(block).value.z, 0.7853982f, 1e-6f);
  const auto& data = scene.registry.get<RotationSnappingData>(block);
  ASSERT_EQ(data.snappedAngles.size(), 1u);
  EXPECT_FLOAT_EQ(data.snappedAngles[0], 0.7853982f);
  // The tag only marks the block: the rotation data read above is still present, and
  // SnappingCleanupSystem::update removes both.
  EXPECT_TRUE(scene.registry.allOf<FinishSnappingTag>(block));
}

// Each false case differs from the true one in a single condition: the last argument set, the unit
// in millimetres, or no SceneProps on the entity.
TEST(PixelSnapping, OnlyAPixelSceneWithRoundingOnRounds) {
  entities::SceneEntitiesService scene;
  const ecs::Entity pixels = scene.registry.create();
  scene.registry.emplace<designblocks::SceneProps>(pixels);
  const ecs::Entity millimetres = scene.registry.create();
  scene.registry.emplace<designblocks::SceneProps>(millimetres).designUnit = types::DesignUnit::Millimeter;
  const ecs::Entity plain = scene.registry.create();
  EXPECT_TRUE(isPixelSnappingEnabled(scene, pixels, false));
  EXPECT_FALSE(isPixelSnappingEnabled(scene, pixels, true));
  EXPECT_FALSE(isPixelSnappingEnabled(scene, millimetres, false));
  EXPECT_FALSE(isPixelSnappingEnabled(scene, plain, false));
}

}  // namespace
}  // namespace qor::snapping
