#include "engine/editor/text/text_cursor_queries.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <glm/glm.hpp>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_on_path.h"
#include "engine/editor/text/text_call_range.h"
#include "engine/editor/text/text_edit_system.h"
#include "engine/editor/text/text_call_start.h"
#include "engine/editor/text/text_range_context.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_character_ink_boxes.h"
#include "engine/text/text_character_ink_boxes_on_path.h"

namespace qor::editor {

namespace {

// The block being edited as text: the last entity of the edit state's
// storage; null when none is.
ecs::Entity textCursorEditedBlock(core::ServiceRegistry& services) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* states = registry.findStorage<text::TextEditingState>();
  if (states == nullptr || states->empty()) return ecs::nullEntity;
  return *states->begin();
}

// The ink boxes over the text as the pass that `fresh` witnesses laid it out.
Result<std::vector<types::CharacterInkBox>> laidOutInkBoxes(const entities::UpToDate& /*fresh*/,
                                                            core::ServiceRegistry& services,
                                                            const TextRangeContext& context, std::int32_t from,
                                                            std::int32_t to) {
  const ecs::Entity block = context.block;
  const auto shaped = textEditShapedText(services, block);
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* world = registry.tryGet<scene::LocalToWorld>(block);
  if (!shaped || world == nullptr) {
    return Error(ErrorId::BLOCK_ENTITY_NOT_LAID_OUT, {{"block", static_cast<std::int64_t>(block)}});
  }
  // Open bounds come from the selection while the block is edited, else
  // from the whole text.
  const TextCallRange range = resolveTextCallRange(context, from, to);
  const std::int32_t start = range.start();
  const std::int32_t end = range.end();
  // A range whose end lies before its start has no characters.
  if (end <= start) return std::vector<types::CharacterInkBox>{};
  const GraphemeTable table =
      shaped->text == context.text.text ? context.graphemes : textGraphemeBoundaries(services, shaped->text);
  const std::vector<std::int32_t>& offsets = *table;
  const glm::mat4& m = world->value;
  std::vector<types::CharacterInkBox> boxes;
  // Text on a path: the glyphs' ink where the path layout places them,
  // mapped to global coordinates as they are turned.
  const auto* onPath = registry.tryGet<designblocks::TextOnPathContours>(block);
  const designblocks::Text& props = context.text;
  if (onPath != nullptr && props.baselinePath) {
    for (const text::LocalCharacterInkBox& box : text::characterInkBoxesOnPath(
             *shaped, onPath->measured, designblocks::textOnPathAlignmentOf(props), offsets, start, end, m)) {
      boxes.push_back(box.hasInk
                          ? types::CharacterInkBox{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0, box.baselineY}
                          : types::CharacterInkBox{});
    }
    return boxes;
  }
  const std::vector<text::LocalCharacterInkBox> local = text::characterInkBoxes(*shaped, offsets, start, end);
  boxes.reserve(local.size());
  for (const text::LocalCharacterInkBox& box : local) {
    if (!box.hasInk) {
      boxes.emplace_back();
      continue;
    }
    glm::vec2 low(std::numeric_limits<float>::infinity());
    glm::vec2 high(-std::numeric_limits<float>::infinity());
    for (const glm::vec2 corner :
         {glm::vec2(box.x0, box.y0), glm::vec2(box.x1, box.y0), glm::vec2(box.x1, box.y1), glm::vec2(box.x0, box.y1)}) {
      const glm::vec4 mapped = m * glm::vec4(corner, 0.0f, 1.0f);
      low = glm::min(low, glm::vec2(mapped));
      high = glm::max(high, glm::vec2(mapped));
    }
    const glm::vec4 baseline = m * glm::vec4(0.0f, box.baselineY, 0.0f, 1.0f);
    boxes.push_back({low.x, low.y, high.x - low.x, high.y - low.y, baseline.y});
  }
  return boxes;
}

}  // namespace

std::optional<std::array<std::int32_t, 2>> textCursorRange(core::ServiceRegistry& services) {
  const ecs::Entity block = textCursorEditedBlock(services);
  if (block == ecs::nullEntity) return std::nullopt;
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const text::TextEditingState& state = registry.get<text::TextEditingState>(block);
  if (state.selectionRange.from != state.selectionRange.to) {
    return std::array<std::int32_t, 2>{state.selectionRange.from, state.selectionRange.to};
  }
  return std::array<std::int32_t, 2>{state.cursorPosition, state.cursorPosition};
}

Result<void> setTextCursorRange(core::ServiceRegistry& services, std::int32_t from, std::int32_t to) {
  const ecs::Entity block = textCursorEditedBlock(services);
  if (block == ecs::nullEntity) return Error(ErrorId::BLOCK_TEXT_NO_BLOCK_BEING_EDITED);
  std::int32_t max = 0;
  if (const auto shaped = textEditShapedText(services, block)) {
    max = std::max<std::int32_t>(static_cast<std::int32_t>(shaped->caretPositions.size()) - 1, 0);
  }
  std::int32_t start = 0;
  std::int32_t end = max;
  if (from != -1 || to != -1) {
    start = from == -1 ? 0 : from;
    end = to == -1 ? max : to;
    if (from < -1 || end < 0) {
      return Error(ErrorId::BLOCK_TEXT_RANGE_NEGATIVE, {{"from", std::int64_t{start}}, {"to", std::int64_t{end}}});
    }
    if (end < start) {
      return Error(ErrorId::BLOCK_TEXT_RANGE_INVALID_ORDER, {{"from", std::int64_t{start}}, {"to", std::int64_t{end}}});
    }
    if (end > max) {
      start = std::max(std::min(start, max), 0);
      end = max;
    }
  }
  auto& main = services.get<entities::MainEntitiesService>();
  const ecs::Entity command = main.registry.create();
  main.registry.emplace<text::SetSelectionRange>(command, text::SetSelectionRange{start, end});
  services.get<commands::CommandQueue>().enqueue(commands::CommandBuffer{command});
  return {};
}

glm::vec2 textCursorScreenPosition(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>();
  return getSingletonComponent<editor::EditorState>(main.registry).textCursorScreenPosition;
}

Result<std::vector<types::CharacterInkBox>> textCharacterInkBoxes(core::ServiceRegistry& services, ecs::Entity block,
                                                                  std::int32_t from, std::int32_t to) {
  QOR_TRY(const LaidOutTextCall call, startLaidOutTextCall(services, block, from, to, ""));
  return laidOutInkBoxes(call.fresh, services, call.context, from, to);
}

}  // namespace qor::editor
