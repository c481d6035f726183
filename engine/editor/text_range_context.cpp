/*
 * Turns a text block and a pair of host indices into a checked working copy, and carries an edit
 * of it back. An edit calls readTextRange or prepareStoredTextRange, changes the text in the
 * returned context by byte offset and hands the context to commitText. Both entry points end in
 * readRange, so they share its range rules. The context holds copies: it does not follow later
 * changes of the block, and the block's text stays as it was until commitText. The colour, dpi and
 * synchronisation helpers stand apart from that path.
 */
#include "engine/editor/text_range_context.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/designblocks/blocks/text/text_recolouring.h"
#include "engine/designblocks/blocks/text/text_update_marks.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/block_checks.h"
#include "engine/scene/scene_queries.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/text_service.h"
#include "engine/text/text_variables.h"

namespace qor::editor {

namespace {

// In UTF-8 each byte that is not of the form 10xxxxxx starts a code point, so its index is a
// boundary. "aé" takes three bytes and gives 0, 1, 3; the empty text gives just 0.
std::vector<std::int32_t> codePointBoundaries(const std::string& text) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(static_cast<std::int32_t>(i));
  }
  out.push_back(static_cast<std::int32_t>(text.size()));
  return out;
}

// Drops the offsets strictly inside each variable reference of the text, so
// that a reference counts as one character.
void keepVariableReferencesWhole(core::ServiceRegistry& services, const std::string& text,
                                 std::vector<std::int32_t>& boundaries) {
  if (!templates::containsVariableReference(text)) return;
  // An engine without the service gets this default-constructed one, so the lookup below runs
  // either way. Only the positions of the references are used here, not the resolved text.
  const templates::TemplateStringsService none;
  const auto* variables = services.getService<templates::TemplateStringsService>();
  const templates::TextVariableResult found =
      templates::resolveTextVariables(variables != nullptr ? *variables : none, text, {}, false);
  for (const templates::VariableReference& reference : found.references) {
    const std::int32_t start = reference.start;
    const std::int32_t end = reference.start + reference.length;
    // Both comparisons are strict, so the offsets before and after the reference stay. In
    // "a{{x}}b" the reference covers bytes 1 to 6, and 0 to 7 shrinks to 0, 1, 6, 7.
    std::erase_if(boundaries, [&](std::int32_t b) { return b > start && b < end; });
  }
}

// The context of the block's text as it is now, with the range checked.
Result<TextRangeContext> readRange(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                   std::int32_t to) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const auto* text = entities.registry.tryGet<designblocks::Text>(block);
  if (text == nullptr) return Error(ErrorId::BLOCK_NOT_A_TEXT_BLOCK_SIMPLE);
  TextRangeContext context{block, *text, textGraphemeBoundaries(services, text->text), std::nullopt};
  if (const auto* state = entities.registry.tryGet<text::TextEditingState>(block)) {
    context.editingState = *state;
  }
  // With three graphemes the last index is 3, the end of the text. A range 3 to 3 passes as an
  // empty one, 4 is refused as `from`, and 2 to 1 is refused for its `to`. A negative bound passes
  // unchecked and is left for the caller to read as open; it must not reach byteAt, which indexes
  // without a check.
  const std::int32_t last = context.maxGraphemeIndex();
  if (from >= 0 && from > last) return Error(ErrorId::BLOCK_TEXT_RANGE_FROM_OUT_OF_RANGE);
  if (to >= 0 && (to < from || to > last)) return Error(ErrorId::BLOCK_TEXT_RANGE_TO_OUT_OF_RANGE);
  return context;
}

}  // namespace

std::vector<std::int32_t> textGraphemeBoundaries(core::ServiceRegistry& services, const std::string& text) {
  std::vector<std::int32_t> boundaries;
  if (auto* textService = services.getService<text::ITextService>())
    boundaries = textService->getGraphemeBoundaries(text);
  // A table that does not run from 0 to the text's byte length would break the index rules that
  // maxGraphemeIndex and byteAt rest on, so it is replaced as a whole. This also covers an engine
  // without a text service, which leaves the table empty.
  if (boundaries.empty() || boundaries.front() != 0 || boundaries.back() != static_cast<std::int32_t>(text.size())) {
    boundaries = codePointBoundaries(text);
  }
  // This comes after the fallback, so placeholders are single units whichever table is used.
  keepVariableReferencesWhole(services, text, boundaries);
  return boundaries;
}

std::optional<Error> checkTextBlock(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return error;
  if (!scope.empty()) {
    if (auto error = operations::checkScope(services, block, scope)) return error;
  }
  if (!entities.registry.allOf<designblocks::Text>(block)) return Error(ErrorId::BLOCK_NOT_A_TEXT_BLOCK_SIMPLE);
  return std::nullopt;
}

// The unnamed witness is not read. It makes a caller hold proof of the pass before this compiles.
// The scope is not checked here; a caller that needs it has checkTextBlock.
Result<TextRangeContext> readTextRange(const entities::UpToDate& /*fresh*/, core::ServiceRegistry& services,
                                       ecs::Entity block, std::int32_t from, std::int32_t to) {
  return readRange(services, block, from, to);
}

Result<TextRangeContext> prepareStoredTextRange(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                                std::int32_t to, const std::string& scope) {
  // readRange repeats the block and text checks, but not the scope. Running this first means that
  // a scope error is reported before a range error.
  if (auto error = checkTextBlock(services, block, scope)) return std::move(*error);
  return readRange(services, block, from, to);
}

void commitText(core::ServiceRegistry& services, const TextRangeContext& context, bool coloursOnly) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // The change has to be noted before the replace below, while `before` still shows the old text
  // next to the new one.
  if (const auto* before = registry.tryGet<designblocks::Text>(context.block)) {
    designblocks::noteTextCallChange(registry, services.getService<designblocks::TextUpdateMarks>(), context.block,
                                     *before, coloursOnly);
  }
  // The whole component is overwritten, so a change made to the block's text after the context was
  // read is lost.
  registry.replace<designblocks::Text>(context.block, context.text);
  // The end of a text edit turns this into an undo step.
  registry.getOrEmplace<editor::TextWasEditedTag>(context.block);
}

void setTextBlockColor(ecs::Registry& registry, ecs::Entity entity, const types::Color& color) {
  if (registry.allOf<types::FillColor>(entity)) {
    registry.patch<types::FillColor>(entity, [&](types::FillColor& value) { value.value = color; });
    return;
  }
  // A fill that is gone or is not a solid colour leaves the block unchanged, and the caller is not
  // told.
  if (const auto* fill = registry.tryGet<designblocks::Fill>(entity)) {
    const ecs::Entity target = fill->value;
    if (registry.valid(target) && registry.allOf<designblocks::SolidColor>(target)) {
      registry.patch<designblocks::SolidColor>(target, [&](designblocks::SolidColor& value) { value.value = color; });
    }
  }
}

std::optional<float> textPixelFontDpi(core::ServiceRegistry& services) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Entity root = scene::findRootScene(entities);
  if (!entities.registry.valid(root)) return std::nullopt;
  const auto* props = entities.registry.tryGet<designblocks::SceneProps>(root);
  if (props == nullptr || props->fontSizeUnit != types::FontUnit::Pixel) return std::nullopt;
  // The finite test is needed on its own, since NaN compares false with `<= 0` and would pass.
  if (!std::isfinite(props->dpi) || props->dpi <= 0.0f) return std::nullopt;
  return props->dpi;
}

void markTextStyleSynced(core::ServiceRegistry& services, ecs::Entity entity, const std::string& key,
                         std::function<void(ecs::Entity)> redo) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const bool caption = entities.registry.allOf<designblocks::Caption>(entity);
  // The callback is handed on, so whatever `redo` captures by reference must outlive this call. It
  // receives the block to change as its argument and should not rely on `entity`.
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, entity, (caption ? "caption/" : "text/") + key,
      [redo = std::move(redo)](core::ServiceRegistry&, ecs::Entity target) { redo(target); });
}

}  // namespace qor::editor
