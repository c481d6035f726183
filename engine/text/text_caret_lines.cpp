/*
 * Builds the caret stops of each line in visual order and moves a caret among them.
 * computeCaretLines gathers grapheme boundaries per line, asks one CaretLocator for their x, sorts
 * by it and then puts the line's end stop at the outer edge. moveVisualPosition relies on that
 * placement: the end stop is last when left-to-right and first when right-to-left, and it stands
 * for a place on the next line. findVisualPosition leads from a caret index back to a stop.
 */
#include "engine/text/text_caret_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/text/shaped_text_block.h"
#include "engine/text/text_breaks.h"
#include "engine/text/text_caret_info.h"

namespace qor::text {

namespace {

// Whether the character before the offset is U+200D ZERO WIDTH JOINER.
bool caretFollowsJoiner(const std::string& text, std::int32_t offset) {
  // A negative offset becomes a huge unsigned value and fails the size check.
  const auto at = static_cast<std::size_t>(offset);
  return at >= 3 && at <= text.size() && text.compare(at - 3, 3, "\xE2\x80\x8D") == 0;
}

}  // namespace

std::vector<CaretLine> computeCaretLines(const ShapedTextBlock& block) {
  std::vector<CaretLine> caretLines(block.lines.size());
  // Shared by all lines, so the glyph ranges of a run are found once.
  const CaretLocator carets(block);
  const std::vector<std::int32_t> graphemes = graphemeBoundaries(block.text);
  const std::vector<std::int32_t> words = wordBoundaries(block.text);

  // The runs of each line, in run order.
  std::vector<std::vector<std::int32_t>> runsOfLine(block.lines.size());
  for (std::size_t r = 0; r < block.runs.size(); ++r) {
    const std::int32_t l = block.runs[r].lineIndex;
    if (l >= 0 && std::size_t(l) < runsOfLine.size()) runsOfLine[std::size_t(l)].push_back(static_cast<std::int32_t>(r));
  }

  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const TextLine& line = block.lines[i];
    CaretLine& caretLine = caretLines[i];
    caretLine.direction = line.isRightToLeft ? 2 : 1;
    const std::int32_t s = line.textStart;
    // The last line's range holds the end-of-text position past the bytes.
    const std::int32_t e = std::clamp(line.textEnd, s, std::max(s, static_cast<std::int32_t>(block.text.size())));

    const std::vector<std::int32_t>& lineRuns = runsOfLine[i];
    // Both line ends are candidates even if they are no grapheme boundary. An empty line has s ==
    // e and, after duplicates go, one candidate that is its start and its end.
    std::vector<std::int32_t> candidates{s, e};
    // The grapheme boundaries ascend: those in [s, e] follow each other.
    for (auto g = std::lower_bound(graphemes.begin(), graphemes.end(), s); g != graphemes.end() && *g <= e; ++g) {
      candidates.push_back(*g);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    // An atomic range of offset 4 and length 3 drops 5 and 6 but keeps 4 and 7. This test spares
    // neither s nor e, so a line lying inside such a range can end up without stops.
    std::erase_if(candidates, [&](std::int32_t c) {
      if (c != s && c != e && caretFollowsJoiner(block.text, c)) return true;
      return std::any_of(block.atomicRanges.begin(), block.atomicRanges.end(), [c](const AtomicRange& range) {
        return range.offset < c && c < range.offset + range.length;
      });
    });

    // The word boundaries ascend like the candidates: every one but the last
    // starts a word, every one but the first ends one.
    auto word = std::lower_bound(words.begin(), words.end(), s);
    for (const std::int32_t n : candidates) {
      CaretStop stop;
      while (word != words.end() && *word < n) ++word;
      const bool boundary = word != words.end() && *word == n;
      stop.offset = n;
      if (lineRuns.empty()) {
        stop.rightToLeft = line.isRightToLeft;
      } else {
        // The line's end lies past the bytes of its last run, so the byte before it is looked up.
        // With runs [0, 3) and [3, 5), offset 5 probes 4 and finds the second run. If no run holds
        // the probe, the line's last run stands in.
        const std::int32_t probe = (n == e && n > s) ? n - 1 : n;
        stop.run = lineRuns.back();
        for (const std::int32_t r : lineRuns) {
          const ShapedRun& run = block.runs[static_cast<std::size_t>(r)];
          if (run.start <= probe && probe < run.end) {
            stop.run = r;
            break;
          }
        }
        stop.rightToLeft = block.runs[static_cast<std::size_t>(stop.run)].direction == 2;
      }
      // At a soft wrap or after a hard break the locator answers for the next line, so the x of an
      // end stop may belong to that line's start.
      stop.x = carets.at(n, CaretIndexMode::ByteOffset).bottomX;
      stop.wordEnd = boundary && word != words.begin();
      stop.wordStart = boundary && word + 1 != words.end();
      stop.lineEnd = n >= e;
      stop.caretIndex = std::max(caretIndexOfOffset(block, n), 0);
      caretLine.stops.push_back(stop);
    }

    std::stable_sort(caretLine.stops.begin(), caretLine.stops.end(), [](const CaretStop& a, const CaretStop& b) {
      if (std::fabs(a.x - b.x) < 0.0001f) return a.offset < b.offset;
      return a.x < b.x;
    });
    // Sorting by that x could leave the end stop anywhere in the line. It is copied before the
    // erase, which would invalidate the iterator, and put back at the edge where the text ends.
    const auto endStop = std::find_if(caretLine.stops.begin(), caretLine.stops.end(),
                                      [](const CaretStop& stop) { return stop.lineEnd; });
    if (endStop != caretLine.stops.end()) {
      const CaretStop moved = *endStop;
      caretLine.stops.erase(endStop);
      if (moved.rightToLeft) caretLine.stops.insert(caretLine.stops.begin(), moved);
      else caretLine.stops.push_back(moved);
    }
    // Must follow the move of the end stop, as the map stores final positions.
    for (std::size_t j = 0; j < caretLine.stops.size(); ++j) {
      caretLine.offsets.push_back(caretLine.stops[j].offset);
      caretLine.positionByOffset.try_emplace(caretLine.stops[j].offset, j);
    }
    if (!caretLine.stops.empty()) {
      caretLine.firstX = caretLine.stops.front().x;
      caretLine.lastX = caretLine.stops.back().x;
    }
  }
  return caretLines;
}

// Steps one stop right (forward) or left. A position outside the lines or stops comes back
// unchanged.
VisualCaretPosition moveVisualPosition(const std::vector<CaretLine>& lines, VisualCaretPosition at, bool forward) {
  if (at.line >= lines.size() || at.position >= lines[at.line].stops.size()) return at;
  const std::size_t i = at.position;
  const std::size_t l = at.line;
  const std::size_t n = lines[l].stops.size();
  const bool r = lines[l].stops[i].rightToLeft;
  const bool lastLine = l + 1 == lines.size();
  if (forward) {
    // A left-to-right line stops short of its last stop, the line end; a right-to-left one may
    // reach it, as its line end is at 0. With four stops, position 2 moves on to 3 only when
    // right-to-left; otherwise the code below decides.
    if (i + 2 < n + (r ? 1 : 0)) return {i + 1, l};
    if (lastLine && l > 0 && r) return {1, l - 1};
    if (lastLine) return {n - 1, l};
    // Moving right in right-to-left text goes back in the text, so it leads to the previous line,
    // past the end stop at 0.
    if (r && l > 0) return {1, l - 1};
    if (r) return {i, 0};
    return {0, l + 1};
  }
  if (i == 0 && l == 0) return {0, 0};
  if (i > 0 && !(i == 1 && r)) return {i - 1, l};
  if (i == 1 && r) {
    if (lastLine) return {1, l};
    // Leftwards past the text of a right-to-left line comes the next line, entered at its
    // rightmost stop.
    return {lines[l + 1].stops.empty() ? 0 : lines[l + 1].stops.size() - 1, l + 1};
  }
  // i == 0 and l > 0: the previous line's last stop before its line end.
  const auto& previous = lines[l - 1].stops;
  if (previous.empty()) return {0, l - 1};
  // With four stops of which the last is the line end, this gives position 2; without an end stop
  // there, 3. A lone end stop gives 0.
  const std::size_t e = previous.back().lineEnd ? 1 : 0;
  return {previous.size() >= 1 + e ? previous.size() - 1 - e : 0, l - 1};
}

std::size_t findVisualPosition(const ShapedTextBlock& block, const std::vector<CaretLine>& lines,
                               std::int32_t caretIndex, std::size_t line) {
  if (line >= lines.size() || lines[line].stops.empty()) return 0;
  const auto count = static_cast<std::int32_t>(block.caretPositions.size());
  std::int32_t offset = static_cast<std::int32_t>(block.text.size());
  // The last index and anything above it keep the text length as offset; negative ones use the
  // first position.
  if (caretIndex < count - 1) offset = block.caretPositions[static_cast<std::size_t>(std::max(caretIndex, 0))];
  const CaretLine& caretLine = lines[line];
  if (const auto found = caretLine.positionByOffset.find(offset); found != caretLine.positionByOffset.end()) {
    return found->second;
  }
  // The offset has no stop when it lies on another line, inside an atomic range or after a joiner.
  // The nearest stop in bytes is taken, the leftmost of equals: offset 5 between stops 4 and 7
  // gives 4.
  std::size_t best = 0;
  for (std::size_t j = 1; j < caretLine.stops.size(); ++j) {
    if (std::abs(caretLine.stops[j].offset - offset) < std::abs(caretLine.stops[best].offset - offset)) best = j;
  }
  return best;
}

}  // namespace qor::text
