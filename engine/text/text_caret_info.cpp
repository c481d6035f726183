/*
 * Computes the point, height and line of a caret from the shaped runs of a block. CaretLocator
 * indexes runs and lines once in its constructor; at() then resolves the index to a byte offset,
 * asks runsAt for the runs touching it and takes the first one that may own the caret. Inside that
 * run the glyph's text range and the caret positions within it give the share of the advance. When
 * no run takes a caret that follows a hard break, placeAfterHardBreak uses the next line's box
 * instead. Glyph ranges are worked out on first use and kept in mutable members, so even const
 * lookups write to the locator.
 */
#include "engine/text/text_caret_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/text/shaped_text_block.h"

namespace qor::text {

namespace {

constexpr std::uint8_t kRightToLeftRun = 2;

// Whether the bytes before `offset` end with a line feed or U+2028.
bool caretFollowsHardBreak(const std::string& text, std::int32_t offset) {
  // Offset 0 has no byte before it, and an offset past the text must not be read. U+2028 takes
  // three bytes, so it can end at offset 3 at the earliest.
  if (offset <= 0 || static_cast<std::size_t>(offset) > text.size()) return false;
  const auto at = static_cast<std::size_t>(offset);
  if (text[at - 1] == '\n') return true;
  return at >= 3 && text.compare(at - 3, 3, "\xE2\x80\xA8") == 0;
}

// The advance of the whole run: the pen after its last glyph.
float caretRunAdvance(const ShapedRun& run) {
  // A last pen x of 30 with an advance of 8 gives 38. Missing positions give 0, and missing
  // advances leave the last pen position.
  if (run.positions.empty()) return 0.0f;
  const float lastAdvance = run.advances.empty() ? 0.0f : run.advances.back();
  return run.positions.back().x + lastAdvance;
}

void caretTakeRunMetrics(CaretInfo& info, const ShapedRun& run) {
  info.unitsPerEm = run.unitsPerEm;
  // The offset is worked out with the signed thickness, while the stored thickness is its absolute
  // value.
  info.underlineOffset = run.descender - run.underlineOffset - run.underlineThickness;
  info.underlineThickness = std::fabs(run.underlineThickness);
}

}  // namespace

std::int32_t caretPositionCount(const ShapedTextBlock& block) {
  // The cast comes before the subtraction: an empty list then gives -1, raised to 0, where an
  // unsigned size would wrap around. Four positions give 3.
  return std::max<std::int32_t>(static_cast<std::int32_t>(block.caretPositions.size()) - 1, 0);
}

namespace {

std::int32_t clampToRun(const ShapedRun& run, std::int64_t c) {
  // The upper bound is never below run.start, since std::clamp is undefined for crossed bounds.
  // The 64-bit parameter takes any unsigned cluster value without a change of sign.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(c, run.start, std::max(run.start, run.end)));
}

// The run's clusters clamped into the run, sorted, each once.
std::vector<std::int32_t> sortedClustersOf(const ShapedRun& run) {
  // Clusters may fall from glyph to glyph, as in right-to-left runs, and several glyphs may share
  // one; the binary searches in glyphTextRangeIn need them ascending.
  std::vector<std::int32_t> clusters;
  clusters.reserve(run.clusters.size());
  for (const std::uint32_t raw : run.clusters) clusters.push_back(clampToRun(run, raw));
  std::sort(clusters.begin(), clusters.end());
  clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());
  return clusters;
}

// The text range of a glyph: from its cluster up to the next larger cluster
// of the run, found in the run's sorted clusters.
std::pair<std::int32_t, std::int32_t> glyphTextRangeIn(const ShapedRun& run, const std::vector<std::int32_t>& clusters,
                                                       std::size_t glyph) {
  if (glyph >= run.glyphs.size() || glyph >= run.clusters.size()) return {run.start, run.end};
  const std::int32_t c = clampToRun(run, run.clusters[glyph]);
  // With clusters 0, 2 and 5 in a run of bytes 0 to 6, the glyph at 2 covers [2, 5) and the glyph
  // at 5 covers [5, 6). A cluster clamped to the run's end has no bytes after it, so it takes the
  // range from the cluster before.
  const auto after = std::upper_bound(clusters.begin(), clusters.end(), c);
  const auto at = std::lower_bound(clusters.begin(), clusters.end(), c);
  std::pair<std::int32_t, std::int32_t> range;
  if (after != clusters.end()) {
    range = {c, *after};
  } else if (at != clusters.begin() && c >= run.end) {
    range = {*std::prev(at), c};
  } else {
    range = {c, std::min(c + 1, run.end)};
  }
  return {clampToRun(run, range.first), clampToRun(run, range.second)};
}

}  // namespace

// Sorts the clusters anew on each call; for a whole run getGlyphTextRanges sorts them once.
std::pair<std::int32_t, std::int32_t> getGlyphTextRange(const ShapedRun& run, std::size_t glyph) {
  return glyphTextRangeIn(run, sortedClustersOf(run), glyph);
}

std::vector<std::pair<std::int32_t, std::int32_t>> getGlyphTextRanges(const ShapedRun& run) {
  const std::vector<std::int32_t> clusters = sortedClustersOf(run);
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges(run.glyphs.size());
  for (std::size_t g = 0; g < ranges.size(); ++g) ranges[g] = glyphTextRangeIn(run, clusters, g);
  return ranges;
}

// With positions 0, 3 and 4, offset 3 gives 1, offset 1 gives 0 (the position before it) and
// offset 9 gives 2.
std::int32_t caretIndexOfOffset(const ShapedTextBlock& block, std::int32_t offset) {
  const auto& positions = block.caretPositions;
  if (positions.empty()) return -1;
  // The positions ascend: the first at or after the offset, or the one
  // before it when it lies past the offset.
  const auto found = std::lower_bound(positions.begin(), positions.end(), offset);
  if (found == positions.end()) return static_cast<std::int32_t>(positions.size()) - 1;
  const auto i = static_cast<std::int32_t>(found - positions.begin());
  if (*found == offset) return i;
  return i == 0 ? 0 : i - 1;
}

namespace {

std::int64_t lineStartKey(std::int32_t line, std::int32_t start) {
  return (std::int64_t(line) << 32) | std::int64_t(std::uint32_t(start));
}

}  // namespace

// Keeps a reference to the block, and every index below refers to its runs and lines by number.
// The slots of ranges_ start empty and are filled by glyphRanges.
CaretLocator::CaretLocator(const ShapedTextBlock& block) : block_(block), ranges_(block.runs.size()) {
  const auto& runs = block.runs;
  byStart_.resize(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) byStart_[r] = r;
  std::stable_sort(byStart_.begin(), byStart_.end(),
                   [&](std::size_t a, std::size_t b) { return runs[a].start < runs[b].start; });
  reachByStart_.reserve(runs.size());
  for (const std::size_t r : byStart_) {
    // Run ends need not ascend in start order, but their running maximum does, which lets runsAt
    // search it. Runs [0, 4), [2, 9) and [5, 6) give 4, 9, 9.
    reachByStart_.push_back(reachByStart_.empty() ? runs[r].end : std::max(reachByStart_.back(), runs[r].end));
  }
  for (std::size_t h = 0; h < block.lines.size(); ++h) {
    if (block.lines[h].isHardBreak) hardBreakLines_.try_emplace(block.lines[h].textEnd, std::int32_t(h));
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const ShapedRun& run = runs[r];
    // Runs without glyphs are left out because at() skips them: if they counted as starting here,
    // the run ending at this offset would give up the caret and none would take it.
    if (run.end > run.start && !run.glyphs.empty()) lineStarts_.insert(lineStartKey(run.lineIndex, run.start));
    if (!run.positions.empty()) firstPlacedRun_.try_emplace(run.lineIndex, r);
  }
}

// Fills the run's slot on first use. The vector of slots is not resized after construction, so
// returned references last as long as the locator.
const CaretLocator::RunRanges& CaretLocator::glyphRanges(std::size_t run) const {
  auto& ranges = ranges_[run];
  if (ranges) return *ranges;
  RunRanges made;
  made.byGlyph = getGlyphTextRanges(block_.runs[run]);
  std::vector<GlyphRange>& distinct = made.byStart;
  distinct.reserve(made.byGlyph.size());
  for (std::size_t g = 0; g < made.byGlyph.size(); ++g) distinct.push_back({made.byGlyph[g].first, made.byGlyph[g].second, g, 0});
  // The sort must be stable: equal ranges then stay in glyph order, and the removal below keeps
  // the lowest glyph.
  std::stable_sort(distinct.begin(), distinct.end(), [](const GlyphRange& a, const GlyphRange& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  // Equal ranges keep their first glyph.
  distinct.erase(std::unique(distinct.begin(), distinct.end(),
                             [](const GlyphRange& a, const GlyphRange& b) { return a.start == b.start && a.end == b.end; }),
                 distinct.end());
  for (std::size_t k = 0; k < distinct.size(); ++k) {
    distinct[k].reach = k == 0 ? distinct[k].end : std::max(distinct[k - 1].reach, distinct[k].end);
  }
  ranges = std::move(made);
  return *ranges;
}

// Walks back from the last range that starts at or before the offset. As reach never falls along
// the list, the first one that is not past the offset ends the walk. Ranges may overlap, so the
// lowest glyph index among the hits wins.
std::optional<std::size_t> CaretLocator::glyphAt(std::size_t run, std::int32_t offset) const {
  const std::vector<GlyphRange>& ranges = glyphRanges(run).byStart;
  auto k = std::upper_bound(ranges.begin(), ranges.end(), offset,
                            [](std::int32_t b, const GlyphRange& range) { return b < range.start; });
  std::optional<std::size_t> found;
  while (k != ranges.begin()) {
    --k;
    if (k->reach <= offset) break;  // no range up to here reaches the offset
    if (offset < k->end && (!found || k->glyph < *found)) found = k->glyph;
  }
  return found;
}

// Cuts the start-sorted runs to those that start at or before the offset and whose reach gets to
// it, then tests each end. As ends count, offset 4 finds both [0, 4) and [4, 8), and at() chooses
// between them. The result is a shared buffer that the next call overwrites.
const std::vector<std::size_t>& CaretLocator::runsAt(std::int32_t offset) const {
  const auto& runs = block_.runs;
  const auto to = std::size_t(std::upper_bound(byStart_.begin(), byStart_.end(), offset,
                                               [&](std::int32_t b, std::size_t r) { return b < runs[r].start; }) -
                              byStart_.begin());
  const auto from = std::size_t(std::lower_bound(reachByStart_.begin(), reachByStart_.begin() + std::ptrdiff_t(to), offset) -
                                reachByStart_.begin());
  std::vector<std::size_t>& found = runsAt_;
  found.clear();
  for (std::size_t k = from; k < to; ++k) {
    if (runs[byStart_[k]].end >= offset) found.push_back(byStart_[k]);
  }
  // Back from start order to run order, since at() returns from the first run that fits.
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<std::int32_t> CaretLocator::hardBreakLineEndingAt(std::int32_t offset) const {
  const auto it = hardBreakLines_.find(offset);
  if (it == hardBreakLines_.end()) return std::nullopt;
  return it->second;
}

bool CaretLocator::runStartsAt(std::int32_t line, std::int32_t offset) const {
  return lineStarts_.contains(lineStartKey(line, offset));
}

// Indexes the whole block for a single caret; a loop over carets should share one CaretLocator.
CaretInfo getCaretInfo(const ShapedTextBlock& block, std::int32_t index, CaretIndexMode mode) {
  return CaretLocator(block).at(index, mode);
}

namespace {

// The byte offset of a caret, the caret position that holds it and whether
// it is the end of the text.
struct CaretPlace {
  std::int32_t offset = 0;
  std::int32_t position = 0;
  bool atEnd = false;
};

// Whenever the block has positions before graphemes, p names one of them, and atEnd alone tells
// the text end apart. With positions 0, 1, 2, 3, index 3 gives offset 3, p = 2 and atEnd.
CaretPlace caretPlace(const ShapedTextBlock& block, std::int32_t index, CaretIndexMode mode) {
  const std::int32_t count = caretPositionCount(block);
  const auto len = static_cast<std::int32_t>(block.text.size());
  CaretPlace place;
  std::int32_t& b = place.offset;
  std::int32_t& p = place.position;
  bool& atEnd = place.atEnd;
  if (mode == CaretIndexMode::CaretIndex) {
    if (count == 0) {
      b = len;
      atEnd = true;
    } else {
      const std::int32_t i = std::clamp(index, 0, count);
      if (i == count) {
        b = len;
        p = count - 1;
        atEnd = true;
      } else {
        b = std::clamp(block.caretPositions[static_cast<std::size_t>(i)], 0, len);
        p = i;
      }
    }
  } else {
    b = std::clamp(index, 0, len);
    if (count == 0) {
      atEnd = true;
    } else {
      const auto begin = block.caretPositions.begin();
      // The search leaves out the final entry, the text end. An offset between two positions takes
      // the later one, unlike caretIndexOfOffset: with positions 0, 3 and 4, offset 1 gives p = 1
      // while b stays 1.
      const auto k = static_cast<std::int32_t>(std::lower_bound(begin, begin + count, b) - begin);
      atEnd = k == count;
      p = std::min(k, count - 1);
    }
  }
  return place;
}

}  // namespace

void CaretLocator::placeAfterHardBreak(CaretInfo& info, std::int32_t nextLine, std::int32_t brokenLine) const {
  const ShapedTextBlock& block = block_;
  // The caret follows a hard break: the start of the next line, at the
  // height of its first run (or of the broken line's).
  const TextLine& line = block.lines[static_cast<std::size_t>(nextLine)];
  info.line = nextLine;
  // A right-to-left line starts at its right edge.
  const float x = line.isRightToLeft ? line.bounds.x + line.bounds.width : line.bounds.x;
  const ShapedRun* source = nullptr;
  // An empty line has no placed run, so the broken line's run lends its height and metrics. Its y
  // is still counted from the next line's box.
  for (const std::int32_t wanted : {nextLine, brokenLine}) {
    const auto it = firstPlacedRun_.find(wanted);
    if (it != firstPlacedRun_.end()) {
      source = &block.runs[it->second];
      break;
    }
  }
  float y = line.bounds.y;
  float height = line.bounds.height;
  info.unitsPerEm = 1.0f;
  if (source != nullptr) {
    y = line.bounds.y + source->bounds.y + source->positions.front().y;
    height = source->bounds.height;
    caretTakeRunMetrics(info, *source);
  }
  info.bottomX = x;
  info.bottomY = y;
  info.topX = x;
  info.topY = y + height;
}

// Skips the runs that must leave the caret to another run or line, and returns from the first that
// remains. If none does and no hard break applies, the other fields keep their defaults.
CaretInfo CaretLocator::at(std::int32_t index, CaretIndexMode mode) const {
  const ShapedTextBlock& block = block_;
  CaretInfo info;
  info.index = index;
  const std::int32_t count = caretPositionCount(block);
  const auto lineCount = static_cast<std::int32_t>(block.lines.size());

  const auto [b, p, atEnd] = caretPlace(block, index, mode);

  // After a hard break the caret belongs to the start of the next line.
  std::optional<std::int32_t> brokenLine;
  std::optional<std::int32_t> nextLine;
  if (b > 0 && lineCount > 0 && caretFollowsHardBreak(block.text, b)) {
    if (const auto h = hardBreakLineEndingAt(b)) {
      brokenLine = *h;
      // A hard break on the last line leaves nextLine unset, and the caret stays with the broken
      // line's runs.
      if (*h + 1 < lineCount) nextLine = *h + 1;
    }
  }

  for (const std::size_t r : runsAt(b)) {
    const ShapedRun& run = block.runs[r];
    const std::int32_t L = run.lineIndex;
    if (nextLine && brokenLine && L == *brokenLine) continue;
    if (L >= 0 && L < lineCount - 1) {
      const TextLine& line = block.lines[static_cast<std::size_t>(L)];
      if (!line.isHardBreak && b == line.textEnd) continue;  // a soft wrap: the next line's
    }
    if (run.glyphs.empty()) continue;
    // At a run's end the caret belongs to a run of the line that starts there.
    if (!atEnd && b == run.end && L >= 0 && runStartsAt(L, b)) continue;
    if (L < 0 || L >= lineCount) {
      std::fprintf(stderr, "Text line index %d out of bounds (%d lines)", L, lineCount);
      continue;
    }

    const TextLine& line = block.lines[static_cast<std::size_t>(L)];
    // A glyph can be placed only if it has a position, so the shorter list sets the limit for g.
    const std::size_t glyphCount = std::min(run.glyphs.size(), run.positions.size());
    if (glyphCount == 0) continue;
    // Without a glyph that covers the offset (the end of the text), the
    // logically last glyph: the last of a left-to-right run, the first of a
    // right-to-left one.
    std::size_t g = run.direction == kRightToLeftRun ? 0 : glyphCount - 1;
    if (const auto covering = glyphAt(r, b); covering && *covering < glyphCount) g = *covering;
    const auto [s, e] = glyphRanges(r).byGlyph[g];
    // The caret positions inside the glyph's cluster: those from p down to
    // the cluster's start and from p up to its end.
    // Most clusters hold one position: p itself.
    const auto positions = block.caretPositions.begin();
    std::int32_t first = p;
    if (p > 0 && positions[p - 1] >= s) {
      first = static_cast<std::int32_t>(std::lower_bound(positions, positions + p, s) - positions);
    }
    std::int32_t last = p;
    if (p + 1 < count && positions[p + 1] < e) {
      last = static_cast<std::int32_t>(std::lower_bound(positions + p + 1, positions + count, e) - positions) - 1;
    }
    // For a ligature of three positions and an advance of 30, p on the second gives n = 3 and w =
    // 10. Then m = 1 puts the caret 10 from the glyph's left edge, or 20 in a right-to-left run,
    // where m becomes 2.
    const std::int32_t n = std::max(last - first + 1, 1);
    // At the end of the text the caret passes the whole cluster: m = n is the right edge of a
    // left-to-right glyph and, once mirrored, the left edge of a right-to-left one.
    std::int32_t m = (atEnd && b >= e) ? n : std::clamp(p - first, 0, n);
    const float glyphX = run.positions[g].x;
    const float nextX = g + 1 < glyphCount ? run.positions[g + 1].x : caretRunAdvance(run);
    const float w = std::fabs(nextX - glyphX) / static_cast<float>(n);
    if (run.direction == kRightToLeftRun) m = n - m;
    // Glyph positions count from the run, run bounds from the line and line bounds from the
    // layout, so the three are added.
    const float x = glyphX + line.bounds.x + run.bounds.x + static_cast<float>(std::clamp(m, 0, n)) * w;
    const float y = line.bounds.y + run.bounds.y + run.positions[g].y;
    info.bottomX = x;
    info.bottomY = y;
    info.topX = x;
    info.topY = y + run.bounds.height;
    info.line = L;
    info.positionWidth = w;
    caretTakeRunMetrics(info, run);
    return info;
  }

  if (nextLine) placeAfterHardBreak(info, *nextLine, *brokenLine);
  return info;
}

}  // namespace qor::text
