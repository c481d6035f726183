// The variables of text templates, by name, as the host sets and reads them.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/operations/variable_removal.h"
#include "engine/settings/list_length_limit.h"
#include "engine/text/emoji_variation_selectors.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/text_service.h"

namespace qor {

QORResult<void> QORVariablesApi::setVariableString(const std::string& name, const std::string& value) {
  if (auto error = checkTextLength(facade(), value.size())) return std::move(*error);
  const std::string_view written[] = {value};
  if (auto error = checkWrittenLength(facade(), "variable value", written)) return std::move(*error);
  // A saved document's texts end at U+0000 as they load.
  if (auto error = checkStoredString(facade(), "variable name", name)) return std::move(*error);
  if (auto error = checkStoredString(facade(), "variable value", value)) return std::move(*error);
  if (auto error = checkNameLength(facade(), "variable name", name)) return std::move(*error);
  // A new name lengthens the list of variables a document keeps.
  auto& variables = servicesOf(facade()).get<templates::TemplateStringsService>();
  if (!variables.hasVariable(name)) {
    if (auto error = checkListLength(facade(), settings::kVariablesList, variables.variableCount() + 1)) {
      return std::move(*error);
    }
  }
  // A value is drawn as text: stray variation selectors go as in typed text.
  auto* textService = servicesOf(facade()).getService<text::ITextService>();
  variables.setVariable(
      name, textService != nullptr ? utils::sanitizeEmojiVariationSelectors(*textService, value) : value);
  return {};
}

QORResult<std::string> QORVariablesApi::getVariableString(const std::string& name) {
  auto value = servicesOf(facade()).get<templates::TemplateStringsService>().getVariable(name);
  if (!value.hasValue()) return value.error();
  return std::move(value).value();
}

std::vector<std::string> QORVariablesApi::findAllVariables() {
  return servicesOf(facade()).get<templates::TemplateStringsService>().findAllVariables();
}

QORResult<void> QORVariablesApi::removeVariable(const std::string& name) {
  return toFacadeResult(operations::removeVariable(servicesOf(facade()), name));
}

QORResult<bool> QORVariablesApi::referencesAnyVariables(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* text = entities.registry.tryGet<designblocks::Text>(toEntity(block));
  if (text == nullptr) return false;
  // A placeholder opens with "{{" and closes with a later "}}"; what it
  // names is not looked at.
  const auto open = text->text.find("{{");
  return open != std::string::npos && text->text.find("}}", open) != std::string::npos;
}

}  // namespace qor
