// The keyboard step of the text edit mode: every committed key event of the
// frame, in turn, against the block being edited. Arrow keys move the caret
// (by character in visual order, by word with Option, to the line's ends
// with Command, between lines up and down) and extend the selection with
// Shift; Backspace and Delete remove the grapheme before or after the caret
// (the selection when there is one; with Option the previous word, with
// Command back to the line's start); Enter starts a paragraph (continuing
// or ending a list); the indent key moves a list item's level; other keys
// type their characters, replacing the selection (stray variation selectors
// of emoji dropped, with the text service when there is one). While an
// input method composes, every key is consumed and ignored.
#pragma once

#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"

namespace qor::assets {
class AssetRegistry;
}
namespace qor::settings {
struct QORSettings;
}
namespace qor::text {
class ITextService;
class ShapedTextBlock;
}

namespace qor::editor {

void handleTextKeyboardInput(entities::MainEntitiesService& main, entities::SceneEntitiesService& scene,
                             assets::AssetRegistry* assets, text::ITextService* textService, ecs::Entity block,
                             const text::ShapedTextBlock& shaped, const settings::QORSettings& settings);

}  // namespace qor::editor
