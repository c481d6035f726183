/*
 * Reads and replaces the whole string of a block's Text component in the scene's entity registry.
 * Both functions refuse an invalid block first, then one without that component, so neither ever
 * adds it. The write checks the length before it patches string and style runs together, so a
 * refused text leaves the block unchanged.
 */
#include "api/qor_block_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "api/qor_helpers.h"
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

QORResult<void> setBlockText(QOR& qor, Block block, const std::string& value) {
  auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (!entities.registry.allOf<designblocks::Text>(toEntity(block))) {
    return Error(ErrorId::BLOCK_PROPERTY_NOT_FOUND, {{"property", "text/text"}});
  }
  if (auto error = checkTextLength(qor, value.size())) return std::move(*error);
  entities.registry.patch<designblocks::Text>(toEntity(block), [&value](designblocks::Text& text) {
    text.text = value;
    const auto length = static_cast<std::int32_t>(value.size());
    std::vector<designblocks::TextRunProps> kept;
    for (auto run : text.textRuns) {
      // The start is clamped first because it is the lower bound for the end. With a new length of
      // 5, a run from 3 to 9 becomes 3 to 5, while 6 to 8 becomes 5 to 5 and is dropped.
      run.runStart = std::clamp(run.runStart, 0, length);
      run.runEnd = std::clamp(run.runEnd, run.runStart, length);
      if (run.runEnd > run.runStart) kept.push_back(std::move(run));
    }
    text.textRuns = std::move(kept);
  });
  return {};
}

}  // namespace qor
