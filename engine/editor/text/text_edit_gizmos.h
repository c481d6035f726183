// The gizmos of the text edit mode, made anew for every rendered frame for
// the block being edited: the underline of the input method's composition,
// the highlight of the selection and the caret. Each is a gizmo entity whose
// GizmoParent is the block, in the block's space (y down).
#pragma once

#include "engine/ecs/fwd.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::text {
class ShapedTextBlock;
struct CaretInfo;
struct TextEditingState;
}  // namespace qor::text

namespace qor::editor {

// One rectangle per line the composition covers, each from its first caret
// to the line's right end (the last one to the composition's last caret),
// at the underline of the font run there and in that run's colour (else
// "placeholderHighlightColor"). Nothing for an empty composition.
void addCompositionUnderline(ecs::Registry& scene, const settings::QORSettings& settings, ecs::Entity block,
                             const text::ShapedTextBlock& shaped, const text::TextEditingState& state);

// The selection's highlight in "highlightColor": one rectangle per line, or
// on a text path one quad per selected grapheme, following the path.
void addSelectionHighlight(ecs::Registry& scene, const settings::QORSettings& settings, ecs::Entity block,
                           const text::ShapedTextBlock& shaped, const text::TextEditingState& state);

// The caret: a 3-pixel line in the text colour (the editing style's when it
// has one), opaque, standing on the path where the text follows one.
void addCaretGizmo(ecs::Registry& scene, ecs::Entity block, const text::CaretInfo& caret);

}  // namespace qor::editor
