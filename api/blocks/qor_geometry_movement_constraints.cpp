// Movement constraints of blocks, block types and the scene.
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/operations/movement_constraints.h"

namespace qor {

namespace {

// Builds one target per entry, in the given order. Duplicates are kept, and an empty list gives an
// empty list, so judging either is left to the editor functions.
std::vector<editor::MovementTarget> toTargets(const std::vector<std::variant<Block, std::string>>& targets) {
  std::vector<editor::MovementTarget> converted;
  converted.reserve(targets.size());
  for (const auto& target : targets) {
    // get_if yields null when the entry holds a string, which makes the std::get in the other
    // branch match the remaining alternative.
    if (const auto* block = std::get_if<Block>(&target)) {
      converted.emplace_back(toEntity(*block));
    } else {
      converted.emplace_back(toBlockTypeURI(std::get<std::string>(target)));
    }
  }
  return converted;
}

}  // namespace

QORResult<void> QORGeometryApi::setMovementConstraint(const std::vector<std::variant<Block, std::string>>& targets,
                                                      float value) {
  // An overshoot below 0, -infinity too, is refused first, by the
  // constraint's own test; a document holds one only as a finite number.
  if (!(value < 0.0f)) {
    if (auto error = isNotFinite(value)) return std::move(*error);
  }
  auto& scene = servicesOf(facade()).get<entities::SceneEntitiesService>();
  return toFacadeResult(editor::setMovementConstraint(scene, toTargets(targets), value));
}

QORResult<float> QORGeometryApi::getMovementConstraint(Block block) {
  return toFacadeResult(
      editor::getMovementConstraint(servicesOf(facade()).get<entities::SceneEntitiesService>(), toEntity(block)));
}

QORResult<void> QORGeometryApi::removeMovementConstraint(const std::vector<std::variant<Block, std::string>>& targets) {
  auto& scene = servicesOf(facade()).get<entities::SceneEntitiesService>();
  // Targets are converted as in setMovementConstraint, so a constraint is removed by naming the
  // same block or block type.
  return toFacadeResult(editor::removeMovementConstraint(scene, toTargets(targets)));
}

}  // namespace qor
