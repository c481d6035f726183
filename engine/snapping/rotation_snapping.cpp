/*
 * Turns a block to a requested angle after drawing it towards nearby snap angles. The first
 * setRotationWithSnapping call stores its own angle as the start in the block's
 * RotationSnappingData, and later calls measure against that start through snapRotation, which
 * touches no registry. The outcome goes to layout::setRotation, for the block alone or for its
 * matching siblings too.
 */
#include "engine/snapping/rotation_snapping.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/rotation_flip.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"

namespace qor::snapping {

namespace {

constexpr float kTurn = 6.2831855f;

}  // namespace

std::vector<float> quarterTurnAngles() {
  std::vector<float> angles;
  // Covers a full turn both ways, because std::fmod keeps the sign and a reduced angle may lie
  // anywhere between -kTurn and kTurn.
  for (int k = -8; k <= 8; ++k) angles.push_back(static_cast<float>(k) * std::numbers::pi_v<float> / 4.0f);
  return angles;
}

namespace {

void turnWithSiblings(entities::SceneEntitiesService& scene, ecs::Entity block, float angle) {
  const auto& reg = scene.registry;
  const auto* parent = reg.tryGet<scene::Parent>(block);
  if (parent == nullptr || !reg.valid(parent->value)) {
    layout::setRotation(scene, block, angle);
    return;
  }
  const auto* type = reg.tryGet<designblocks::DesignBlockType>(block);
  // Copied, so the loop holds no pointer into the registry while setRotation runs.
  const std::string key = type != nullptr ? type->key : std::string();
  for (const ecs::Entity child :
       designblocks::DesignBlockUtils::getChildren(parent->value, scene, false, false)) {
    // The block itself turns even without the tag.
    if (child != block && !reg.allOf<designblocks::SyncRotationInteractionWithSiblingsTag>(child)) continue;
    const auto* childType = reg.tryGet<designblocks::DesignBlockType>(child);
    if ((childType != nullptr ? childType->key : std::string()) == key) layout::setRotation(scene, child, angle);
  }
}

}  // namespace

RotationSnap snapRotation(float raw, float start, float threshold, const std::vector<float>& snapAngles) {
  RotationSnap snap{raw, false, std::nullopt};
  float& result = snap.angle;
  for (std::size_t i = 0; i + 1 < snapAngles.size(); ++i) {
    const float v = snapAngles[i];
    const float w = snapAngles[i + 1];
    const float b = v + threshold;
    const float d = w - threshold;
    const float mid = (b + d) * 0.5f;
    // When the two zones overlap, both end at the midpoint; no free range is left, so the division
    // below never sees a zero width.
    const float endOfV = b > d ? mid : b;
    const float startOfW = d < b ? mid : d;
    // Half-open, so a raw angle equal to a snap angle belongs only to the pair below it.
    if (!(v < raw && raw <= w)) continue;
    snap.inRange = true;
    // Still counts as in range, which lets the caller clear the old snapped angles.
    if (v < start && start <= w) continue;
    if (result <= endOfV) {
      snap.snappedTo = v;
      result = std::fmod(v, kTurn);
    } else if (result >= startOfW) {
      snap.snappedTo = w;
      result = std::fmod(w, kTurn);
    } else {
      // With v = 0, w = 0.785 and threshold 0.1, the free range 0.1 to 0.685 maps onto 0 to 0.785,
      // so 0.2 becomes about 0.134.
      result = std::fmod(v + (result - endOfV) * (w - v) / (startOfW - endOfV), kTurn);
    }
  }
  return snap;
}

void setRotationWithSnapping(ecs::Entity block, bool finish, entities::SceneEntitiesService& scene,
                             const settings::QORSettings& settings, bool syncSiblings, float angle) {
  auto& reg = scene.registry;
  if (!reg.valid(block)) return;
  const auto* euler = reg.tryGet<scene::EulerRotation>(block);
  const float current = euler != nullptr ? euler->value.z : 0.0f;
  const float raw = std::fmod(angle, kTurn);
  if (!reg.allOf<RotationSnappingData>(block)) {
    reg.emplace<RotationSnappingData>(block);
    reg.patch<RotationSnappingData>(block, [&](RotationSnappingData& data) {
      data.snapAngles = quarterTurnAngles();
      // The start equals this call's own angle, so the call that creates the data does not snap.
      data.angle = raw;
      data.pivot = {0.5f, 0.5f};
    });
  }
  const auto* own = reg.tryGet<RotationSnappingThreshold>(block);
  const float threshold = own != nullptr ? own->value : settings.rotationSnappingThreshold;
  float result = raw;
  reg.patch<RotationSnappingData>(block, [&](RotationSnappingData& data) {
    if (data.snapAngles.size() < 2) return;
    const RotationSnap snap = snapRotation(raw, data.angle, threshold, data.snapAngles);
    // Out of range, the raw angle is used and the previous snapped angles stay.
    if (!snap.inRange) return;
    data.snappedAngles.clear();
    if (snap.snappedTo) data.snappedAngles.push_back(*snap.snappedTo);
    result = snap.angle;
  });
  if (!(current == result)) {
    if (syncSiblings) {
      turnWithSiblings(scene, block, result);
    } else {
      layout::setRotation(scene, block, result);
    }
  }
  // Added even when the rotation did not change.
  if (finish && !reg.allOf<FinishSnappingTag>(block)) reg.emplace<FinishSnappingTag>(block);
}

}  // namespace qor::snapping
