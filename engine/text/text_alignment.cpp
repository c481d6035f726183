// Placing laid-out lines in the text frame: stacking, alignment and hiding
// the lines outside the frame.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/text/text_shaping.h"

namespace qor::text::harfbuzz {

namespace {

float alignmentFactor(std::uint8_t alignment, float autoFactor) {
  switch (static_cast<types::HorizontalTextAlignment>(alignment)) {
    case types::HorizontalTextAlignment::Left: return 0.0f;
    case types::HorizontalTextAlignment::Right: return 1.0f;
    case types::HorizontalTextAlignment::Center: return 0.5f;
    default: return autoFactor;
  }
}

}  // namespace

ShapedTextBlock alignLines(ShapedTextBlock block, const FrameSize& frame) {
  ShapedTextBlock result = std::move(block);
  // A block without runs has no style to align by: it stays as it is.
  if (result.runs.empty()) return result;
  const float W = frame.width, H = frame.height;
  const ShapedRun& R = result.runs.front();
  // The automatic direction comes from the run with the lowest start, which need not be the front
  // run that supplies the block's style.
  const auto firstRun = std::min_element(result.runs.begin(), result.runs.end(),
                                         [](const ShapedRun& a, const ShapedRun& b) { return a.start < b.start; });
  const float autoFactor = firstRun->direction == 2 ? 1.0f : 0.0f;
  const bool clip = R.clipLinesOutsideOfFrame;
  const std::size_t n = result.lines.size();
  std::size_t count = clip ? 0 : n;
  float fitDepth = 0.0f;
  std::vector<float> depth(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    TextLine& L = result.lines[i];
    const std::uint8_t alignment =
        L.horizontalAlignment ? static_cast<std::uint8_t>(*L.horizontalAlignment) : R.horizontalAlignment;
    const float f = alignmentFactor(alignment, L.isRightToLeft ? 1.0f : 0.0f);
    // The indent is taken from the free width first. With W 200, indent 20 and width 100, a
    // left-aligned left-to-right line gets x 20; a right-aligned right-to-left line gets 80,
    // leaving the indent at its right.
    float x = (W - L.indent - L.bounds.width) * f;
    if (!L.isRightToLeft) x += L.indent;
    L.bounds.x = x;
    const float natural = L.ascender - L.descender;
    // Line height and extra spacing apply from the second line on. With a natural height of 20,
    // factor 1.5 and extra 2, depths are 20 and 52 without paragraph spacing.
    const float a = i == 0 ? natural : natural * L.lineHeight.value_or(R.lineHeight) + R.extraLineSpacing;
    const float previous = i == 0 ? 0.0f : depth[i - 1] + result.lines[i - 1].paragraphSpacing;
    depth[i] = previous + a;
    if (clip) {
      if (H + 0.0001f >= depth[i]) {
        ++count;
        fitDepth = depth[i];
      }
    } else {
      fitDepth = depth[i];
    }
  }
  if (n > 0) {
    // Clipped lines still count in the height; if none fits, it is the first line's natural
    // height.
    result.height = count == 0 ? result.lines[0].ascender - result.lines[0].descender : depth[n - 1];
  }
  result.offsetX = (W - result.width) * alignmentFactor(R.horizontalAlignment, autoFactor);
  result.offsetY = -(H - fitDepth) * R.verticalAlignmentFactor - result.height;
  for (std::size_t i = 0; i < n; ++i) {
    TextLine& L = result.lines[i];
    // The height cancels out, leaving the vertical shift minus the depth, so y is negative
    // downwards. With H 100, fitDepth 52 and factor 0.5, a line of depth 20 gets y -44.
    L.bounds.y = result.height + result.offsetY - depth[i];
    if (R.verticalAlignmentFactor == 0.0f || clip) {
      L.isHidden = i >= count;
    } else {
      const float y = L.bounds.y, h = L.bounds.height;
      // Without clipping, a line shows only if its top and bottom both lie within the frame, give
      // or take the tolerance.
      L.isHidden = y > 0.0001f || -y > H + 0.0001f || !(-y - h + 0.0001f >= 0.0f) || !(-y - h <= H + 0.0001f);
    }
  }
  return result;
}

}  // namespace qor::text::harfbuzz
