// The text cursor of the text edit mode as the host reads and moves it, the
// text edit queries answered in an update, and the ink boxes of characters.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/commands/command.h"
#include "engine/editor/text/text_cursor_queries.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/runtime/engine.h"

namespace qor {

namespace {

// Runs a text edit query through one update; {0, 0} when nothing answered.
template <typename Query>
std::array<float, 2> askTextEditRange(QOR& api, const std::string& key) {
  // Shared with the result callback, which keeps its own reference: should it run after this
  // function has returned, it still writes to live memory.
  auto kept = std::make_shared<std::array<float, 2>>(std::array<float, 2>{0.0f, 0.0f});
  const commands::Arguments arguments{ecs::MetaAny(Query{})};
  auto queued = api.getEngine().execute(key, arguments, [kept](const Result<ecs::MetaAny>& result) {
    // A failed result, or below a value of another type, leaves the zeros in place.
    if (!result) return;
    if (const auto* value = result.value().tryCast<std::array<float, 2>>()) *kept = *value;
  });
  // The query is only queued by execute, and this update lets it be answered before the value is
  // read. It is an update of the engine itself, so these getters do more than read.
  if (queued) api.getEngine().update();
  // The zeros also stand for a missing answer, so a caller can't tell that from a real {0, 0}.
  return *kept;
}

}  // namespace

std::optional<std::array<std::int32_t, 2>> QORTextCursorApi::getTextCursorRange() {
  return editor::textCursorRange(servicesOf(facade()));
}

QORResult<void> QORTextCursorApi::setTextCursorRange(std::int32_t from, std::int32_t to) {
  return editor::setTextCursorRange(servicesOf(facade()), from, to);
}

// Works out the whole position and keeps x; the y getter does so again. A host that wants a
// matching pair should read both with no change in between.
float QORTextCursorApi::getTextCursorPositionInScreenSpaceX() {
  return editor::textCursorScreenPosition(servicesOf(facade())).x;
}

float QORTextCursorApi::getTextCursorPositionInScreenSpaceY() {
  return editor::textCursorScreenPosition(servicesOf(facade())).y;
}

// The query type and the key have to belong together: the type is sent as the argument, the key
// picks the command.
std::array<float, 2> QORTextCursorApi::unstable_getCursorPosition() {
  return askTextEditRange<text::GetTextCursorPosition>(facade(), "qor/text/getTextCursorPosition");
}

std::array<float, 2> QORTextCursorApi::unstable_getCompositionRange() {
  return askTextEditRange<text::GetCompositionRange>(facade(), "qor/text/getCompositionRange");
}

QORResult<std::vector<types::CharacterInkBox>> QORTextCursorApi::getTextCharacterInkBoxes(Block block,
                                                                                          std::int32_t from,
                                                                                          std::int32_t to) {
  return editor::textCharacterInkBoxes(servicesOf(facade()), toEntity(block), from, to);
}

}  // namespace qor
