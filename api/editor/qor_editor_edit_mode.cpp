// The editor's edit mode as the host names it.
#include "api/qor.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"

namespace qor {

std::string QOREditorApi::getEditMode() {
  auto& main = servicesOf(facade()).get<entities::MainEntitiesService>();
  return editor::editModeName(getSingletonComponent<editor::EditorState>(main.registry));
}

void QOREditorApi::setEditMode(const std::string& mode, const std::string& base) {
  auto& main = servicesOf(facade()).get<entities::MainEntitiesService>();
  auto& scene = servicesOf(facade()).get<entities::SceneEntitiesService>();
  editor::setEditMode(main.registry, scene.registry, mode,
                      base.empty() ? std::nullopt : std::optional<std::string>(base));
}

}  // namespace qor
