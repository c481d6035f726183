// The variables of text templates, by name, as the host sets and reads them.
#include <utility>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/text/emoji_variation_selectors.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/text_service.h"

namespace qor {

QORResult<void> QOR::setVariableString(const std::string& name, const std::string& value) {
  if (auto error = checkTextLength(*this, value.size())) return std::move(*error);
  // A value is drawn as text: stray variation selectors go as in typed text.
  auto* textService = getServices().getService<text::ITextService>();
  getServices().get<templates::TemplateStringsService>().setVariable(
      name, textService != nullptr ? utils::sanitizeEmojiVariationSelectors(*textService, value) : value);
  return {};
}

QORResult<std::string> QOR::getVariableString(const std::string& name) {
  auto value = getServices().get<templates::TemplateStringsService>().getVariable(name);
  if (!value.hasValue()) return value.error();
  return std::move(value).value();
}

std::vector<std::string> QOR::findAllVariables() {
  return getServices().get<templates::TemplateStringsService>().findAllVariables();
}

QORResult<void> QOR::removeVariable(const std::string& name) {
  auto& variables = getServices().get<templates::TemplateStringsService>();
  if (auto found = variables.getVariable(name); !found.hasValue()) return found.error();
  variables.removeVariable(name);
  return {};
}

QORResult<bool> QOR::referencesAnyVariables(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* text = entities.registry.tryGet<designblocks::Text>(toEntity(block));
  if (text == nullptr) return false;
  // A placeholder opens with "{{" and closes with a later "}}"; what it
  // names is not looked at.
  const auto open = text->text.find("{{");
  return open != std::string::npos && text->text.find("}}", open) != std::string::npos;
}

}  // namespace qor
