#include "engine/designblocks/blocks/text/text_block_drawing.h"

#include <cmath>
#include <string>
#include <vector>
#include <utility>

#include "engine/compute/stroke_paint.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_animation_segments.h"
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/blocks/text/text_color_mask.h"
#include "engine/designblocks/blocks/text/text_drop_shadow.h"
#include "engine/designblocks/blocks/text/text_hidden_lines.h"
#include "engine/designblocks/blocks/text/text_knockout.h"
#include "engine/designblocks/blocks/text/text_on_path.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/rrect.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_uri.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_glyph_outlines.h"
#include "engine/text/text_list_markers.h"
#include "engine/text/text_on_path_drawing.h"
#include "engine/text/text_service.h"
#include "engine/types/appearance.h"
#include "engine/types/color.h"

namespace qor::designblocks {

namespace {

gfx::Color4f plainColor(const types::Color& color) {
  const auto& c = color.components;
  return {c.x, c.y, c.z, c.w};
}

std::vector<text::TextDecoration> decorationsOf(const std::vector<TextRunProps>& runs, const TextColorResolver& resolve) {
  std::vector<text::TextDecoration> out;
  for (const TextRunProps& run : runs) {
    if (run.textDecorationLine == 0) continue;
    text::TextDecoration d;
    d.start = run.runStart;
    d.end = run.runEnd;
    d.lines = run.textDecorationLine;
    d.style = run.textDecorationStyle;
    if (run.textDecorationUnderlineColor) d.underlineColor = resolve(*run.textDecorationUnderlineColor);
    d.thickness = run.textDecorationThickness;
    d.underlineOffset = run.textDecorationUnderlineOffset;
    d.skipInk = run.textDecorationSkipInk;
    out.push_back(std::move(d));
  }
  return out;
}

// The paint of the glyph stroke, as a shape's stroke is painted (glyph
// outlines are closed: inner and outer strokes are twice as wide, half of
// them clipped away by the glyphs).
gfx::Paint strokePaint(const types::Stroke& stroke, const TextColorResolver& resolve) {
  return compute::makeStrokePaint(gfx::Paint(resolve(stroke.color)), stroke, true);
}

// Where the path of a selected text on a path lies: the path data fitted
// to the frame, as a hairline. Path data that does not parse shows nothing.
void drawTextPathOutline(gfx::Canvas& canvas, const std::string& pathData, float width, float height) {
  auto parsed = gfx::parseSvgPathData(pathData);
  if (!parsed) return;
  gfx::Path path = *std::move(parsed);
  const gfx::Rect bounds = path.bounds();
  const float w = bounds.right - bounds.left;
  const float h = bounds.bottom - bounds.top;
  const gfx::Matrix fit = gfx::Matrix::scale(w > 1e-6f ? width / w : 1.0f, h > 1e-6f ? height / h : 1.0f) *
                          gfx::Matrix::translate(-bounds.left, -bounds.top);
  path.transform(fit.toGlm());
  gfx::Paint paint(gfx::Color4f::fromARGB(kTextPathOutlineColor));
  paint.setAntiAlias(true);
  paint.setStyle(gfx::Paint::Style::Stroke);
  paint.setStrokeWidth(0.0f);
  canvas.drawPath(path, paint);
}

// The background box, with rounded corners when it has a radius.
void drawBox(gfx::Canvas& canvas, const gfx::Rect& box, float cornerRadius, const gfx::Paint& paint) {
  if (cornerRadius > 0.0f) {
    canvas.drawRRect(gfx::RRect::makeRectXY(box, cornerRadius, cornerRadius), paint);
  } else {
    canvas.drawRect(box, paint);
  }
}

// The fonts of the list markers: bullets in the fallback font (else the
// default one), emoji markers in the emoji font.
text::ListMarkerFonts listMarkerFontsOf(const settings::QORSettings& settings, const Text& props) {
  text::ListMarkerFonts fonts;
  fonts.bulletFont = !settings.fallbackFontUri.empty() ? settings.fallbackFontUri : settings.defaultFontFileUri;
  fonts.emojiFont = settings::getDefaultEmojiFontFileUri(settings);
  fonts.blockFont = props.fontFileUri;
  fonts.defaultFont = settings.defaultFontFileUri;
  return fonts;
}

}  // namespace

void drawTextBlock(core::ServiceRegistry& services, ecs::Entity block, gfx::Canvas& canvas, const gfx::Matrix& transform,
                   const TextColorResolver& resolveColor, bool pdfPage, bool exporting,
                   const std::optional<types::Color>& maskedColor) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  auto* textService = services.getService<text::ITextService>();
  if (!reg.valid(block) || !reg.allOf<Text>(block) || textService == nullptr) return;
  const TextColorResolver resolve = resolveColor ? resolveColor : TextColorResolver(plainColor);
  const Text& props = reg.get<Text>(block);
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  const float width = frame != nullptr ? frame->dimensions.x : kUnboundedTextSide;
  const float height = frame != nullptr ? frame->dimensions.y : kUnboundedTextSide;
  const auto* resolved = std::as_const(reg).tryGet<ResolvedTextData>(block);
  const std::optional<MaskedTextLook> masked =
      resolved != nullptr ? std::optional(maskTextColors(*resolved, maskedColor)) : std::nullopt;
  const bool antiAlias = !masked || masked->antiAlias;
  const bool showHiddenLines = textShowsHiddenLines(services, block);

  const int saved = canvas.save();
  canvas.concat(transform);
  const TextShapingResult result =
      shapeTextBlock(services, block, true, width, height, textFontScaleOf(services, block));
  // Knockout draws the block into a layer of its own; in it the glyphs
  // replace the box's pixels. PDF pages cut the glyphs out of the box
  // instead and draw them source-over, which keeps them text; so does text
  // on a path everywhere.
  const bool knockout = resolved != nullptr && textKnocksOutBackground(*resolved, masked->backgroundColor);
  if (knockout) canvas.saveLayer(nullptr, nullptr);
  const auto* onPath = props.baselinePath ? reg.tryGet<TextOnPathContours>(block) : nullptr;
  // The background box, with its paddings around the frame.
  const auto* background = std::as_const(reg).tryGet<types::BackgroundColor>(block);
  if (background != nullptr && background->enabled && types::isVisibleColor(background->color) &&
      (!masked || types::isVisibleColor(masked->backgroundColor))) {
    gfx::Paint paint(resolve(masked ? masked->backgroundColor : background->color));
    paint.setAntiAlias(antiAlias);
    const gfx::Rect box{-background->paddingLeft, -background->paddingTop, width + background->paddingRight,
                        height + background->paddingBottom};
    const int beforeBox = canvas.save();
    if (knockout && onPath != nullptr) {
      canvas.clipPath(text::drawnGlyphOutlinesOnPath(*result.shaped, onPath->measured, textOnPathAlignmentOf(props)),
                      gfx::ClipOp::Difference, true);
    } else if (knockout && pdfPage && !props.baselinePath) {
      canvas.clipPath(text::drawnGlyphOutlines(*result.shaped, showHiddenLines), gfx::ClipOp::Difference, true);
    }
    drawBox(canvas, box, background->cornerRadius, paint);
    canvas.restoreToCount(beforeBox);
  }

  // The text: its glyphs on a path, or its lines with their decorations,
  // stroke and list markers. The segment source of animated text counts
  // its units from the start in each pass.
  const auto drawText = [&]() {
    if (props.baselinePath) {
      // Text on a path: its glyphs only, once layout has measured the path.
      if (onPath != nullptr) {
        text::drawTextOnPath(canvas, *result.shaped, onPath->measured, textOnPathAlignmentOf(props), resolve,
                             textAnimationSegments(services, block, *result.shaped, resolve));
      }
      return;
    }
    text::TextDrawOptions options;
    options.resolveColor = resolve;
    options.drawHiddenLines = showHiddenLines;
    options.antiAlias = antiAlias;
    if (knockout && !pdfPage) options.blendMode = gfx::BlendMode::Src;
    if (resolved != nullptr) options.decorations = decorationsOf(resolved->runs, resolve);
    if (const auto* stroke = std::as_const(reg).tryGet<types::Stroke>(block);
        stroke != nullptr && stroke->enabled && stroke->width > 0.0f) {
      options.stroke = strokePaint(*stroke, resolve);
      options.strokeValue = *stroke;
      options.strokePosition = text::GlyphStrokePosition(types::drawnPosition(*stroke));
    }
    options.segments = textAnimationSegments(services, block, *result.shaped, resolve);
    text::drawShapedText(canvas, *result.shaped, gfx::Matrix(), options);

    if (auto* main = services.getService<entities::MainEntitiesService>()) {
      text::drawListMarkers(
          canvas, *result.shaped, listMarkerFontsOf(settings::getSettings(main->registry), props),
          [&](const std::string& uri) { return textService->getFont(services, uri); }, antiAlias);
    }
  };

  // The drop shadow: the same text once more, of which only the shadow
  // reaches the canvas.
  if (const auto* shadow = std::as_const(reg).tryGet<types::DropShadow>(block); shadow != nullptr && shadow->enabled) {
    const auto* world = std::as_const(reg).tryGet<scene::LocalToWorld>(block);
    const glm::vec2 offset = textShadowOffset(world != nullptr ? world->value : glm::mat4(1.0f), shadow->xOffset,
                                              shadow->yOffset);
    if (const auto layer = textShadowLayerPaint(*shadow, offset, resolve(shadow->color))) {
      const int beforeShadow = canvas.saveLayer(nullptr, &*layer);
      drawText();
      canvas.restoreToCount(beforeShadow);
    }
  }
  drawText();
  if (props.baselinePath && !exporting && reg.allOf<selection::SelectedTag>(block)) {
    drawTextPathOutline(canvas, *props.baselinePath, width, height);
  }
  canvas.restoreToCount(saved);
}

}  // namespace qor::designblocks
