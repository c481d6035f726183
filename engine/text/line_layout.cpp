// Line breaking and line layout: the second half of shaping a text block.
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <unordered_map>

#include "engine/text/bidi_runs.h"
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

// Widths of ranges of the text as shaped with the block's runs (sorted by
// start), for line breaking: each lookup reads only the runs that reach
// the range and the bytes up to its end, so that breaking a long text does
// not read the whole text or every run per word.
class RangeMeter {
 public:
  RangeMeter(const ShapingContext& context, const std::vector<ShapedRun>& runs) : context(context), runs(runs) {
    const std::int32_t n = std::int32_t(context.text.size());
    solidEnd.resize(std::size_t(n) + 2);
    for (std::int32_t e = 1; e <= n + 1; ++e) {
      solidEnd[std::size_t(e)] = isTrimmed(byteAt(context.text, e - 1)) ? solidEnd[std::size_t(e - 1)] : e;
    }
    reach.reserve(runs.size());
    for (const ShapedRun& run : runs) reach.push_back(std::max(reach.empty() ? run.end : reach.back(), run.end));
    negativeBefore.reserve(runs.size() + 1);
    negativeBefore.push_back(0);
    for (const ShapedRun& run : runs) {
      negativeBefore.push_back(negativeBefore.back() + (spacingOfRuns(std::span(&run, 1)).anyNegative ? 1 : 0));
    }
    margin = spacingOfRuns(runs).margin;
  }

  const ShapingContext& context;
  const std::vector<ShapedRun>& runs;

  // The end of [start, end) without its trailing white space and NULs.
  std::int32_t trimmedEnd(std::int32_t start, std::int32_t end) const {
    const std::int32_t e = end <= 0 ? 0 : solidEnd[std::size_t(std::min<std::size_t>(std::size_t(end), solidEnd.size() - 1))];
    return std::max(start, std::min(e, end));
  }

  float width(std::int32_t start, std::int32_t end, bool includeTrailingSpacing,
              float limit = std::numeric_limits<float>::infinity()) const {
    // Runs before `first` end before the range; runs from `last` on start
    // after it.
    const auto first = std::size_t(std::upper_bound(reach.begin(), reach.end(), start) - reach.begin());
    const auto last = std::size_t(
        std::lower_bound(runs.begin(), runs.end(), end, [](const ShapedRun& r, std::int32_t e) { return r.start < e; }) -
        runs.begin());
    if (first >= last) return 0.0f;
    // What the runs of the range space by, without reading each of them (a
    // word of the whole text, measured from each line's start, reaches
    // into every run after it): a margin from all runs is larger, which
    // only stops the measure a little later.
    const RangeSpacing spacing{negativeBefore[last] > negativeBefore[first], margin};
    return measureRange(context, std::span(runs).subspan(first, last - first), {start, end}, includeTrailingSpacing,
                        limit, spacing);
  }

  float trimmedWidth(std::int32_t start, std::int32_t end, float limit = std::numeric_limits<float>::infinity()) const {
    const std::int32_t e = trimmedEnd(start, end);
    if (e == start) return 0.0f;
    return width(start, e, false, limit);
  }

  // Both widths of the line; with a limit a line found wider than it gets
  // infinite widths (see measureRange) and `settle` measures it later.
  void measure(LineSegment& line, float limit = std::numeric_limits<float>::infinity()) const {
    line.width = width(line.start, line.end, true, limit);
    line.trimmedWidth = trimmedEnd(line.start, line.end) == line.end ? width(line.start, line.end, false, limit)
                                                                     : trimmedWidth(line.start, line.end, limit);
  }

  // Exact widths for a line about to be placed: those left infinite by a
  // limit are measured (a width that is infinite anyway costs one more
  // look).
  void settle(LineSegment& line) const {
    if (!std::isinf(line.width) && !std::isinf(line.trimmedWidth)) return;
    LineSegment measured = line;
    measure(measured);
    if (std::isinf(line.width)) line.width = measured.width;
    if (std::isinf(line.trimmedWidth)) line.trimmedWidth = measured.trimmedWidth;
  }

 private:
  std::vector<std::int32_t> solidEnd;  // solidEnd[e]: e without the trimmed bytes before it
  std::vector<std::int32_t> reach;     // reach[k]: the largest end of runs 0..k
  std::vector<std::int32_t> negativeBefore;  // negativeBefore[k]: runs before k of a negative spacing
  float margin = 0.0f;                       // twice the largest spacing of any run
};

// The paragraph overrides by paragraph index (the first one given for an
// index counts).
class ParagraphOverrides {
 public:
  explicit ParagraphOverrides(const ShapedTextBlock& block) : block(block) {
    for (const TextShapingParagraph& o : block.paragraphs) byIndex.emplace(o.paragraphIndex, &o);
  }

  const TextShapingParagraph* find(std::int32_t paragraph) const {
    const auto it = byIndex.find(paragraph);
    return it == byIndex.end() ? nullptr : it->second;
  }

  float indent(std::int32_t paragraph, float listIndentPerLevel) const {
    const TextShapingParagraph* o = find(paragraph);
    if (o == nullptr || o->listStyle == ListStyle::None) return 0.0f;
    const float f = block.runs.empty() ? 1.0f : block.runs.front().fontSize;
    return f * 0.75f + float(o->indentLevel + 1) * f * listIndentPerLevel;
  }

 private:
  const ShapedTextBlock& block;
  std::unordered_map<std::int32_t, const TextShapingParagraph*> byIndex;
};

// Ends `current` at `position` as a line of its own; the rest stays in
// `current`, measured up to `limit`.
void splitLineAt(LineSegment& current, std::vector<LineSegment>& lines, std::int32_t position, const RangeMeter& meter,
                 float limit) {
  LineSegment head = current;
  head.end = position;
  head.isHardBreak = false;
  head.endsWithNewline = false;
  meter.measure(head);
  countTrailingWhitespace(meter.context.text, head);
  lines.push_back(head);
  current.start = position;
  meter.measure(current, limit);
}

std::vector<LineSegment> segmentsOf(const RangeMeter& meter, const ShapedTextBlock& block, bool breakAtNewlines) {
  const std::string& text = meter.context.text;
  const std::int32_t n = std::int32_t(text.size());
  std::vector<LineSegment> segments;
  if (!breakAtNewlines) {
    LineSegment one;
    one.start = 0;
    one.end = n + 1;
    one.width = std::round(meter.width(0, n + 1, false));
    segments.push_back(one);
    return segments;
  }
  std::int32_t s = 0, paragraph = 0;
  for (std::int32_t i = 0; i <= n; ++i) {
    if (block.lineBreaks[std::size_t(i)] != kBreakMandatory) continue;
    LineSegment segment;
    segment.start = s;
    segment.end = i + 1;
    segment.width = s == i ? 0.0f : meter.width(s, i, true);
    segment.isHardBreak = true;
    segment.endsWithNewline = byteAt(text, i) == '\n';
    segment.paragraphIndex = paragraph;
    segments.push_back(segment);
    if (segment.endsWithNewline) ++paragraph;
    s = i + 1;
  }
  if (s < n + 1) {
    LineSegment rest;
    rest.start = s;
    rest.end = n + 1;
    rest.width = meter.width(s, n, true);
    rest.paragraphIndex = paragraph;
    segments.push_back(rest);
  }
  return segments;
}

// Splits an over-long single word at grapheme clusters; true when it split.
bool breakLongWord(LineSegment& line, std::vector<LineSegment>& lines, float available, const RangeMeter& meter,
                   const std::vector<std::int32_t>& clusterStarts) {
  // The candidates: the line's start, then the cluster starts inside the
  // line before its trailing white space, which hangs at the end of the line
  // and never makes a line of its own (the end of the text is no cluster
  // start: nothing follows it).
  const std::int32_t last = std::min(meter.trimmedEnd(line.start, line.end), std::int32_t(meter.context.text.size()));
  const auto from = std::upper_bound(clusterStarts.begin(), clusterStarts.end(), line.start);
  const auto to = std::lower_bound(from, clusterStarts.end(), last);
  const std::size_t count = std::size_t(to - from) + 1;
  if (count < 2) return false;
  auto candidate = [&](std::size_t k) { return k == 0 ? line.start : *(from + std::ptrdiff_t(k - 1)); };
  auto prefixWidth = [&](std::size_t k) {
    const std::int32_t end = k + 1 < count ? candidate(k + 1) : line.end;
    return meter.trimmedWidth(line.start, end, available);
  };
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (prefixWidth(mid) > available) hi = mid;
    else lo = mid + 1;
  }
  if (lo >= count) return false;
  const std::size_t at = lo == 0 ? 1 : lo;
  splitLineAt(line, lines, candidate(at), meter, available);
  return true;
}

std::vector<LineSegment> wrapSegment(const LineSegment& segment, const RangeMeter& meter, const ShapedTextBlock& block,
                                     float indent, const ShapingOptions& options, bool wordBreaking,
                                     const std::vector<std::int32_t>& clusterStarts) {
  const std::string& text = meter.context.text;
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
    word.endsWithNewline = word.isHardBreak && byteAt(text, p) == '\n';
    word.width = meter.width(word.start, word.end, true);
    word.trimmedWidth = meter.trimmedWidth(word.start, word.end);
    word.paragraphIndex = segment.paragraphIndex;
    words.push_back(word);
    w = p + 1;
  }
  if (w < segment.end) {
    LineSegment word;
    word.start = w;
    word.end = segment.end;
    meter.measure(word);
    word.paragraphIndex = segment.paragraphIndex;
    words.push_back(word);
  }
  std::vector<LineSegment> lines;
  if (words.empty()) return lines;
  LineSegment line = words[0];
  int wordCount = 1;
  auto close = [&]() {
    // Returns true when the line was split and must be tried again.
    line.trimmedWidth = meter.trimmedWidth(line.start, line.end, available);
    if (wordBreaking && wordCount == 1 && line.trimmedWidth > available &&
        breakLongWord(line, lines, available, meter, clusterStarts)) {
      return true;
    }
    countTrailingWhitespace(text, line);
    meter.settle(line);
    lines.push_back(line);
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
    if (close()) {
      wordCount = 1;
      continue;
    }
    line = word;
    wordCount = 1;
    ++i;
  }
  while (line.width > available) {
    if (!close()) return lines;
    wordCount = 1;
  }
  meter.settle(line);
  lines.push_back(line);
  return lines;
}

// The run's style and metrics without its glyphs, for a piece cut from it:
// a piece is shaped on its own, so copying the glyphs of the whole run into
// every piece would make a long run cost its length once per line.
ShapedRun unshapedCopy(ShapedRun& run) {
  std::vector<std::uint32_t> glyphs = std::move(run.glyphs), clusters = std::move(run.clusters);
  std::vector<GlyphPosition> positions = std::move(run.positions);
  std::vector<float> advances = std::move(run.advances);
  ShapedRun copy = run;
  run.glyphs = std::move(glyphs);
  run.clusters = std::move(clusters);
  run.positions = std::move(positions);
  run.advances = std::move(advances);
  return copy;
}

// Cuts the runs at the line ends and gives every piece the line it lies
// on. The block's runs come sorted by start; the pieces of each line follow
// each other in text order, a run that lies on one line keeps its shaping
// and every cut piece is cut from the run's shaped glyphs where HarfBuzz
// allows it (cutShapedRun), else shaped on its own. A run that no line covers keeps
// line -1 and its place among the pieces.
void assignRuns(const ShapingContext& context, ShapedTextBlock& block, const std::vector<LineSegment>& lineSegments,
                std::span<const std::shared_ptr<const RunGlyphs>> shaped) {
  std::vector<ShapedRun> source = std::move(block.runs);
  std::vector<ShapedRun>& runs = block.runs;
  runs.clear();
  runs.reserve(source.size() + lineSegments.size());
  block.lines.assign(lineSegments.size(), TextLine{});
  struct Open {
    std::size_t index;      // into source
    std::int32_t from;      // where its part not yet placed starts
    ShapedRun style;        // its style for cut pieces; filled at the first cut
    bool cut = false;
  };
  std::vector<Open> open;  // runs that reach into the current line, in order
  const bool cuttable = shaped.size() == source.size();
  auto place = [&](std::size_t index, ShapedRun piece, std::int32_t start, std::int32_t end, std::int32_t line) {
    piece.start = start;
    piece.end = end;
    piece.lineIndex = line;
    if (!cuttable || shaped[index] == nullptr || !cutShapedRun(context, source[index], *shaped[index], piece)) {
      shapeRun(context, piece, piece.direction);
    }
    runs.push_back(std::move(piece));
  };
  auto finish = [&](Open& o, std::int32_t line) {
    // The rest of the run from `o.from`, placed on `line` (-1: on none).
    ShapedRun& run = source[o.index];
    if (!o.cut) {
      run.lineIndex = line;
      runs.push_back(std::move(run));
    } else {
      place(o.index, o.style, o.from, run.end, line);
    }
  };
  std::size_t kept = 0;
  auto keep = [&](std::size_t k) {
    if (kept != k) open[kept] = std::move(open[k]);
    ++kept;
  };
  auto cutFrom = [&](Open& o) -> ShapedRun& {
    if (!o.cut) o.style = unshapedCopy(source[o.index]);
    o.cut = true;
    return o.style;
  };
  std::size_t entered = 0;
  std::int32_t next = 0;
  for (std::size_t li = 0; li < lineSegments.size(); ++li) {
    const std::int32_t ls = lineSegments[li].start, le = lineSegments[li].end;
    const auto line = std::int32_t(li);
    while (entered < source.size() && source[entered].start < le) open.push_back({entered++, 0, {}});
    std::int32_t first = -1, last = -1;
    kept = 0;
    for (std::size_t k = 0; k < open.size(); ++k) {
      Open& o = open[k];
      const ShapedRun& run = source[o.index];
      if (!o.cut) o.from = run.start;
      if (run.end <= ls || o.from >= le) {
        // Before this line (no line covers it) or after it.
        if (run.end <= ls) finish(o, -1);
        else keep(k);
        continue;
      }
      if (o.from < ls) {
        // A part before the line that no line covers keeps line -1.
        place(o.index, cutFrom(o), o.from, ls, -1);
        o.from = ls;
      }
      if (run.end <= le) {
        finish(o, line);
      } else {
        place(o.index, cutFrom(o), o.from, le, line);
        o.from = le;
        keep(k);
      }
      if (first < 0) first = std::int32_t(runs.size()) - 1;
      last = std::int32_t(runs.size()) - 1;
    }
    open.resize(kept);
    TextLine& textLine = block.lines[li];
    if (first < 0) {
      textLine.firstRun = textLine.endRun = next;
    } else {
      textLine.firstRun = first;
      textLine.endRun = last + 1;
      next = first;
    }
  }
  for (Open& o : open) {
    if (!o.cut) o.from = source[o.index].start;
    finish(o, -1);
  }
  for (; entered < source.size(); ++entered) {
    source[entered].lineIndex = -1;
    runs.push_back(std::move(source[entered]));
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

// The lines of the text: the segments between mandatory breaks, each
// wrapped at the frame's width when the text wraps.
std::vector<LineSegment> lineSegmentsOf(const ShapingContext& context, const ShapedTextBlock& block,
                                        const ShapingOptions& options, const ParagraphOverrides& overrides,
                                        const std::vector<std::int32_t>& clusterStarts) {
  const ShapedRun& first = block.runs.front();
  const bool wrapping = first.wrapLines && !options.unboundedWidth;
  const bool wordBreaking = first.breakLongWords && !options.unboundedWidth;
  const RangeMeter meter(context, block.runs);
  std::vector<LineSegment> segments = segmentsOf(meter, block, first.breakAtNewlines);
  std::vector<LineSegment> lineSegments;
  if (!wrapping) {
    lineSegments = std::move(segments);
  } else {
    for (const LineSegment& segment : segments) {
      if (segment.width == 0.0f && segment.start >= segment.end) {
        lineSegments.push_back(segment);
        continue;
      }
      const float indent = overrides.indent(segment.paragraphIndex, options.listIndentPerLevel);
      std::vector<LineSegment> wrapped = wrapSegment(segment, meter, block, indent, options, wordBreaking, clusterStarts);
      lineSegments.insert(lineSegments.end(), wrapped.begin(), wrapped.end());
    }
  }
  if (lineSegments.empty()) lineSegments.push_back(LineSegment{0, std::int32_t(context.text.size()) + 1});
  return lineSegments;
}

// The list style, level, number, alignment and line height of each line
// from its paragraph's override.
void applyParagraphs(ShapedTextBlock& block, const std::vector<LineSegment>& lineSegments,
                     const ParagraphOverrides& overrides, float listIndentPerLevel) {
  std::map<std::int32_t, std::int32_t> counters;
  std::int32_t previousParagraph = -1;
  for (std::size_t li = 0; li < block.lines.size(); ++li) {
    TextLine& line = block.lines[li];
    const std::int32_t paragraph = lineSegments[li].paragraphIndex;
    line.startsParagraph = li == 0 || block.lines[li - 1].endsWithNewline;
    if (const TextShapingParagraph* o = overrides.find(paragraph)) {
      line.listStyle = o->listStyle;
      line.listLevel = o->indentLevel;
      line.horizontalAlignment = o->horizontalAlignment;
      line.lineHeight = o->lineHeight;
      line.indent = overrides.indent(paragraph, listIndentPerLevel);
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
void joinLoneSpaces(const ShapingContext& context, ShapedTextBlock& block) {
  const std::int32_t n = std::int32_t(context.text.size());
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
}

// The first run (in run order) that holds an offset, found without reading
// every run for each line.
class CoveringRun {
 public:
  explicit CoveringRun(const std::vector<ShapedRun>& runs) : runs(runs) {}

  const ShapedRun* at(std::int32_t offset) const {
    if (byStart.empty() && !runs.empty()) index();
    const auto to = std::size_t(std::upper_bound(byStart.begin(), byStart.end(), offset,
                                                 [&](std::int32_t b, std::size_t r) { return b < runs[r].start; }) -
                                byStart.begin());
    const auto from = std::size_t(
        std::upper_bound(reach.begin(), reach.begin() + std::ptrdiff_t(to), offset) - reach.begin());
    const ShapedRun* found = nullptr;
    for (std::size_t k = from; k < to; ++k) {
      const ShapedRun& run = runs[byStart[k]];
      if (offset < run.end && (found == nullptr || &run < found)) found = &run;
    }
    return found;
  }

 private:
  void index() const {
    byStart.resize(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) byStart[r] = r;
    std::stable_sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) { return runs[a].start < runs[b].start; });
    for (const std::size_t r : byStart) reach.push_back(reach.empty() ? runs[r].end : std::max(reach.back(), runs[r].end));
  }

  const std::vector<ShapedRun>& runs;
  mutable std::vector<std::size_t> byStart;  // built at the first lookup
  mutable std::vector<std::int32_t> reach;   // the largest end up to each of byStart
};

}  // namespace

void layoutLines(const ShapingContext& context, ShapedTextBlock& block, const ShapingOptions& options,
                 const std::vector<std::int32_t>& clusterStarts, std::span<const std::shared_ptr<const RunGlyphs>> shaped) {
  const float paragraphSpacing = block.runs.front().paragraphSpacing;
  const ParagraphOverrides overrides(block);
  std::vector<LineSegment> lineSegments = lineSegmentsOf(context, block, options, overrides, clusterStarts);

  assignRuns(context, block, lineSegments, shaped);
  for (std::size_t li = 0; li < block.lines.size(); ++li) orderVisually(context, block, li);
  const CoveringRun covering(block.runs);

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
      if (const ShapedRun* run = covering.at(segment.start)) {
        line.ascender = run->ascender;
        line.descender = run->descender;
        line.lineGap = run->lineGap;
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

  if (!block.paragraphs.empty()) applyParagraphs(block, lineSegments, overrides, options.listIndentPerLevel);

  joinLoneSpaces(context, block);

  for (const TextLine& line : block.lines) widest = std::max(widest, line.bounds.width + line.indent);
  block.offsetX = 0.0f;
  block.offsetY = -total;
  block.width = widest;
  block.height = total;
}

}  // namespace qor::text::harfbuzz
