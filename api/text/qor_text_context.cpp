/*
 * Adapts facade calls to the editor's text functions by turning the QOR object into its services
 * and block ids into entities. A text operation starts with one of the two validating calls and
 * passes what it gets to the later steps: a TextRangeContext goes to commitText, a TextRangeView
 * to the functions that read or edit the stored text. Block colours skip that preparation and go
 * straight to the scene's registry.
 */
#include "api/text/qor_text_context.h"

#include <utility>

#include "api/base/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/editor/text/text_call_start.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/editor/text/text_runs.h"
#include "engine/entities/entities_service.h"

namespace qor {

QORResult<editor::TextRangeContext> validateAndPrepareForTextAPI(QOR& api, Block block, std::int32_t from,
                                                                 std::int32_t to, const std::string& scope) {
  return editor::startTextCall(servicesOf(api), toEntity(block), from, to, scope);
}

QORResult<editor::TextRangeView> validateAndPrepareForTextRunsAPI(QOR& api, Block block, std::int32_t from,
                                                                  std::int32_t to, const std::string& scope) {
  return editor::startTextRunsCall(servicesOf(api), toEntity(block), from, to, scope);
}

void commitText(QOR& api, const editor::TextRangeContext& context) {
  editor::commitText(servicesOf(api), context);
}

const designblocks::Text& storedText(QOR& api, const editor::TextRangeView& view) {
  return editor::storedText(servicesOf(api), view);
}

void editStoredText(QOR& api, const editor::TextRangeView& view,
                    const std::function<void(designblocks::Text&)>& edit) {
  editor::editStoredText(servicesOf(api), view, edit);
}

// Returns before editStoredText for an empty range, so a caret, say s = e = 3, starts no edit at
// all. Otherwise the runs are visited inside one editStoredText call, which makes a change over
// several runs one edit. True means the range wasn't empty, not that a value differs.
bool editRunsOfRange(QOR& api, const editor::TextRangeView& view, std::int32_t s, std::int32_t e,
                     const std::function<void(designblocks::TextRunProps&)>& visit) {
  if (s == e) return false;
  editStoredText(api, view, [&](designblocks::Text& text) { editor::forEachTextRunInRange(text, s, e, visit); });
  return true;
}

types::Color getTextBlockColor(QOR& api, Block block) {
  return editor::getTextBlockColor(servicesOf(api).get<entities::SceneEntitiesService>().registry, toEntity(block));
}

void setTextBlockColor(QOR& api, Block block, const types::Color& color) {
  editor::setTextBlockColor(servicesOf(api).get<entities::SceneEntitiesService>().registry, toEntity(block), color);
}

std::optional<float> textPixelFontDpi(QOR& api) { return editor::textPixelFontDpi(servicesOf(api)); }

void markTextStyleSynced(QOR& api, Block block, const std::string& key, std::function<void(Block)> redo) {
  // The wrapper takes redo over by move and so doesn't depend on the caller's copy; it also turns
  // the entity it is given back into a block id.
  editor::markTextStyleSynced(servicesOf(api), toEntity(block), key,
                              [redo = std::move(redo)](ecs::Entity other) { redo(toBlock(other)); });
}

}  // namespace qor
