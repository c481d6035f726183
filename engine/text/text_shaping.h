// Shaping a text block with HarfBuzz: bidi itemisation (bidi_runs.h), run
// shaping, measurement, then line breaking and line layout (line_layout.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/run_glyphs.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_service.h"

struct hb_feature_t;
struct FT_LibraryRec_;

namespace qor::text {
class GraphemeBoundaryMemo;
}

namespace qor::text::harfbuzz {

class RunGlyphCache;

// The OpenType features of one block, in the order liga, clig, dlig, kern.
struct FeatureList {
  std::vector<hb_feature_t> features;
};

struct ShapingContext {
  std::string text;  // the working text: tabs as spaces
  FeatureList features;
  RunGlyphCache* glyphCache = nullptr;
};

// Shapes the run in place with the text around it as context; gives the
// glyphs it was made from (those kept in the context's glyph cache from
// shaping the same long run before, else HarfBuzz's).
std::shared_ptr<const RunGlyphs> shapeRun(const ShapingContext& context, ShapedRun& run, std::uint8_t direction);

// Makes `piece` (the style of `whole` with a range inside it) from the glyphs
// `whole` was made from, when that gives exactly what shaping the piece
// would: HarfBuzz allows both cuts and the piece's text takes the same
// script. False (and `piece` unchanged) otherwise.
bool cutShapedRun(const ShapingContext& context, const ShapedRun& whole, const RunGlyphs& shaped, ShapedRun& piece);

// How the runs of a range space their glyphs, as far as measureRange's early
// stop needs it: whether one of them spaces by a negative amount, and a
// margin of at least twice the largest spacing.
struct RangeSpacing {
  bool anyNegative = false;
  float margin = 0.0f;
};

// How the runs space their glyphs (every run counted, whatever range it
// covers).
RangeSpacing spacingOfRuns(std::span<const ShapedRun> runs);

// The advance width in pixels of the range as shaped with the runs. With a
// limit the result is exact while it is at most the limit; a range found
// wider than the limit before its end gives infinity (so a long range is not
// measured to its end only to learn that it does not fit). `spacing`, when
// given, stands for what the runs reaching into the range space by, which
// otherwise is read from every one of them (a caller that measures many
// long ranges of many runs knows it at once).
float measureRange(const ShapingContext& context, std::span<const ShapedRun> runs,
                   std::pair<std::int32_t, std::int32_t> range, bool includeTrailingSpacing,
                   float limit = std::numeric_limits<float>::infinity(),
                   std::optional<RangeSpacing> spacing = std::nullopt);
// The full width and the width without trailing white space and spacing.
std::pair<float, float> measureRangeFullAndTrimmed(const ShapingContext& context, const std::vector<ShapedRun>& runs,
                                                   std::pair<std::int32_t, std::int32_t> range);

struct ShapingOptions {
  FrameSize frame;
  bool unboundedWidth = false;
  float listIndentPerLevel = 0.75f;
  bool fontLineGapEnabled = true;
  // A loaded record of the font URI to share, or null: saves opening the
  // same face for every shaping.
  std::function<std::shared_ptr<TextShapeData>(const std::string&)> loadedFont;
  // Where the glyphs of long runs are kept between shapings, or null.
  RunGlyphCache* glyphCache = nullptr;
  // Where the grapheme boundaries of long texts are kept, or null.
  GraphemeBoundaryMemo* graphemes = nullptr;
};

// Shapes the block's runs, breaks the text into lines and lays them out.
// The block must have at least one run.
ShapedTextBlock shapeTextBlock(core::ServiceRegistry& services, const std::shared_ptr<FT_LibraryRec_>& library, const ShapedTextBlock& input,
                               const ShapingOptions& options);

// The second half of shapeTextBlock: lines, run assignment, visual order,
// line metrics, paragraph properties and the block bounds. `shaped`, when
// given, are the glyphs of the block's runs (one each, in order): a run cut
// at a line end is then cut from them where cutShapedRun allows it.
void layoutLines(const ShapingContext& context, ShapedTextBlock& block, const ShapingOptions& options,
                 const std::vector<std::int32_t>& clusterStarts,
                 std::span<const std::shared_ptr<const RunGlyphs>> shaped = {});

// Places the lines and the block in the frame.
ShapedTextBlock alignLines(ShapedTextBlock block, const FrameSize& frame);

}  // namespace qor::text::harfbuzz
