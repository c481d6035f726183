// The text cursor of the text edit mode as the host reads and moves it, the
// text edit queries answered in an update, and the ink boxes of characters.
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "api/qor_text_context.h"
#include "api/qor_text_editing_range.h"
#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_on_path.h"
#include "engine/editor/text_edit_system.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/runtime/engine.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_character_ink_boxes.h"
#include "engine/text/text_character_ink_boxes_on_path.h"
#include "engine/types/character_ink_box.h"

namespace qor {

namespace {

// The block being edited as text: the last entity of the edit state's
// storage; null when none is.
ecs::Entity textCursorEditedBlock(QOR& api) {
  // Editing state sits on entities of the scene registry, not in the main registry that holds
  // commands and the editor singleton.
  const auto& registry = api.getServices().get<entities::SceneEntitiesService>().registry;
  const auto* states = registry.findStorage<text::TextEditingState>();
  // The storage may not exist at all, or may exist with no entity in it. Both mean nothing is
  // being edited, and the second test keeps the dereference of begin() below valid.
  if (states == nullptr || states->empty()) return ecs::nullEntity;
  return *states->begin();
}

// Runs a text edit query through one update; {0, 0} when nothing answered.
template <typename Query>
std::array<float, 2> askTextEditRange(QOR& api, const std::string& key) {
  // Shared ownership lets the callback write its answer even if it runs after this function has
  // returned; a reference to a local would dangle then.
  auto kept = std::make_shared<std::array<float, 2>>(std::array<float, 2>{0.0f, 0.0f});
  const commands::Arguments arguments{ecs::MetaAny(Query{})};
  // The result callback only copies an answer out. A failed query or a value of another type
  // leaves the zeros in place, so the caller cannot tell "no answer" from a real {0, 0}.
  auto queued = api.getEngine().execute(key, arguments, [kept](const Result<ecs::MetaAny>& result) {
    if (!result) return;
    if (const auto* value = result.value().tryCast<std::array<float, 2>>()) *kept = *value;
  });
  // The queued query is answered by running a whole engine update, so calling this advances the
  // engine and is more than a plain read. If queueing failed, no update is run.
  if (queued) api.getEngine().update();
  return *kept;
}

}  // namespace

// Gives nullopt when no block is edited, which differs from a cursor without a selection: that
// comes back as a range with equal ends.
std::optional<std::array<std::int32_t, 2>> QOR::getTextCursorRange() {
  const ecs::Entity block = textCursorEditedBlock(*this);
  if (block == ecs::nullEntity) return std::nullopt;
  const auto& registry = getServices().get<entities::SceneEntitiesService>().registry;
  const text::TextEditingState& state = registry.get<text::TextEditingState>(block);
  // A selection from 2 to 5 gives {2, 5}. With equal ends the selection says nothing, and a cursor
  // at 4 gives {4, 4} from cursorPosition instead.
  if (state.selectionRange.from != state.selectionRange.to) {
    return std::array<std::int32_t, 2>{state.selectionRange.from, state.selectionRange.to};
  }
  return std::array<std::int32_t, 2>{state.cursorPosition, state.cursorPosition};
}

// In both bounds -1 means open: the start of the text for from, its end for to. The checks run in
// a fixed order, negative, then reversed, then beyond the end, and only the last is corrected
// silently instead of refused.
QORResult<void> QOR::setTextCursorRange(std::int32_t from, std::int32_t to) {
  const ecs::Entity block = textCursorEditedBlock(*this);
  if (block == ecs::nullEntity) return Error(ErrorId::BLOCK_TEXT_NO_BLOCK_BEING_EDITED);
  // The highest cursor position is one less than the number of caret positions: 6 carets give 5.
  // The size is made signed before subtracting, so an empty list gives -1, raised to 0, and not a
  // huge unsigned value. Without shaped text max stays 0.
  std::int32_t max = 0;
  if (const auto shaped = editor::textEditShapedText(getServices(), block)) {
    max = std::max<std::int32_t>(static_cast<std::int32_t>(shaped->caretPositions.size()) - 1, 0);
  }
  std::int32_t start = 0;
  std::int32_t end = max;
  // With both bounds -1 the defaults stand and the whole text, 0 to max, is selected without
  // further checks.
  if (from != -1 || to != -1) {
    start = from == -1 ? 0 : from;
    end = to == -1 ? max : to;
    // An open from has become 0 by now, so the raw from is tested for values below -1, while end
    // is tested after its own -1 was replaced by max.
    if (from < -1 || end < 0) {
      return Error(ErrorId::BLOCK_TEXT_RANGE_NEGATIVE, {{"from", std::int64_t{start}}, {"to", std::int64_t{end}}});
    }
    // This compares before clamping. With max 5, from 8 and to -1 gives start 8 and end 5 and is
    // refused, while from 8 and to 9 passes and is clamped below.
    if (end < start) {
      return Error(ErrorId::BLOCK_TEXT_RANGE_INVALID_ORDER,
                   {{"from", std::int64_t{start}}, {"to", std::int64_t{end}}});
    }
    // An end past the text is pulled back and takes start with it: with max 5, the range 3 to 9
    // becomes 3 to 5, and 8 to 9 becomes 5 to 5.
    if (end > max) {
      start = std::max(std::min(start, max), 0);
      end = max;
    }
  }
  // The change travels as a command entity in the main registry. The editing state is not touched
  // here, so getTextCursorRange may still report the old range until the queue has been processed.
  auto& main = getServices().get<entities::MainEntitiesService>();
  const ecs::Entity command = main.registry.create();
  main.registry.emplace<text::SetSelectionRange>(command, text::SetSelectionRange{start, end});
  getServices().get<commands::CommandQueue>().enqueue(commands::CommandBuffer{command});
  return {};
}

// Reads the stored position without checking that a block is being edited, so the value is
// whatever the editor state holds at the moment.
float QOR::getTextCursorPositionInScreenSpaceX() {
  auto& main = getServices().get<entities::MainEntitiesService>();
  return getSingletonComponent<editor::EditorState>(main.registry).textCursorScreenPosition.x;
}

float QOR::getTextCursorPositionInScreenSpaceY() {
  auto& main = getServices().get<entities::MainEntitiesService>();
  return getSingletonComponent<editor::EditorState>(main.registry).textCursorScreenPosition.y;
}

// Runs an engine update to get its answer, see askTextEditRange; the two getters above only read
// stored state.
std::array<float, 2> QOR::unstable_getCursorPosition() {
  return askTextEditRange<text::GetTextCursorPosition>(*this, "qor/text/getTextCursorPosition");
}

std::array<float, 2> QOR::unstable_getCompositionRange() {
  return askTextEditRange<text::GetCompositionRange>(*this, "qor/text/getCompositionRange");
}

QORResult<std::vector<types::CharacterInkBox>> QOR::getTextCharacterInkBoxes(Block block, std::int32_t from,
                                                                             std::int32_t to) {
  // Checks the block and the bounds first; the context it returns also carries the text and its
  // grapheme boundaries used below.
  auto context = validateAndPrepareForTextAPI(*this, block, from, to, "");
  if (!context) return context.error();
  const auto shaped = editor::textEditShapedText(getServices(), toEntity(block));
  const auto& registry = getServices().get<entities::SceneEntitiesService>().registry;
  // The boxes are reported in global coordinates, so a block without a world transform fails just
  // like one without shaped text.
  const auto* world = registry.tryGet<scene::LocalToWorld>(toEntity(block));
  if (!shaped || world == nullptr) return Error(ErrorId::BLOCK_ENTITY_NOT_LAID_OUT, {{"block", block}});
  // Open bounds come from the selection while the block is edited, else
  // from the whole text.
  const TextAPIRange range = getTextEditingStateForRange(*context, from, to);
  const std::int32_t start = range.start();
  const std::int32_t end = range.end();
  // A range whose end lies before its start has no characters.
  if (end <= start) return std::vector<types::CharacterInkBox>{};
  // The offsets must index the very string that was shaped. The prepared boundaries are reused
  // when both strings are equal, otherwise they are computed again for the shaped one.
  const std::vector<std::int32_t> offsets =
      shaped->text == context->text.text ? context->graphemeBoundaries : textGraphemeBoundaries(getServices(), shaped->text);
  const glm::mat4& m = world->value;
  std::vector<types::CharacterInkBox> boxes;
  // Text on a path: the glyphs' ink where the path layout places them,
  // mapped to global coordinates as they are turned.
  const auto* onPath = registry.tryGet<designblocks::TextOnPathContours>(toEntity(block));
  const designblocks::Text& props = context->text;
  // Both are needed: measured contours alone do not put the text on a path while baselinePath is
  // unset.
  if (onPath != nullptr && props.baselinePath) {
    for (const text::LocalCharacterInkBox& box : text::characterInkBoxesOnPath(
             *shaped, onPath->measured, designblocks::textOnPathAlignmentOf(props), offsets, start, end, m)) {
      // These boxes already include the matrix m, so only corners are turned into position and
      // size: x0 10 and x1 14 give x 10 and width 4.
      boxes.push_back(box.hasInk ? types::CharacterInkBox{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0,
                                                          box.baselineY}
                                 : types::CharacterInkBox{});
    }
    return boxes;
  }
  const std::vector<text::LocalCharacterInkBox> local = text::characterInkBoxes(*shaped, offsets, start, end);
  boxes.reserve(local.size());
  for (const text::LocalCharacterInkBox& box : local) {
    // A character without ink still gets an empty box, so the results stay in step with the
    // entries of local.
    if (!box.hasInk) {
      boxes.emplace_back();
      continue;
    }
    // Starting from infinities makes the first mapped corner set both limits. All four corners are
    // mapped because a rotation can make any of them the extreme one: a 10 by 4 box turned by 90
    // degrees comes out 4 wide and 10 high.
    glm::vec2 low(std::numeric_limits<float>::infinity());
    glm::vec2 high(-std::numeric_limits<float>::infinity());
    for (const glm::vec2 corner : {glm::vec2(box.x0, box.y0), glm::vec2(box.x1, box.y0), glm::vec2(box.x1, box.y1),
                                   glm::vec2(box.x0, box.y1)}) {
      const glm::vec4 mapped = m * glm::vec4(corner, 0.0f, 1.0f);
      low = glm::min(low, glm::vec2(mapped));
      high = glm::max(high, glm::vec2(mapped));
    }
    const glm::vec4 baseline = m * glm::vec4(0.0f, box.baselineY, 0.0f, 1.0f);
    boxes.push_back({low.x, low.y, high.x - low.x, high.y - low.y, baseline.y});
  }
  return boxes;
}

}  // namespace qor
