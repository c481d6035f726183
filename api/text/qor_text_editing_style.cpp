/*
 * Keeps the editing style as a component on the block's entity, so the functions here share it
 * through the scene's registry and don't hand it to each other. Preparing for a range comes first
 * and changing follows, since a change patches whatever style the block has at that moment.
 */
#include "api/text/qor_text_editing_style.h"

#include <utility>

#include "api/base/qor_helpers.h"
#include "api/text/qor_text_context.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/entities/entities_service.h"
#include "engine/model/text/text_editing_components.h"

namespace qor {

namespace {

ecs::Registry& textStyleRegistry(QOR& api) { return servicesOf(api).get<entities::SceneEntitiesService>().registry; }

}  // namespace

void prepareTextEditingStyle(QOR& api, const editor::TextRangeView& context, const editor::TextCallRange& range, bool recordRange) {
  auto* assets = servicesOf(api).getService<assets::AssetRegistry>();
  // Without an asset registry the style can't be worked out and stays as it is; a later change
  // then works on the old style or on a fresh one.
  if (assets == nullptr) return;
  auto& registry = textStyleRegistry(api);
  const ecs::Entity block = context.block;
  editor::getSelectedTextEditingStyle(registry, *assets, block, range.state, context.graphemeBoundaries());
  // The component is checked again because the patch below needs one to exist.
  if (!recordRange || !registry.allOf<text::SelectedTextEditingStyle>(block)) return;
  // A real range is stored as its two ends, such as {2, 6}; an empty one as the cursor position
  // twice, such as {4, 4}.
  const std::pair<std::int32_t, std::int32_t> recorded =
      range.start() < range.end() ? std::pair{range.start(), range.end()}
                                  : std::pair{range.state.cursorPosition, range.state.cursorPosition};
  registry.patch<text::SelectedTextEditingStyle>(block,
                                                 [&](text::SelectedTextEditingStyle& style) { style.range = recorded; });
}

void discardTextEditingStyle(QOR& api, Block block) {
  textStyleRegistry(api).remove<text::SelectedTextEditingStyle>(toEntity(block));
}

text::SelectedTextEditingStyle changeTextEditingStyle(
    QOR& api, Block block, const std::function<void(text::SelectedTextEditingStyle&)>& change) {
  auto& registry = textStyleRegistry(api);
  if (!registry.allOf<text::SelectedTextEditingStyle>(toEntity(block))) {
    // The fresh style is returned but not stored, so the block still has none afterwards.
    text::SelectedTextEditingStyle fresh;
    change(fresh);
    return fresh;
  }
  return registry.patch<text::SelectedTextEditingStyle>(toEntity(block), change);
}

const text::SelectedTextEditingStyle* caretTextEditingStyle(QOR& api, const editor::TextCallRange& range, Block block) {
  // The pointer leads into the registry's component, so it must not be used after the style is
  // discarded.
  if (!range.isCaretOfSelection()) return nullptr;
  return textStyleRegistry(api).tryGet<text::SelectedTextEditingStyle>(toEntity(block));
}

}  // namespace qor
