/*
 * Drops the variable from the template strings service, then walks the scene's text blocks in two
 * passes: one to collect, one to tag. An unknown name returns before anything is touched.
 */
#include "engine/operations/variable_removal.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/layout/layout_components.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/text_variables.h"

namespace qor::operations {

Result<void> removeVariable(core::ServiceRegistry& services, const std::string& name) {
  auto& variables = services.get<templates::TemplateStringsService>();
  if (auto found = variables.getVariable(name); !found.hasValue()) return found.error();
  variables.removeVariable(name);
  auto& scene = services.get<entities::SceneEntitiesService>().registry;
  const auto* texts = scene.findStorage<designblocks::Text>();
  if (texts == nullptr) return {};
  std::vector<ecs::Entity> showing;
  for (const ecs::Entity block : *texts) {
    // The test takes no variable name, so a text that shows only other variables is collected too.
    if (templates::containsVariableReference(scene.get<designblocks::Text>(block).text)) showing.push_back(block);
  }
  // Tagging waits until the walk over the Text storage has ended, because getOrEmplace changes the
  // registry.
  for (const ecs::Entity block : showing) scene.getOrEmplace<layout::NeedsLayoutTag>(block);
  return {};
}

}  // namespace qor::operations
