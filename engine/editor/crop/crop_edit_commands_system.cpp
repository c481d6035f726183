#include "engine/editor/crop/crop_edit_commands_system.h"

#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/commands/command.h"
#include "engine/commands/command_system.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fit.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/system_pass.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/operations/crop_resize.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// The block a crop command works on, or the error to answer it with.
struct CropTarget {
  ecs::Entity block = ecs::nullEntity;
  std::optional<ErrorId> error;
};

CropTarget findCropTarget(const entities::SceneEntitiesService& entities) {
  const auto* selected = entities.registry.findStorage<selection::SelectedTag>();
  if (selected == nullptr || selected->empty()) return {ecs::nullEntity, ErrorId::EDITOR_CROP_NO_SELECTED_ELEMENT};
  const ecs::Entity block = selected->at(selected->size() - 1);
  if (!db::DesignBlockUtils::isCroppable(entities, block)) {
    return {ecs::nullEntity, ErrorId::EDITOR_CROP_ELEMENT_NOT_CROPPABLE};
  }
  return {block, std::nullopt};
}

void setTranslation(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, ecs::Entity block,
                    const glm::vec2& origin) {
  const auto* frame = entities.registry.tryGet<db::DesignBlockFrame>(block);
  if (frame == nullptr) return;
  const glm::vec2 size{frame->dimensions.x, frame->dimensions.y};
  const types::Crop crop = cropOf(entities.registry, block);
  applyEditedCrop(services, entities, block, crop, cropMovedTo(crop, origin, size));
}

// The crop-aware resize reads the laid-out frame: the height is set in a
// second pass, after the width.
Result<void> setAreaSize(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, ecs::Entity block,
                         const glm::vec2& size) {
  entities.registry.remove<db::FixedAspectRatioTag, db::FixedSizeTag>(block);
  auto& blocks = services.get<db::DesignBlocksRegistry>();
  auto& main = services.get<entities::MainEntitiesService>();
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, true));
  layout::resizeWidth(blocks, main, entities, db::LaidOutScene(fresh, entities.registry), block, true, false, size.x);
  // Again for the height: the width's resize made the frame stale.
  QOR_TRY(const entities::UpToDate widened, entities::bringSceneUpToDate(services, true));
  layout::resizeHeight(blocks, main, entities, db::LaidOutScene(widened, entities.registry), block, true, false,
                       size.y);
  return {};
}

// Answers every committed command of type T: `apply` with the target, or
// the target's error with the operation named in its hint.
template <typename T, typename Apply>
void answerEach(core::ServiceRegistry& services, const char* operation, Apply apply) {
  auto& main = services.get<entities::MainEntitiesService>();
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto view = main.registry.view<T, commands::CommittedTag>();
  const std::vector<ecs::Entity> committed(view.begin(), view.end());
  for (const ecs::Entity command : committed) {
    if (!main.registry.valid(command) || !main.registry.allOf<T, commands::CommittedTag>(command)) continue;
    main.registry.remove<commands::CommittedTag>(command);
    const CropTarget target = findCropTarget(entities);
    if (target.error) {
      commands::fail(main, command, *target.error, {{"operation", std::string(operation)}});
      continue;
    }
    // Answered first: the area size runs the engine's systems, whose
    // callback system would take a command without an answer for one that
    // no system handled. A command is the host's operation: it is applied
    // at a door of the frame's pass.
    const T request = main.registry.get<T>(command);
    commands::succeed(main, command, ecs::MetaAny());
    const entities::SystemPassDoor door(services);
    apply(target.block, request);
  }
}

}  // namespace

void CropEditCommandsSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  answerEach<SetAbsoluteCropTranslation>(
      registry, "SetAbsoluteCropTranslation",
      [&](ecs::Entity block, const SetAbsoluteCropTranslation& c) { setTranslation(registry, entities, block, c.value); });
  answerEach<SetCropAreaSize>(registry, "setCropAreaSize", [&](ecs::Entity block, const SetCropAreaSize& c) {
    // The command was answered already; a refused pass leaves the size.
    (void)setAreaSize(registry, entities, block, c.size);
  });
}

}  // namespace qor::editor
