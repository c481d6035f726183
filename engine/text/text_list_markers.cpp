/*
 * Works out the bullet or number for list paragraphs and paints it as a filled outline beside the
 * paragraph's first line. Drawing walks the lines, finds the first run stored for each, builds the
 * marker string from the line's style, level and number, picks a font URI and resolves it through
 * the caller's callback. Size, colour and baseline come from that run, so a line without runs gets
 * no marker.
 */
#include "engine/text/text_list_markers.h"

#include <string_view>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_drawing.h"

namespace qor::text {

namespace {

// Builds the word from its last letter to its first. The decrement before each division removes
// the zero digit: 26 gives "z", while 28 becomes 27, which yields "b" and leaves 1, which yields
// "a", so "ab". Zero and negative numbers give an empty string.
std::string letters(std::int32_t n) {
  std::string out;
  while (n > 0) {
    --n;
    out.insert(out.begin(), char('a' + n % 26));
    n /= 26;
  }
  return out;
}

std::string roman(std::int32_t n) {
  // The values must stay in descending order, subtractive pairs included, because the loop takes
  // the largest that still fits: 14 takes 10, then 4, giving "xiv".
  static constexpr std::pair<std::int32_t, std::string_view> kNumerals[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (const auto& [value, numeral] : kNumerals) {
    while (n >= value) {
      out += numeral;
      n -= value;
    }
  }
  return out;
}

gfx::Color4f colorOf(const types::Color& color) {
  const auto& c = color.components;
  return {c.x, c.y, c.z, c.w};
}

}  // namespace

std::string listMarkerText(ListStyle style, std::int32_t level, std::int32_t number) {
  const std::int32_t form = level < 0 ? 0 : level % 3;
  if (style == ListStyle::Unordered) {
    static constexpr std::string_view kBullets[] = {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA"};
    return std::string(kBullets[form]);
  }
  if (style != ListStyle::Ordered) return {};
  switch (form) {
    case 1: return letters(number) + ".";
    case 2: return roman(number) + ".";
    default: return std::to_string(number) + ".";
  }
}

void drawListMarkers(gfx::Canvas& canvas, const ShapedTextBlock& block, const ListMarkerFonts& fonts,
                     const std::function<TextShapeData*(const std::string&)>& fontFor, bool antiAlias) {
  if (block.paragraphs.empty()) return;
  for (std::size_t h = 0; h < block.lines.size(); ++h) {
    const TextLine& line = block.lines[h];
    if (line.listStyle == ListStyle::None || !line.startsParagraph || line.isHidden) continue;
    const ShapedRun* first = nullptr;
    for (const ShapedRun& run : block.runs) {
      if (run.lineIndex == std::int32_t(h)) {
        first = &run;
        break;
      }
    }
    if (first == nullptr) continue;
    const std::string marker = listMarkerText(line.listStyle, line.listLevel, line.listNumber);
    std::string uri = first->fontFileUri;
    if (line.listStyle == ListStyle::Unordered) {
      uri = fonts.bulletFont;
    } else if (line.listStyle == ListStyle::Ordered && uri == fonts.emojiFont) {
      uri.clear();
      for (const ShapedRun& run : block.runs) {
        if (run.lineIndex == std::int32_t(h) && run.fontFileUri != fonts.emojiFont) {
          uri = run.fontFileUri;
          break;
        }
      }
      // Walks the runs backwards so that the nearest earlier text wins; the empty test in the
      // condition ends the search at the first usable URI.
      for (auto it = block.runs.rbegin(); uri.empty() && it != block.runs.rend(); ++it) {
        if (it->lineIndex >= 0 && it->lineIndex < std::int32_t(h) && it->fontFileUri != fonts.emojiFont) {
          uri = it->fontFileUri;
        }
      }
      if (uri.empty()) {
        uri = !fonts.blockFont.empty() && fonts.blockFont != fonts.emojiFont ? fonts.blockFont : fonts.defaultFont;
      }
    }
    TextShapeData* font = fontFor(uri);
    if (font == nullptr) continue;
    float markerWidth = 0.0f, spaceWidth = 0.0f;
    gfx::Path outline = plainTextOutline(*font, first->fontSize, marker, &markerWidth);
    plainTextOutline(*font, first->fontSize, " ", &spaceWidth);
    if (outline.isEmpty()) continue;
    // One space's width separates marker and text. With bounds.x 40, a space of 4 and a marker of
    // 10, left-to-right text puts the marker at 26, ending at 36.
    const float x = line.isRightToLeft ? line.bounds.x + line.bounds.width + spaceWidth
                                       : line.bounds.x - spaceWidth - markerWidth;
    // On the baseline of the line's first run.
    const float y = -(line.bounds.y + first->bounds.y - first->descender);
    gfx::Paint paint(colorOf(first->color));
    paint.setAntiAlias(antiAlias);
    canvas.drawPath(gfx::Matrix::translate(x, y).mapPath(outline), paint);
  }
}

}  // namespace qor::text
