#include "engine/runtime/document_model_hooks.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/content_fill.h"
#include "engine/designblocks/design_block_actions.h"
#include "engine/designblocks/page_block.h"
#include "engine/designblocks/timing.h"
#include "engine/editor/scene_serializer.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/text/template_strings_service.h"
#include "engine/types/uri.h"

namespace qor {
namespace {

Result<std::string> saveBlocks(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  return scene::SceneSerializationActions::saveBlocksToString(services, blocks);
}

Result<std::vector<ecs::Entity>> loadBlocks(core::ServiceRegistry& services, const std::string& text,
                                            const std::optional<std::string>& baseUri) {
  std::optional<types::URI> source;
  if (baseUri.has_value()) {
    Result<types::URI> parsed = types::URI::fromString(*baseUri);
    if (!parsed.hasValue()) return std::move(parsed).error();
    source = std::move(parsed).value();
  }
  return scene::SceneSerializationActions::loadBlocksFromString(services, text, source);
}

std::vector<std::pair<std::string, std::string>> templateVariables(core::ServiceRegistry& services) {
  std::vector<std::pair<std::string, std::string>> out;
  auto* templates = services.getService<templates::TemplateStringsService>();
  if (templates == nullptr) return out;
  for (const std::string& name : templates->findAllVariables()) {
    Result<std::string> value = templates->getVariable(name);
    if (value.hasValue()) out.emplace_back(name, std::move(value).value());
  }
  // The service keeps no order; a saved document should not change from one
  // save to the next.
  std::sort(out.begin(), out.end());
  return out;
}

void setTemplateVariable(core::ServiceRegistry& services, const std::string& name, const std::string& value) {
  if (auto* templates = services.getService<templates::TemplateStringsService>()) {
    templates->setVariable(name, value);
  }
}

}  // namespace

void installDocumentModelHooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    designblocks::setBlockDocumentFunctions({.save = &saveBlocks, .load = &loadBlocks});
    designblocks::DesignBlockUtils::installContentFillModeApplier();
    designblocks::setPageDurationFunction(&designblocks::DesignBlockUtils::computePageDuration);
    editor::setTemplateStringsAccess({.variables = &templateVariables, .setVariable = &setTemplateVariable});
  });
}

}  // namespace qor
