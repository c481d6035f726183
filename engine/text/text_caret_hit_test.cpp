/*
 * Turns a point into a caret index in two steps: y picks a line that has stops, then x picks one
 * of its stops under the given mode. Line geometry comes from the block and stops from caretLines,
 * paired by index, so both must describe the same text. The chosen stop yields a byte offset,
 * which caretIndexOfOffset turns into the index.
 */
#include "engine/text/text_caret_hit_test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/text/shaped_text_block.h"
#include "engine/text/text_caret_info.h"
#include "engine/text/text_caret_lines.h"

namespace qor::text {

namespace {

// The size check comes first, so a line past the end of caretLines counts as one without stops.
bool hitLineHasStops(const std::vector<CaretLine>& caretLines, std::size_t line) {
  return line < caretLines.size() && !caretLines[line].stops.empty();
}

// The line whose band holds y, else the nearest line with stops.
std::optional<std::size_t> hitLineAt(float y, const ShapedTextBlock& block, const std::vector<CaretLine>& caretLines) {
  const std::size_t count = block.lines.size();
  for (std::size_t j = 0; j < count; ++j) {
    if (!hitLineHasStops(caretLines, j)) continue;
    // Lines without stops are passed over, so their height falls to the line before them. With
    // tops at 30 and 15 the first line owns 15 to 30; both bounds count, so y = 15 goes to the
    // earlier line.
    float lower = -std::numeric_limits<float>::max();
    for (std::size_t next = j + 1; next < count; ++next) {
      if (!hitLineHasStops(caretLines, next)) continue;
      lower = block.lines[next].bounds.y + block.lines[next].bounds.height;
      break;
    }
    const TextBounds& bounds = block.lines[j].bounds;
    if (lower <= y && y <= bounds.y + bounds.height) return j;
  }
  std::optional<std::size_t> nearest;
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t j = 0; j < count; ++j) {
    if (!hitLineHasStops(caretLines, j)) continue;
    const TextBounds& bounds = block.lines[j].bounds;
    float distance = 0.0f;
    if (y > bounds.y + bounds.height) distance = y - (bounds.y + bounds.height);
    else if (y < bounds.y) distance = bounds.y - y;
    if (!nearest || distance < best) {
      nearest = j;
      best = distance;
    }
  }
  return nearest;
}

}  // namespace

std::int32_t hitTestCaretIndex(float x, float y, const ShapedTextBlock& block, const std::vector<CaretLine>& caretLines,
                               CaretHitMode mode) {
  const std::int32_t lastIndex = caretPositionCount(block);
  if (block.lines.empty()) return lastIndex;
  const std::optional<std::size_t> chosen = hitLineAt(y, block, caretLines);
  if (!chosen) return lastIndex;
  const CaretLine& caretLine = caretLines[*chosen];
  const bool lastLine = *chosen + 1 == block.lines.size();

  // The stops a point can hit, in visual order.
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < caretLine.stops.size(); ++i) {
    if (lastLine || !caretLine.stops[i].lineEnd) candidates.push_back(i);
  }
  // An empty line before the last holds nothing but its end stop; without this entry the code
  // below would index an empty list.
  if (candidates.empty()) candidates.push_back(0);
  const auto stopX = [&](std::size_t candidate) { return caretLine.stops[candidates[candidate]].x; };

  std::size_t position = 0;
  switch (mode) {
    case CaretHitMode::Nearest:
      for (std::size_t c = 1; c < candidates.size(); ++c) {
        if (std::fabs(x - stopX(c)) < std::fabs(x - stopX(position))) position = c;
      }
      break;
    case CaretHitMode::AtOrLeft:
      // Relies on x not falling from stop to stop. With stops at 0, 10 and 20, x = 14 ends at the
      // second; x = -3 never enters the loop and keeps the first.
      for (std::size_t c = 0; c < candidates.size() && stopX(c) <= x; ++c) position = c;
      break;
    case CaretHitMode::AtOrRight:
      position = candidates.size() - 1;
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (stopX(c) >= x) {
          position = c;
          break;
        }
      }
      break;
  }
  const std::int32_t offset = caretLine.stops[candidates[position]].offset;
  // The -1 of a block without positions becomes 0 here.
  return std::clamp(caretIndexOfOffset(block, offset), 0, lastIndex);
}

std::int32_t hitTestCaretIndex(float x, float y, const ShapedTextBlock& block, CaretHitMode mode) {
  return hitTestCaretIndex(x, y, block, block.caretLines(), mode);
}

}  // namespace qor::text
