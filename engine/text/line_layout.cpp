// Line breaking and line layout: the second half of shaping a text block.
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>

#include "engine/text/text_shaping.h"

namespace qor::text::harfbuzz {

namespace {

// A range of the text being broken into lines: a segment between mandatory
// breaks, a word, or a line.
struct LineSegment {
  std::int32_t start = 0;
  std::int32_t end = 0;
  float width = 0.0f;
  float trimmedWidth = 0.0f;
  bool isHardBreak = false;
  bool endsWithNewline = false;
  bool hasTrailingWhitespace = false;
  std::int32_t trailingWhitespaceCount = 0;
  std::int32_t paragraphIndex = 0;
};

bool isCountedWhitespace(char c) { return c == 9 || c == 11 || c == 12 || c == 32; }
bool isTrimmed(char c) { return c == 0 || std::isspace(static_cast<unsigned char>(c)) != 0; }

char byteAt(const std::string& text, std::int32_t i) {
  return i >= 0 && std::size_t(i) < text.size() ? text[std::size_t(i)] : '\0';
}

void countTrailingWhitespace(const std::string& text, LineSegment& line) {
  if (line.end - line.start < 2) return;
  std::int32_t count = 0;
  for (std::int32_t i = line.end - 1; i > line.start && isCountedWhitespace(byteAt(text, i)); --i) ++count;
  line.trailingWhitespaceCount = count;
  line.hasTrailingWhitespace = count > 0;
}

float trimmedWidthOf(const ShapingContext& context, const std::vector<ShapedRun>& runs, std::int32_t start,
                     std::int32_t end) {
  std::int32_t e = end;
  while (e > start && isTrimmed(byteAt(context.text, e - 1))) --e;
  if (e == start) return 0.0f;
  return measureRange(context, runs, {start, e}, false);
}

const TextShapingParagraph* overrideOf(const ShapedTextBlock& block, std::int32_t paragraph) {
  for (const TextShapingParagraph& o : block.paragraphs) {
    if (o.paragraphIndex == paragraph) return &o;
  }
  return nullptr;
}

float indentOf(const ShapedTextBlock& block, std::int32_t paragraph, float listIndentPerLevel) {
  const TextShapingParagraph* o = overrideOf(block, paragraph);
  if (o == nullptr || o->listStyle == ListStyle::None) return 0.0f;
  const float f = block.runs.empty() ? 1.0f : block.runs.front().fontSize;
  return f * 0.75f + float(o->indentLevel + 1) * f * listIndentPerLevel;
}

void splitLineAt(LineSegment& current, std::vector<LineSegment>& lines, std::int32_t position,
                 const ShapingContext& context, const std::vector<ShapedRun>& runs) {
  LineSegment head = current;
  head.end = position;
  head.isHardBreak = false;
  head.endsWithNewline = false;
  std::tie(head.width, head.trimmedWidth) = measureRangeFullAndTrimmed(context, runs, {head.start, head.end});
  countTrailingWhitespace(context.text, head);
  lines.push_back(head);
  current.start = position;
  std::tie(current.width, current.trimmedWidth) = measureRangeFullAndTrimmed(context, runs, {current.start, current.end});
}

std::vector<LineSegment> segmentsOf(const ShapingContext& context, const ShapedTextBlock& block, bool breakAtNewlines) {
  const std::int32_t n = std::int32_t(context.text.size());
  std::vector<LineSegment> segments;
  if (!breakAtNewlines) {
    LineSegment one;
    one.start = 0;
    one.end = n + 1;
    one.width = std::round(measureRange(context, block.runs, {0, n + 1}, false));
    segments.push_back(one);
    return segments;
  }
  std::int32_t s = 0, paragraph = 0;
  for (std::int32_t i = 0; i <= n; ++i) {
    if (block.lineBreaks[std::size_t(i)] != kBreakMandatory) continue;
    LineSegment segment;
    segment.start = s;
    segment.end = i + 1;
    segment.width = s == i ? 0.0f : measureRange(context, block.runs, {s, i}, true);
    segment.isHardBreak = true;
    segment.endsWithNewline = byteAt(context.text, i) == '\n';
    segment.paragraphIndex = paragraph;
    segments.push_back(segment);
    if (segment.endsWithNewline) ++paragraph;
    s = i + 1;
  }
  if (s < n + 1) {
    LineSegment rest;
    rest.start = s;
    rest.end = n + 1;
    rest.width = measureRange(context, block.runs, {s, n}, true);
    rest.paragraphIndex = paragraph;
    segments.push_back(rest);
  }
  return segments;
}

// Splits an over-long single word at grapheme clusters; true when it split.
bool breakLongWord(LineSegment& line, std::vector<LineSegment>& lines, float available, const ShapingContext& context,
                   const std::vector<ShapedRun>& runs, const std::vector<std::int32_t>& clusterStarts) {
  std::vector<std::int32_t> candidates{line.start};
  for (std::int32_t b : clusterStarts) {
    // The end of the text is no cluster start: nothing follows it.
    if (b > line.start && b < line.end && b < std::int32_t(context.text.size())) candidates.push_back(b);
  }
  if (candidates.size() < 2) return false;
  auto prefixWidth = [&](std::size_t k) {
    const std::int32_t end = k + 1 < candidates.size() ? candidates[k + 1] : line.end;
    return trimmedWidthOf(context, runs, line.start, end);
  };
  std::size_t lo = 0, hi = candidates.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (prefixWidth(mid) > available) hi = mid;
    else lo = mid + 1;
  }
  if (lo >= candidates.size()) return false;
  const std::size_t at = lo == 0 ? 1 : lo;
  splitLineAt(line, lines, candidates[at], context, runs);
  return true;
}

std::vector<LineSegment> wrapSegment(const LineSegment& segment, const ShapingContext& context,
                                     const ShapedTextBlock& block, const ShapingOptions& options, bool wordBreaking,
                                     const std::vector<std::int32_t>& clusterStarts) {
  const std::vector<ShapedRun>& runs = block.runs;
  const float indent = indentOf(block, segment.paragraphIndex, options.listIndentPerLevel);
  const float available = options.frame.width - indent + 0.0001f;
  std::vector<LineSegment> words;
  std::int32_t w = segment.start;
  for (std::int32_t p = segment.start; p < segment.end; ++p) {
    const std::uint8_t code = block.lineBreaks[std::size_t(p)];
    if (code != kBreakMandatory && code != kBreakAllowed) continue;
    LineSegment word;
    word.start = w;
    word.end = p + 1;
    word.isHardBreak = code == kBreakMandatory;
    word.endsWithNewline = word.isHardBreak && byteAt(context.text, p) == '\n';
    word.width = measureRange(context, runs, {word.start, word.end}, true);
    word.trimmedWidth = trimmedWidthOf(context, runs, word.start, word.end);
    word.paragraphIndex = segment.paragraphIndex;
    words.push_back(word);
    w = p + 1;
  }
  if (w < segment.end) {
    LineSegment word;
    word.start = w;
    word.end = segment.end;
    std::tie(word.width, word.trimmedWidth) = measureRangeFullAndTrimmed(context, runs, {w, segment.end});
    word.paragraphIndex = segment.paragraphIndex;
    words.push_back(word);
  }
  std::vector<LineSegment> lines;
  if (words.empty()) return lines;
  LineSegment line = words[0];
  int wordCount = 1;
  auto close = [&](bool last) {
    // Returns true when the line was split and must be tried again.
    line.trimmedWidth = trimmedWidthOf(context, runs, line.start, line.end);
    if (wordBreaking && wordCount == 1 && line.trimmedWidth > available) {
      if (breakLongWord(line, lines, available, context, runs, clusterStarts)) return true;
      lines.push_back(line);
      return false;
    }
    countTrailingWhitespace(context.text, line);
    lines.push_back(line);
    (void)last;
    return false;
  };
  for (std::size_t i = 1; i < words.size();) {
    const LineSegment& word = words[i];
    if (available >= line.width + word.trimmedWidth) {
      line.end = word.end;
      line.width += word.width;
      line.isHardBreak = word.isHardBreak;
      line.endsWithNewline = word.endsWithNewline;
      ++wordCount;
      ++i;
      continue;
    }
    if (close(false)) {
      wordCount = 1;
      continue;
    }
    line = word;
    wordCount = 1;
    ++i;
  }
  while (line.width > available) {
    if (!close(true)) return lines;
    wordCount = 1;
  }
  lines.push_back(line);
  return lines;
}

void assignRuns(const ShapingContext& context, ShapedTextBlock& block, const std::vector<LineSegment>& lineSegments) {
  std::vector<ShapedRun>& runs = block.runs;
  for (ShapedRun& run : runs) run.lineIndex = -1;
  block.lines.assign(lineSegments.size(), TextLine{});
  // Pieces cut off after a line are shaped once they are placed (or at the
  // end), not at every cut: a long run split over many lines would be
  // shaped again for each of them.
  std::vector<char> unshaped(runs.size(), 0);
  auto insertAfter = [&](std::size_t r, ShapedRun piece, bool shapeLater) {
    runs.insert(runs.begin() + std::ptrdiff_t(r) + 1, std::move(piece));
    unshaped.insert(unshaped.begin() + std::ptrdiff_t(r) + 1, shapeLater ? 1 : 0);
  };
  auto reshape = [&](std::size_t r) {
    shapeRun(context, runs[r], runs[r].direction);
    unshaped[r] = 0;
  };
  std::size_t next = 0;
  for (std::size_t li = 0; li < lineSegments.size(); ++li) {
    const std::int32_t ls = lineSegments[li].start, le = lineSegments[li].end;
    std::int32_t first = -1, last = -1;
    for (std::size_t r = next; r < runs.size(); ++r) {
      if (runs[r].lineIndex == std::int32_t(li)) continue;
      if (runs[r].end <= ls || runs[r].start >= le) continue;
      std::size_t added = r;
      if (runs[r].start >= ls && runs[r].end <= le) {
        added = r;
      } else if (runs[r].start >= ls) {
        ShapedRun rest = runs[r];
        rest.start = le;
        runs[r].end = le;
        reshape(r);
        insertAfter(r, std::move(rest), true);
      } else {
        ShapedRun inside = runs[r];
        inside.start = ls;
        const std::int32_t originalEnd = runs[r].end;
        inside.end = std::min(originalEnd, le);
        runs[r].end = ls;
        reshape(r);
        insertAfter(r, std::move(inside), false);
        added = r + 1;
        reshape(added);
        if (originalEnd > le) {
          ShapedRun after = runs[added];
          after.start = le;
          after.end = originalEnd;
          after.lineIndex = -1;
          insertAfter(added, std::move(after), true);
        }
      }
      if (unshaped[added]) reshape(added);
      runs[added].lineIndex = std::int32_t(li);
      if (first < 0) first = std::int32_t(added);
      last = std::int32_t(added);
      r = added;
    }
    TextLine& line = block.lines[li];
    if (first < 0) {
      line.firstRun = line.endRun = std::int32_t(next);
    } else {
      line.firstRun = first;
      line.endRun = last + 1;
      next = std::size_t(first);
    }
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (unshaped[r]) reshape(r);
  }
}

void orderVisually(const ShapingContext& context, ShapedTextBlock& block, std::size_t li) {
  TextLine& line = block.lines[li];
  const std::int32_t start = line.firstRun < line.endRun ? block.runs[std::size_t(line.firstRun)].start : 0;
  std::int32_t end = 0;
  for (std::int32_t r = line.firstRun; r < line.endRun; ++r) end = std::max(end, block.runs[std::size_t(r)].end);
  int direction = 0;
  const std::vector<BidiRun> bidi = getBidiRuns(context.text, {start, end}, &direction);
  line.isRightToLeft = direction == 1;
  struct Entry {
    std::uint32_t bidiIndex;
    std::int64_t key;
    std::int32_t index;
    std::int32_t start;
  };
  std::vector<Entry> entries;
  for (std::int32_t r = line.firstRun; r < line.endRun; ++r) {
    const ShapedRun& run = block.runs[std::size_t(r)];
    std::int32_t best = -1;
    std::int32_t bestOverlap = 0;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t b = 0; b < bidi.size(); ++b) {
      const std::int32_t overlap = std::min(run.end, bidi[b].end) - std::max(run.start, bidi[b].start);
      if (overlap > bestOverlap) {
        bestOverlap = overlap;
        best = std::int32_t(b);
      }
    }
    if (best < 0) {
      for (std::size_t b = 0; b < bidi.size(); ++b) {
        const std::int64_t distance = std::max<std::int64_t>(bidi[b].start - run.end, run.start - bidi[b].end);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = std::int32_t(b);
        }
      }
    }
    const bool rtl = best >= 0 ? bidi[std::size_t(best)].direction == 1 : line.isRightToLeft;
    entries.push_back({best < 0 ? 2147483647u : std::uint32_t(best), rtl ? -std::int64_t(run.start) : run.start, r,
                       run.start});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return std::tie(x.bidiIndex, x.key, x.index, x.start) < std::tie(y.bidiIndex, y.key, y.index, y.start);
  });
  float sum = 0.0f;
  for (const Entry& e : entries) {
    ShapedRun& run = block.runs[std::size_t(e.index)];
    run.bounds.x += sum;
    sum += run.letterSpacing * run.fontSize + run.bounds.width + run.extraAdvance;
  }
}

}  // namespace

void layoutLines(const ShapingContext& context, ShapedTextBlock& block, const ShapingOptions& options,
                 const std::vector<std::int32_t>& clusterStarts) {
  const ShapedRun& first = block.runs.front();
  const bool breakAtNewlines = first.breakAtNewlines;
  const bool wrapping = first.wrapLines && !options.unboundedWidth;
  const bool wordBreaking = first.breakLongWords && !options.unboundedWidth;
  const float paragraphSpacing = first.paragraphSpacing;
  const std::int32_t n = std::int32_t(context.text.size());

  std::vector<LineSegment> segments = segmentsOf(context, block, breakAtNewlines);
  std::vector<LineSegment> lineSegments;
  if (!wrapping) {
    lineSegments = segments;
  } else {
    for (const LineSegment& segment : segments) {
      if (segment.width == 0.0f && segment.start >= segment.end) {
        lineSegments.push_back(segment);
        continue;
      }
      std::vector<LineSegment> wrapped = wrapSegment(segment, context, block, options, wordBreaking, clusterStarts);
      lineSegments.insert(lineSegments.end(), wrapped.begin(), wrapped.end());
    }
  }
  if (lineSegments.empty()) lineSegments.push_back(LineSegment{0, n + 1});

  assignRuns(context, block, lineSegments);
  for (std::size_t li = 0; li < block.lines.size(); ++li) orderVisually(context, block, li);

  float total = 0.0f;
  float widest = 0.0f;
  for (std::size_t li = 0; li < block.lines.size(); ++li) {
    TextLine& line = block.lines[li];
    const LineSegment& segment = lineSegments[li];
    float width = 0.0f, lastSpacing = 0.0f;
    bool anyBounds = false;
    TextBounds bounds;
    line.textStart = line.textEnd = 0;
    for (std::int32_t r = line.firstRun; r < line.endRun; ++r) {
      const ShapedRun& run = block.runs[std::size_t(r)];
      if (!anyBounds) {
        bounds = run.bounds;
        line.textStart = run.start;
        line.textEnd = std::max(run.end, 0);
        anyBounds = true;
      } else {
        const float left = std::min(bounds.x, run.bounds.x), bottom = std::min(bounds.y, run.bounds.y);
        const float right = std::max(bounds.x + bounds.width, run.bounds.x + run.bounds.width);
        const float top = std::max(bounds.y + bounds.height, run.bounds.y + run.bounds.height);
        bounds = {left, bottom, right - left, top - bottom};
        line.textStart = std::min(line.textStart, run.start);
        line.textEnd = std::max(line.textEnd, run.end);
      }
      line.ascender = std::max(line.ascender, run.ascender);
      line.descender = std::min(line.descender, run.descender);
      line.lineGap = std::max(line.lineGap, run.lineGap);
      width += run.bounds.width;
      if (run.bounds.width > 0.0f) {
        lastSpacing = run.letterSpacing * run.fontSize + run.extraAdvance;
        width += lastSpacing;
      }
    }
    width -= lastSpacing;
    if (segment.hasTrailingWhitespace) {
      const float t = std::max(0.0f, segment.width - segment.trimmedWidth);
      if (t > 0.0f) {
        width = std::max(0.0f, width - t);
        bounds.width = std::max(0.0f, bounds.width - t);
      }
    }
    if (line.firstRun == line.endRun) {
      for (const ShapedRun& run : block.runs) {
        if (run.start <= segment.start && segment.start < run.end) {
          line.ascender = run.ascender;
          line.descender = run.descender;
          line.lineGap = run.lineGap;
          break;
        }
      }
      width = 0.0f;
      line.isEmpty = true;
    }
    bounds.width = line.isEmpty ? 0.0f : bounds.width;
    line.paragraphSpacing = segment.endsWithNewline ? paragraphSpacing * (line.ascender - line.descender) : 0.0f;
    total += line.ascender - line.descender + line.paragraphSpacing;
    for (std::int32_t r = line.firstRun; r < line.endRun; ++r) {
      ShapedRun& run = block.runs[std::size_t(r)];
      run.bounds.y += std::max(0.0f, run.descender - line.descender);
    }
    bounds.width = width;
    line.bounds = bounds;
    line.isHardBreak = segment.isHardBreak;
    line.endsWithNewline = segment.endsWithNewline;
    line.hasTrailingWhitespace = segment.hasTrailingWhitespace;
    line.trailingWhitespaceCount = segment.trailingWhitespaceCount;
  }

  if (!block.paragraphs.empty()) {
    std::map<std::int32_t, std::int32_t> counters;
    std::int32_t previousParagraph = -1;
    for (std::size_t li = 0; li < block.lines.size(); ++li) {
      TextLine& line = block.lines[li];
      const std::int32_t paragraph = lineSegments[li].paragraphIndex;
      line.startsParagraph = li == 0 || block.lines[li - 1].endsWithNewline;
      if (const TextShapingParagraph* o = overrideOf(block, paragraph)) {
        line.listStyle = o->listStyle;
        line.listLevel = o->indentLevel;
        line.horizontalAlignment = o->horizontalAlignment;
        line.lineHeight = o->lineHeight;
        line.indent = indentOf(block, paragraph, options.listIndentPerLevel);
      }
      const std::int32_t level = line.listLevel;
      if (paragraph != previousParagraph) {
        if (line.listStyle == ListStyle::Ordered) {
          counters.erase(counters.upper_bound(level), counters.end());
          ++counters[level];
        } else {
          counters.erase(counters.lower_bound(level), counters.end());
        }
      }
      if (line.listStyle == ListStyle::Ordered) line.listNumber = counters[level];
      previousParagraph = paragraph;
    }
  }

  // Spaces left without a line join the line of the run before them.
  for (std::size_t r = 1; r < block.runs.size(); ++r) {
    ShapedRun& run = block.runs[r];
    if (run.lineIndex != -1) continue;
    bool spaces = true;
    for (std::int32_t i = run.start; i < run.end && i < n; ++i) spaces = spaces && context.text[std::size_t(i)] == ' ';
    if (!spaces) continue;
    const ShapedRun& previous = block.runs[r - 1];
    run.lineIndex = previous.lineIndex;
    run.bounds.x = previous.bounds.x + previous.bounds.width;
    run.bounds.y = previous.bounds.y;
    run.bounds.width = 0.0f;
    for (GlyphPosition& p : run.positions) p = {0.0f, 0.0f};
  }

  for (const TextLine& line : block.lines) widest = std::max(widest, line.bounds.width + line.indent);
  block.offsetX = 0.0f;
  block.offsetY = -total;
  block.width = widest;
  block.height = total;
}

}  // namespace qor::text::harfbuzz
