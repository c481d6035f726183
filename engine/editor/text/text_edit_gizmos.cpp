/*
 * Turns the editing state of one block into gizmo entities for the composition underline, the
 * selection highlight and the caret. The positions come from the shaped text in layout coordinates
 * (y up) and end in block space (y down). Selection and caret first ask textPathOf whether the
 * text follows a path; if it does, caretOnPath carries their carets onto it. All three hand their
 * shapes to addGizmo, which ties each new entity to the block.
 */
#include "engine/editor/text/text_edit_gizmos.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/designblocks/blocks/text/text_on_path_components.h"
#include "engine/ecs/registry.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_caret_info.h"
#include "engine/text/text_caret_on_path.h"
#include "engine/text/text_path_contours.h"
#include "engine/text/text_selection_rects.h"

namespace qor::editor {

namespace {

using ecs::Entity;

template <typename G>
void addGizmo(ecs::Registry& reg, Entity block, const G& gizmo) {
  const Entity e = reg.create();
  reg.emplace<G>(e, gizmo);
  reg.emplace<scene::GizmoParent>(e, scene::GizmoParent{block});
}

// The path the block's text follows, with where the text starts on it; none
// for straight text or a path without length.
struct TextPath {
  const text::TextPathContours& contours;
  const text::TextOnPathStart& start;
  float offset;
};

std::optional<TextPath> textPathOf(const ecs::Registry& reg, Entity block) {
  const auto* props = reg.tryGet<designblocks::Text>(block);
  const auto* onPath = reg.tryGet<designblocks::TextOnPathContours>(block);
  const auto* start = reg.tryGet<designblocks::TextBaselineAscenderY>(block);
  if (props == nullptr || !props->baselinePath || onPath == nullptr || start == nullptr) return std::nullopt;
  // Written as a negation so that a NaN length counts as no path, like one of 1e-6 or less.
  if (onPath->measured.contours.empty() || !(onPath->measured.totalLength > 1e-6f)) return std::nullopt;
  // The result refers into the block's component, so it must not be kept past a change to that
  // component or its storage.
  return TextPath{onPath->measured, start->start, props->pathOffset};
}

types::Color withAlpha(types::Color color, float alpha) {
  // A colour in another space comes back unchanged, with its own opacity.
  if (color.colorSpace == types::ColorSpace::sRGB) color.components.w = alpha;
  return color;
}

// The colour of the first run that holds the byte offset, if any.
std::optional<types::Color> runColorAt(const text::ShapedTextBlock& shaped, std::int32_t offset) {
  for (const text::ShapedRun& run : shaped.runs) {
    // Runs are half-open: with runs 0 to 5 and 5 to 9, byte 5 takes the second and byte 9 takes
    // none.
    if (run.start <= offset && offset < run.end) return run.color;
  }
  return std::nullopt;
}

// An underline piece on one line, in layout coordinates (y up, `y` its top).
struct UnderlinePiece {
  float x, y, width, height;
  std::int32_t line;
};

// The caret's underline offset counts from its bottom end, the line's
// descent, to the underline's top edge.
UnderlinePiece openPiece(const text::CaretInfo& caret) {
  return {caret.topX, caret.bottomY - caret.underlineOffset, caret.positionWidth, caret.underlineThickness,
          caret.line};
}

// The pieces of the composition's underline, one per line it covers.
std::vector<UnderlinePiece> underlinePieces(const text::ShapedTextBlock& shaped, text::GraphemeRange range) {
  const text::CaretLocator carets(shaped);
  std::vector<UnderlinePiece> pieces;
  // The end is included because the caret at range.to closes the last piece: a composition 2 to 5
  // on one line starts at caret 2 and is as wide as the distance from caret 2 to caret 5.
  for (std::int32_t i = range.from; i <= range.to; ++i) {
    const text::CaretInfo caret = carets.at(i, text::CaretIndexMode::CaretIndex);
    if (pieces.empty()) {
      pieces.push_back(openPiece(caret));
      continue;
    }
    UnderlinePiece& current = pieces.back();
    if (caret.line == current.line) {
      current.width = caret.topX - current.x;
      continue;
    }
    // The new caret is on another line, so its x cannot close the old piece, which runs to its own
    // line's right edge instead. With the line at x 0, 300 wide, and the piece starting at 120,
    // the width becomes 180.
    if (current.line >= 0 && static_cast<std::size_t>(current.line) < shaped.lines.size()) {
      const text::TextBounds& line = shaped.lines[static_cast<std::size_t>(current.line)].bounds;
      current.width = line.x + line.width - current.x;
    }
    pieces.push_back(openPiece(caret));
  }
  return pieces;
}

// The highlight of one grapheme on the path: the quad between the caret
// before it and the caret moved by its advance, both carried onto the path.
void addPathHighlightPiece(ecs::Registry& reg, Entity block, const TextPath& path, const text::CaretInfo& caret,
                           const types::Color& color) {
  if (!(caret.positionWidth > 0.0f) || caret.line < 0) return;
  // Graphemes that start at or past the path's length get no highlight: with firstGlyphX 10 and a
  // length of 200, a caret at x 210 is dropped.
  if (caret.topX - path.start.firstGlyphX >= path.contours.totalLength) return;
  text::CaretInfo after = caret;
  // Both ends move by the same advance, so a slanted caret keeps its slant.
  after.topX += caret.positionWidth;
  after.bottomX += caret.positionWidth;
  const auto from = text::caretOnPath(caret, path.contours, path.offset, path.start);
  const auto to = text::caretOnPath(after, path.contours, path.offset, path.start);
  if (!from || !to) return;
  addGizmo(reg, block, scene::QuadGizmo{{from->bottom, to->bottom, to->top, from->top}, color});
}

}  // namespace

void addCompositionUnderline(ecs::Registry& reg, const settings::QORSettings& settings, Entity block,
                             const text::ShapedTextBlock& shaped, const text::TextEditingState& state) {
  if (!state.compositionRange || state.compositionRange->from >= state.compositionRange->to) return;
  const text::GraphemeRange range = *state.compositionRange;
  types::Color color = settings.placeholderHighlightColor;
  // An index outside the boundary table is not looked up; the placeholder colour then stays, as it
  // does when no run holds the byte.
  if (range.from >= 0 && static_cast<std::size_t>(range.from) < shaped.caretPositions.size()) {
    color = runColorAt(shaped, shaped.caretPositions[static_cast<std::size_t>(range.from)]).value_or(color);
  }
  for (const UnderlinePiece& piece : underlinePieces(shaped, range)) {
    if (piece.width == 0.0f) continue;
    // Layout y points up and gizmo y down: a piece with its top at -24 is drawn at 24.
    addGizmo(reg, block, scene::RectGizmo{{piece.x, -piece.y}, {piece.width, piece.height}, color});
  }
}

void addSelectionHighlight(ecs::Registry& reg, const settings::QORSettings& settings, Entity block,
                           const text::ShapedTextBlock& shaped, const text::TextEditingState& state) {
  const text::GraphemeRange range = state.selectionRange;
  if (const std::optional<TextPath> path = textPathOf(reg, block)) {
    const types::Color color = withAlpha(settings.highlightColor, 0.3f);
    const text::CaretLocator carets(shaped);
    // Grapheme i starts at caret i, so the end is left out: a selection 2 to 5 gives quads for 2,
    // 3 and 4 at most.
    for (std::int32_t i = range.from; i < range.to; ++i) {
      addPathHighlightPiece(reg, block, *path, carets.at(i, text::CaretIndexMode::CaretIndex), color);
    }
    return;
  }
  for (const text::TextSelectionRect& rect : text::getSelectionRects(range.from, range.to, shaped, settings.highlightColor)) {
    // These rectangles are passed on as they come, without the sign change the underline pieces
    // need.
    addGizmo(reg, block, scene::RectGizmo{{rect.x, rect.y}, {rect.width, rect.height}, rect.color});
  }
}

void addCaretGizmo(ecs::Registry& reg, Entity block, const text::CaretInfo& caret) {
  const auto* style = reg.tryGet<text::SelectedTextEditingStyle>(block);
  scene::LineGizmo line;
  line.color = withAlpha(style != nullptr ? style->color : getTextBlockColor(reg, block), 1.0f);
  // This straight position stands when the text follows no path, and also when caretOnPath finds
  // no place for the caret.
  line.start = {caret.bottomX, -caret.bottomY};
  line.end = {caret.topX, -caret.topY};
  if (const std::optional<TextPath> path = textPathOf(reg, block)) {
    if (const auto segment = text::caretOnPath(caret, path->contours, path->offset, path->start)) {
      line.start = segment->bottom;
      line.end = segment->top;
    }
  }
  line.width = 3.0f;
  line.isSegment = true;
  line.antiAlias = true;
  line.dashed = false;
  addGizmo(reg, block, line);
}

}  // namespace qor::editor
