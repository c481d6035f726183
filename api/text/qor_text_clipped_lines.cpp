/*
 * Fetches the shaped text that the text edit system has for the block and looks for a line marked
 * hidden.
 */
#include "api/text/qor_text_clipped_lines.h"

#include <algorithm>
#include <optional>

#include "api/base/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/editor/text/text_edit_system.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/text/shaped_text_block.h"

namespace qor {

QORResult<bool> hasClippedTextLines(QOR& api, Block block) {
  auto& services = servicesOf(api);
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // Validity is tested first, so the component is looked up just for a live entity; both failures
  // give the same error.
  if (!registry.valid(toEntity(block)) || !registry.allOf<designblocks::Text>(toEntity(block))) {
    return Error(ErrorId::BLOCK_NOT_A_TEXT_BLOCK, {{"block", block}});
  }
  const std::shared_ptr<const text::ShapedTextBlock> shaped = editor::textEditShapedText(services, toEntity(block));
  if (!shaped) return false;
  // Stops at the first hidden line; an empty line list gives false.
  return std::any_of(shaped->lines.begin(), shaped->lines.end(), [](const auto& line) { return line.isHidden; });
}

}  // namespace qor
