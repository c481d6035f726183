// The document-wide properties of a scene block: its mode, page layout,
// design unit and font-size unit. Each read and write first checks the
// block, then answers "SCENE.NOT_VALID" for a block that is no scene.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/types/component_values.h"
#include "engine/result/result.h"
#include "engine/types/enums.h"

namespace qor::operations {

// "SCENE.NO_MODE" for a scene whose mode was never set.
Result<types::SceneMode> getSceneMode(core::ServiceRegistry& services, ecs::Entity scene);
Result<void> setSceneMode(core::ServiceRegistry& services, ecs::Entity scene, types::SceneMode mode);

Result<types::SceneLayout> getSceneLayout(core::ServiceRegistry& services, ecs::Entity scene);
// Re-arranges the scene's pages (see scene::SceneActions::setSceneLayout).
Result<void> setSceneLayout(core::ServiceRegistry& services, ecs::Entity scene, types::SceneLayout layout);

Result<types::DesignUnit> getDesignUnit(core::ServiceRegistry& services, ecs::Entity scene);
// Converts the root scene, whatever scene was given, to the unit (see
// scene::SceneActions::convertToDesignUnit); only the block check applies.
Result<void> setDesignUnit(core::ServiceRegistry& services, ecs::Entity scene, types::DesignUnit unit);

Result<types::FontUnit> getFontSizeUnit(core::ServiceRegistry& services, ecs::Entity scene);
Result<void> setFontSizeUnit(core::ServiceRegistry& services, ecs::Entity scene, types::FontUnit unit);

}  // namespace qor::operations
