/*
 * Draws underline, strikethrough and overline for the parts of a shaped run that decorations
 * cover. For each decoration the glyphs in its byte range give a horizontal span, the run's font
 * metrics give the heights, and an underline may first be cut where glyph ink crosses it. The line
 * drawer then paints what lies between the gaps in the chosen style. Run metrics and glyph
 * positions are y up while the canvas is y down, which explains the minus signs. Gaps are handed
 * over sorted, disjoint and relative to the start of the line.
 */
#include "engine/text/text_decorations.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/pathops/dash_effect.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_drawing.h"
#include "engine/utils/emoji.h"

namespace qor::text {

namespace {

// The three bytes E2 80 A8 are U+2028 in UTF-8. The length test comes first so that a sequence cut
// off by the text's end is not read past it.
bool isLineSeparatorAt(const std::string& text, std::size_t c) {
  return c + 2 < text.size() && static_cast<unsigned char>(text[c]) == 0xE2 &&
         static_cast<unsigned char>(text[c + 1]) == 0x80 && static_cast<unsigned char>(text[c + 2]) == 0xA8;
}

// Glyphs of control characters and line separators, and glyphs past the
// text, have no ink.
bool isInvisibleAt(const std::string& text, std::uint32_t c) {
  // The range test must stay first, as it guards the byte reads after it.
  return c >= text.size() || static_cast<unsigned char>(text[c]) < 0x20 || isLineSeparatorAt(text, c);
}

// Whether every grapheme cluster of the bytes is an emoji.
bool onlyEmoji(const std::string& text, std::int32_t start, std::int32_t end) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
  // False means the decoration is drawn, so a failing iterator or an empty range does not suppress
  // it.
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString units =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data() + start, end - start));
  clusters->setText(units);
  std::int32_t from = clusters->first();
  std::int32_t to = clusters->next();
  if (to == icu::BreakIterator::DONE) return false;
  for (; to != icu::BreakIterator::DONE; from = to, to = clusters->next()) {
    if (!utils::isEmoji(icu::UnicodeString(units, from, to - from))) return false;
  }
  return true;
}

// Whether every character from byte `from` to the line's end is white
// space (control characters and line separators pass).
bool onlyWhitespaceUntil(const std::string& text, std::int32_t from, std::int32_t lineEnd) {
  // A line end beyond the text is cut to it; an empty range counts as all white space.
  const auto end = std::min<std::int32_t>(lineEnd, std::int32_t(text.size()));
  for (std::int32_t c = from; c < end; ++c) {
    const auto byte = static_cast<unsigned char>(text[std::size_t(c)]);
    if ((byte & 0xC0) == 0x80) continue;  // not the start of a character
    if (byte < 0x20 || isLineSeparatorAt(text, std::size_t(c))) continue;
    if (!isWhitespaceAt(text, c)) return false;
  }
  return true;
}

// The gaps where glyph ink crosses the underline band [top, bottom) (run
// space, y down), widened by `margin`, merged, relative to `startX`.
std::vector<DecorationGap> inkGaps(const ShapedTextBlock& block, const ShapedRun& run, std::size_t first,
                                   std::size_t last, float top, float bottom, float margin, float startX, float endX,
                                   float width) {
  std::vector<DecorationGap> gaps;
  for (std::size_t i = first; i <= last; ++i) {
    const std::uint32_t c = run.clusters[i];
    if (isInvisibleAt(block.text, c) || isWhitespaceAt(block.text, std::int32_t(c))) continue;
    gfx::Path outline = glyphOutline(run, run.glyphs[i]);
    if (outline.isEmpty()) continue;
    // Moves the outline from the glyph's own origin to its place in the run, with the y-up offset
    // negated.
    outline = gfx::Matrix::translate(run.positions[i].x, -run.positions[i].y).mapPath(outline);
    const gfx::Rect b = outline.bounds();
    // Cheap rejection before the costly path intersection; ink that merely touches an edge of the
    // band makes no gap.
    if (top >= b.bottom || b.top >= bottom) continue;
    gfx::Path band;
    band.addRect(gfx::Rect{b.left, top, b.right, bottom});
    const auto crossing = gfx::pathOp(outline, band, gfx::PathOp::Intersect);
    if (!crossing || crossing->isEmpty()) continue;
    // Taking the bounds gives one gap per glyph, from its leftmost to its rightmost crossing, even
    // where the band meets two separate stems.
    const gfx::Rect r = crossing->bounds();
    const DecorationGap gap{std::max(r.left - margin, 0.0f), std::min(r.right + margin, endX)};
    if (gap.second > gap.first) gaps.push_back(gap);
  }
  // Merging looks only at the last gap kept, so it relies on this order. With margin 1, crossings
  // 3 to 5 and 6 to 8 widen to (2, 6) and (5, 9) and merge to (2, 9); a startX of 1 then makes
  // that (1, 8).
  std::sort(gaps.begin(), gaps.end());
  std::vector<DecorationGap> merged;
  for (const DecorationGap& g : gaps) {
    if (!merged.empty() && merged.back().second >= g.first) {
      merged.back().second = std::max(merged.back().second, g.second);
    } else {
      merged.push_back(g);
    }
  }
  std::vector<DecorationGap> relative;
  for (const DecorationGap& g : merged) {
    const DecorationGap r{std::max(g.first - startX, 0.0f), std::min(g.second - startX, width)};
    if (r.second > r.first) relative.push_back(r);
  }
  return relative;
}

}  // namespace

bool isWhitespaceAt(const std::string& text, std::int32_t offset) {
  const auto n = std::int32_t(text.size());
  if (offset < 0 || offset >= n) return false;
  UChar32 c = 0;
  std::int32_t at = offset;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), at, n, c);
  // U8_NEXT sets a negative value for ill-formed bytes, also when the offset points into the
  // middle of a character; those are not white space.
  return c >= 0 && u_isWhitespace(c);
}

void drawTextDecorations(gfx::Canvas& canvas, std::span<const TextDecoration> decorations,
                         const ShapedTextBlock& block, const ShapedRun& run, const TextLine* line, glm::vec2 origin,
                         const gfx::Paint& paint) {
  const std::string& text = block.text;
  const auto n = std::int32_t(text.size());
  const std::size_t count = std::min({run.glyphs.size(), run.positions.size(), run.clusters.size()});
  for (const TextDecoration& d : decorations) {
    if (d.end <= run.start || d.start >= run.end || d.lines == 0) continue;
    if (0 <= d.start && d.start < d.end && d.end <= n && onlyEmoji(text, d.start, d.end)) continue;
    if (count < 1) continue;
    std::size_t first = count, last = 0;
    // Clusters can descend in a right-to-left run, so all glyphs are looked at and the lowest and
    // highest matching indices kept.
    for (std::size_t i = 0; i < count; ++i) {
      const auto c = std::int64_t(run.clusters[i]);
      if (d.start <= c && c < d.end) {
        first = std::min(first, i);
        last = std::max(last, i);
      }
    }
    if (first == count) continue;
    const float spacing = run.letterSpacing * run.fontSize;
    const float startX = run.positions[first].x;
    float endX = 0.0f;
    if (last + 1 < count) {
      // The next glyph starts after the letter spacing, which is taken off so the line stops at
      // the covered glyph's own end.
      endX = run.positions[last + 1].x - spacing;
    } else {
      // The run's last glyph that is no trailing white space of the line.
      for (std::size_t k = count; k-- > 0;) {
        const std::uint32_t c = run.clusters[k];
        if (isInvisibleAt(text, c)) continue;
        if (line != nullptr && isWhitespaceAt(text, std::int32_t(c)) &&
            onlyWhitespaceUntil(text, std::int32_t(c), line->textEnd)) {
          continue;
        }
        // Without a following position the run's width is the end. If every glyph was passed over,
        // endX stays 0.
        endX = k + 1 < run.positions.size() ? run.positions[k + 1].x - spacing : run.bounds.width;
        break;
      }
    }
    const float width = endX - startX;
    if (!(width > 0.0f)) continue;
    const float lineX = origin.x + startX;
    const float baseline = origin.y;
    const float underlineThickness = std::abs(run.underlineThickness) * d.thickness;
    if ((d.lines & kUnderline) != 0) {
      std::vector<DecorationGap> gaps;
      // The decoration's offset is a fraction added to the run's own. A run offset of -2 puts the
      // top 2 below the baseline at 0, and 3 below it at 0.5.
      const float top = -(d.underlineOffset + 1.0f) * run.underlineOffset;
      if (d.skipInk) {
        gaps = inkGaps(block, run, first, last, top, top + underlineThickness, underlineThickness * 0.5f, startX, endX,
                       width);
      }
      // A copy, so that an underline colour does not leak into the strikethrough and overline
      // drawn from the same paint.
      gfx::Paint underline = paint;
      if (d.underlineColor) underline.setColor(*d.underlineColor);
      drawDecorationLine(canvas, lineX, baseline + top, width, underlineThickness, d.style, underline, gaps);
    }
    if ((d.lines & kStrikethrough) != 0) {
      drawDecorationLine(canvas, lineX, baseline - run.strikeoutOffset, width, run.strikeoutThickness, d.style, paint,
                         {});
    }
    if ((d.lines & kOverline) != 0) {
      drawDecorationLine(canvas, lineX, baseline - run.ascender, width, run.underlineThickness, d.style, paint, {});
    }
  }
}

void drawDecorationLine(gfx::Canvas& canvas, float x, float y, float width, float thickness, std::uint8_t style,
                        const gfx::Paint& paint, std::span<const DecorationGap> gaps) {
  struct Segment {
    float x, length;
  };
  std::vector<Segment> segments;
  if (gaps.empty()) {
    segments.push_back({x, width});
  } else {
    // g is the end of the last gap passed. For width 10, the gaps (2, 4) and (7, 10) leave
    // segments 0 to 2 and 4 to 7; nothing remains after 10.
    float g = 0.0f;
    for (const auto& [s, e] : gaps) {
      if (g < s) segments.push_back({x + g, s - g});
      g = e;
    }
    if (g < width) segments.push_back({x + g, width - g});
  }
  // The style arrives as a raw byte, so values above Wavy are dropped before the cast to the enum.
  if (segments.empty() || style > std::uint8_t(TextDecorationStyle::Wavy)) return;
  const float t = thickness;
  const float c = y + t * 0.5f;
  for (const Segment& seg : segments) {
    gfx::Paint p = paint;
    auto straight = [&] {
      gfx::Path path;
      path.moveTo({seg.x, c});
      path.lineTo({seg.x + seg.length, c});
      return path;
    };
    switch (TextDecorationStyle(style)) {
      case TextDecorationStyle::Solid:
        p.setStyle(gfx::Paint::Style::Fill);
        canvas.drawRect(gfx::Rect{seg.x, y, seg.x + seg.length, y + t}, p);
        break;
      case TextDecorationStyle::Double: {
        p.setStyle(gfx::Paint::Style::Fill);
        // Two bars of a third each with a third between them: thickness 3 fills 0 to 1 and 2 to 3,
        // so the pair is as tall as one solid line.
        const float t3 = t / 3.0f;
        canvas.drawRect(gfx::Rect{seg.x, y, seg.x + seg.length, y + t3}, p);
        canvas.drawRect(gfx::Rect{seg.x, y + 2.0f * t3, seg.x + seg.length, y + 3.0f * t3}, p);
        break;
      }
      case TextDecorationStyle::Dotted: {
        p.setStyle(gfx::Paint::Style::Stroke);
        p.setStrokeWidth(t);
        p.setStrokeCap(gfx::StrokeCap::Round);
        // Dashes of no length with round caps become dots of diameter t, one every 2t. The phase
        // is the segment's distance from the line's start, so the pattern runs on across gaps
        // instead of restarting.
        const float intervals[] = {0.0f, 2.0f * t};
        p.setPathEffect(gfx::DashPathEffect::make(intervals, seg.x - x));
        canvas.drawPath(straight(), p);
        break;
      }
      case TextDecorationStyle::Dashed: {
        p.setStyle(gfx::Paint::Style::Stroke);
        p.setStrokeWidth(t);
        const float intervals[] = {2.0f * t, 2.0f * t};
        p.setPathEffect(gfx::DashPathEffect::make(intervals, seg.x - x));
        canvas.drawPath(straight(), p);
        break;
      }
      case TextDecorationStyle::Wavy: {
        p.setStyle(gfx::Paint::Style::Stroke);
        p.setStrokeWidth(t / 2.0f);
        p.setAntiAlias(true);
        const float h = 2.0f * t;
        if (!(h > 0.0f)) break;
        // Arcs of length h are counted from the line's start and their parity picks up or down,
        // which keeps the wave in step across gaps. With t 1, x 0 and a segment at 5, k is 2 and
        // drawing starts at 4 with an upward arc.
        auto k = std::int64_t(std::floor((seg.x - x) / h));
        float x0 = float(k) * h + x;
        gfx::Path wave;
        wave.moveTo({x0, c});
        // Bounded: a segment never holds more waves than its length allows.
        for (int steps = 0; x0 < seg.x + seg.length && steps < 1000000; ++steps, x0 += h, ++k) {
          wave.quadTo({x0 + t, k % 2 == 0 ? c - t : c + t}, {x0 + h, c});
        }
        canvas.save();
        // Whole arcs overhang the segment at both ends, and the clip trims them. Its height leaves
        // room: the curve peaks t/2 from the centre and half the stroke adds t/4.
        canvas.clipRect(gfx::Rect{seg.x, c - 2.0f * t, seg.x + seg.length, c + 2.0f * t}, gfx::ClipOp::Intersect, false);
        canvas.drawPath(wave, p);
        canvas.restore();
        break;
      }
    }
  }
}

}  // namespace qor::text
