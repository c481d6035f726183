/*
 * Resolves the block id to its entity and returns the string held in that entity's text component;
 * an invalid id and a block without the component each come back as an error of their own.
 */
#include "api/text/qor_block_text.h"

#include <utility>

#include "api/base/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/text_block_kinds.h"

namespace qor {

QORResult<std::string> getBlockText(QOR& qor, Block block) {
  const auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* text = entities.registry.tryGet<designblocks::Text>(toEntity(block));
  if (text == nullptr) return Error(ErrorId::BLOCK_PROPERTY_NOT_FOUND, {{"property", "text/text"}});
  return text->text;
}

}  // namespace qor
