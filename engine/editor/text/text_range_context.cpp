/*
 * Checks a text block and a host's index range, and hands back either a view or a view with a copy
 * of the text. Edits then go one of two ways: change the copy and write it back with commitText,
 * or change the stored component in place with editStoredText. Both note the change before making
 * it and tag the block as edited afterwards. Grapheme tables come from a one-entry cache in the
 * scene registry's context, shared by successive calls on the same text.
 */
#include "engine/editor/text/text_range_context.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/designblocks/blocks/text/text_restyling.h"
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

// In UTF-8 a byte of the form 10xxxxxx continues a character, so every other byte starts one. "aé"
// takes three bytes and gives {0, 1, 3}; the empty text gives {0}.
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
  // An empty service takes the place of a missing one, because only the positions of the
  // references matter here and not their values.
  const templates::TemplateStringsService none;
  const auto* variables = services.getService<templates::TemplateStringsService>();
  const templates::TextVariableResult found =
      templates::resolveTextVariables(variables != nullptr ? *variables : none, text, {}, false);
  for (const templates::VariableReference& reference : found.references) {
    const std::int32_t start = reference.start;
    const std::int32_t end = reference.start + reference.length;
    // Both comparisons are strict, so the edges of a reference stay. In "Hi {{name}}!" the
    // reference spans bytes 3 to 11, offsets 4 to 10 go, and {0, 1, 2, 3, 11, 12} remains.
    std::erase_if(boundaries, [&](std::int32_t b) { return b > start && b < end; });
  }
}

// The grapheme table of the text the last text call read, before variable
// references are made whole.
struct LastTextCallGraphemes {
  std::string text;
  // Null until the first call fills it. The text alone could not show that, as its initial value
  // equals an empty text.
  GraphemeTable boundaries;
};

std::vector<std::int32_t> walkGraphemeBoundaries(core::ServiceRegistry& services, const std::string& text) {
  std::vector<std::int32_t> boundaries;
  if (auto* textService = services.getService<text::ITextService>())
    boundaries = textService->getGraphemeBoundaries(text);
  // Callers index and slice with this table, so one that does not run from 0 to the byte length is
  // replaced by code point boundaries. The emptiness test must come first, since front and back
  // need an entry.
  if (boundaries.empty() || boundaries.front() != 0 || boundaries.back() != static_cast<std::int32_t>(text.size())) {
    boundaries = codePointBoundaries(text);
  }
  return boundaries;
}

// The view of the block's text as it is now, with the range checked.
Result<TextRangeView> readView(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                               std::int32_t to) {
  // Unknown block, wrong kind of block and bad range are reported in that order. The range comes
  // last because its limit depends on the text.
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const auto* text = entities.registry.tryGet<designblocks::Text>(block);
  if (text == nullptr) return Error(ErrorId::BLOCK_NOT_A_TEXT_BLOCK_SIMPLE);
  TextRangeView view{block, textGraphemeBoundaries(services, text->text), std::nullopt};
  if (const auto* state = entities.registry.tryGet<text::TextEditingState>(block)) {
    view.editingState = *state;
  }
  const std::int32_t last = view.maxGraphemeIndex();
  // A negative bound is open and passes unchecked. With a last index of 5, from 6 is refused, from
  // 5 is allowed as the place after the last character, from 3 with to 2 is refused, and -1 with 5
  // passes.
  if (from >= 0 && from > last) return Error(ErrorId::BLOCK_TEXT_RANGE_FROM_OUT_OF_RANGE);
  if (to >= 0 && (to < from || to > last)) return Error(ErrorId::BLOCK_TEXT_RANGE_TO_OUT_OF_RANGE);
  return view;
}

// The view with a copy of the block's text.
Result<TextRangeContext> readRange(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                   std::int32_t to) {
  // Leaves with the view's error, so a refused range does not cost a copy of the text.
  QOR_TRY(TextRangeView view, readView(services, block, from, to));
  TextRangeContext context{std::move(view), {}};
  context.text = storedText(services, context);
  return context;
}

}  // namespace

// Tables are replaced, not changed in place, so a view that still holds an older one keeps reading
// the boundaries it was built with.
GraphemeTable textGraphemeBoundaries(core::ServiceRegistry& services, const std::string& text) {
  auto& scene = services.get<entities::SceneEntitiesService>().registry;
  auto* last = scene.ctx().find<LastTextCallGraphemes>();
  if (last == nullptr) last = &scene.ctx().emplace<LastTextCallGraphemes>();
  // There is a single slot: calls that alternate between two texts walk each one again. The
  // comparison is by content, so two blocks with equal text share the table.
  if (last->boundaries == nullptr || last->text != text) {
    last->text = text;
    last->boundaries = std::make_shared<const std::vector<std::int32_t>>(walkGraphemeBoundaries(services, text));
  }
  // Without references the cached table itself is returned, with no copying.
  if (!templates::containsVariableReference(text)) return last->boundaries;
  // Works on a copy so that the cache keeps the plain graphemes. References are resolved again on
  // each call, with the template service as it is then.
  std::vector<std::int32_t> boundaries = *last->boundaries;
  keepVariableReferencesWhole(services, text, boundaries);
  return std::make_shared<const std::vector<std::int32_t>>(std::move(boundaries));
}

// The order decides which error a caller sees: a block that is both out of scope and not a text
// reports the scope. An empty scope skips that check.
std::optional<Error> checkTextBlock(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return error;
  if (!scope.empty()) {
    if (auto error = operations::checkScope(services, block, scope)) return error;
  }
  if (!entities.registry.allOf<designblocks::Text>(block)) return Error(ErrorId::BLOCK_NOT_A_TEXT_BLOCK_SIMPLE);
  return std::nullopt;
}

// The first parameter is not read; it only makes the caller show that the pass has run. No scope
// is checked on this route.
Result<TextRangeContext> readTextRange(const entities::UpToDate& /*fresh*/, core::ServiceRegistry& services,
                                       ecs::Entity block, std::int32_t from, std::int32_t to) {
  return readRange(services, block, from, to);
}

// The scope is checked ahead of the range, so a caller without the right to edit learns nothing
// about the text's length.
Result<TextRangeContext> prepareStoredTextRange(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                                std::int32_t to, const std::string& scope) {
  if (auto error = checkTextBlock(services, block, scope)) return std::move(*error);
  return readRange(services, block, from, to);
}

Result<TextRangeView> readTextRangeView(const entities::UpToDate& /*fresh*/, core::ServiceRegistry& services,
                                        ecs::Entity block, std::int32_t from, std::int32_t to) {
  return readView(services, block, from, to);
}

// Same checks in the same order as prepareStoredTextRange, but the result holds no text; read it
// through storedText.
Result<TextRangeView> prepareStoredTextRangeView(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                                 std::int32_t to, const std::string& scope) {
  if (auto error = checkTextBlock(services, block, scope)) return std::move(*error);
  return readView(services, block, from, to);
}

// Requires that the block still has its text component. The result is a reference, so take a copy
// first if the value from before an edit is needed.
const designblocks::Text& storedText(core::ServiceRegistry& services, const TextRangeView& view) {
  return services.get<entities::SceneEntitiesService>().registry.get<designblocks::Text>(view.block);
}

void commitText(core::ServiceRegistry& services, const TextRangeContext& context) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // Must come before the replace, as it passes on the text from before the change. The false marks
  // a change that may touch the characters, in contrast to editStoredText.
  if (const auto* before = registry.tryGet<designblocks::Text>(context.block)) {
    designblocks::noteTextCallChange(registry, services.getService<designblocks::TextUpdateMarks>(), context.block,
                                     *before, false);
  }
  // Overwrites the whole component, so anything written to the stored text since the context was
  // read is lost. Read the range and commit it without other edits in between.
  registry.replace<designblocks::Text>(context.block, context.text);
  // The end of a text edit turns this into an undo step.
  registry.getOrEmplace<editor::TextWasEditedTag>(context.block);
}

void editStoredText(core::ServiceRegistry& services, const TextRangeView& view,
                    const std::function<void(designblocks::Text&)>& edit) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // Also has to precede the change: it is given the stored component by reference, and the patch
  // below edits that very component. The true says that only run styles change, so an edit that
  // alters characters belongs in commitText.
  designblocks::noteTextCallChange(registry, services.getService<designblocks::TextUpdateMarks>(), view.block,
                                   registry.get<designblocks::Text>(view.block), true);
  registry.patch<designblocks::Text>(view.block, edit);
  registry.getOrEmplace<editor::TextWasEditedTag>(view.block);
}

void setTextBlockColor(ecs::Registry& registry, ecs::Entity entity, const types::Color& color) {
  // The block's own colour wins, and its fill is then left untouched.
  if (registry.allOf<types::FillColor>(entity)) {
    registry.patch<types::FillColor>(entity, [&](types::FillColor& value) { value.value = color; });
    return;
  }
  if (const auto* fill = registry.tryGet<designblocks::Fill>(entity)) {
    const ecs::Entity target = fill->value;
    // The fill is a separate entity that may be gone, so validity is tested before its components.
    // A fill that is not a solid colour is left as it is, and the call ends without an error.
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
  // The finite test is needed beside the sign test: NaN <= 0 is false and infinity is above zero,
  // so both would get through.
  if (!std::isfinite(props->dpi) || props->dpi <= 0.0f) return std::nullopt;
  return props->dpi;
}

void markTextStyleSynced(core::ServiceRegistry& services, ecs::Entity entity, const std::string& key,
                         std::function<void(ecs::Entity)> redo) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  // The kind of block picks the prefix: the key "size" becomes "caption/size" on a caption and
  // "text/size" elsewhere.
  const bool caption = entities.registry.allOf<designblocks::Caption>(entity);
  // The wrapper drops the services it is given and passes on only the target, so redo has to
  // capture whatever else it needs.
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, entity, (caption ? "caption/" : "text/") + key,
      [redo = std::move(redo)](core::ServiceRegistry&, ecs::Entity target) { redo(target); });
}

}  // namespace qor::editor
