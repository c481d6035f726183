// The interactions of the transform editing system, one file each; they
// share the facts the system gathers once per update.
#pragma once

#include <string>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/types/enums.h"

namespace qor::core {
class ServiceRegistry;
}
namespace qor::settings {
struct QORSettings;
}

namespace qor::editor {

struct TransformEditFrame {
  core::ServiceRegistry& services;
  entities::SceneEntitiesService& entities;
  const settings::QORSettings& settings;
  // The edit list, the block selected last first.
  std::vector<ecs::Entity> blocks;
  bool pageDrag = false;
  bool cropContain = false;
  types::ContentFillMode fillMode = types::ContentFillMode::Crop;
};

void runMoveInteraction(const TransformEditFrame& frame);
void runResizeInteraction(const TransformEditFrame& frame);
void runRotateInteraction(const TransformEditFrame& frame);
void runAutomaticTextSize(const TransformEditFrame& frame);

// Asks for an undo step named `name` on the scene entity.
void requestHistoryStep(entities::SceneEntitiesService& entities, ecs::Entity sceneBlock, const std::string& name);
// Logs a skipped frame at the debug level.
void logSkippedFrame(core::ServiceRegistry& services, const char* interaction);

}  // namespace qor::editor
