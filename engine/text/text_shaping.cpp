#include "engine/text/text_shaping.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/text/bidi_runs.h"
#include "engine/text/bidi_runs_by_start.h"
#include "engine/text/grapheme_boundary_memo.h"
#include "engine/text/run_glyph_cache.h"
#include "engine/text/text_breaks.h"
#include "engine/text/text_shape_data.h"
#include "engine/text/word_shaping.h"

namespace qor::text::harfbuzz {

namespace {

hb_direction_t shapingDirection(std::uint8_t direction) {
  switch (direction) {
    case 1: return HB_DIRECTION_LTR;
    case 2: return HB_DIRECTION_RTL;
    case 3: return HB_DIRECTION_BTT;
    case 4: return HB_DIRECTION_TTB;
    default: return HB_DIRECTION_INVALID;
  }
}

hb_direction_t extentsDirection(std::uint8_t direction) {
  const hb_direction_t d = shapingDirection(direction);
  return d == HB_DIRECTION_INVALID ? HB_DIRECTION_LTR : d;
}

float spacingOf(const ShapedRun& run) { return run.fontSize * run.letterSpacing + run.extraAdvance; }

float emScaleOf(const ShapedRun& run) { return run.unitsPerEm > 0 ? run.fontSize / run.unitsPerEm : 0.0f; }

// Glyphs of control characters (bytes below 32) take no advance.
bool advances(const std::string& text, std::uint32_t cluster) {
  return cluster < text.size() && static_cast<unsigned char>(text[cluster]) >= 32;
}

hb_buffer_t* shapeRange(const ShapingContext& context, const ShapedRun& run, std::int32_t start, std::int32_t end,
                        hb_direction_t direction, hb_script_t script = HB_SCRIPT_INVALID) {
  hb_buffer_t* buffer = hb_buffer_create();
  const std::int32_t n = std::int32_t(context.text.size());
  // The position after the last byte is analysed but has no bytes.
  const std::int32_t itemStart = std::clamp(start, 0, n);
  const std::int32_t itemEnd = std::clamp(end, itemStart, n);
  hb_buffer_add_utf8(buffer, context.text.data(), n, unsigned(itemStart), itemEnd - itemStart);
  if (script != HB_SCRIPT_INVALID) hb_buffer_set_script(buffer, script);
  hb_buffer_guess_segment_properties(buffer);
  if (direction != HB_DIRECTION_INVALID) hb_buffer_set_direction(buffer, direction);
  if (run.shapeData != nullptr && run.shapeData->font != nullptr) {
    hb_shape(run.shapeData->font, buffer, context.features.features.empty() ? nullptr : context.features.features.data(),
             unsigned(context.features.features.size()));
  } else {
    hb_buffer_clear_contents(buffer);
  }
  return buffer;
}

bool isTrailingSpace(char c) { return c == 0 || std::isspace(static_cast<unsigned char>(c)) != 0; }

FeatureList makeFeatures(const ShapedRun& first) {
  // A NaN letter spacing counts as spacing.
  const bool unspaced = first.letterSpacing == 0.0f;
  FeatureList list;
  list.features = {
      {HB_TAG('l', 'i', 'g', 'a'), unspaced && first.useLigatures ? 1u : 0u, 0, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), unspaced && first.useContextualLigatures ? 1u : 0u, 0, HB_FEATURE_GLOBAL_END},
      {HB_TAG('d', 'l', 'i', 'g'), unspaced && first.useDiscretionaryLigatures ? 1u : 0u, 0, HB_FEATURE_GLOBAL_END},
      {HB_TAG('k', 'e', 'r', 'n'), first.useKerning ? 1u : 0u, 0, HB_FEATURE_GLOBAL_END},
  };
  return list;
}

void loadRunMetrics(ShapedRun& run, hb_direction_t blockDirection, bool lineGapEnabled) {
  hb_font_t* font = run.shapeData != nullptr ? run.shapeData->font : nullptr;
  if (font == nullptr) return;
  run.unitsPerEm = float(hb_face_get_upem(hb_font_get_face(font)));
  hb_font_extents_t extents{};
  hb_font_get_extents_for_direction(font, blockDirection, &extents);
  const float s = emScaleOf(run);
  const float gap = lineGapEnabled ? float(extents.line_gap) : 0.0f;
  run.lineGap = gap * s;
  run.ascender = float(extents.ascender) * s + run.lineGap * 0.5f;
  run.descender = float(extents.descender) * s - run.lineGap * 0.5f;
  auto metric = [&](hb_ot_metrics_tag_t tag, float& field, bool thickness) {
    hb_position_t value = 0;
    if (!hb_ot_metrics_get_position(font, tag, &value)) return;
    if (thickness && value < 10) value = 10;
    field = float(value) * s;
  };
  metric(HB_OT_METRICS_TAG_UNDERLINE_OFFSET, run.underlineOffset, false);
  metric(HB_OT_METRICS_TAG_UNDERLINE_SIZE, run.underlineThickness, true);
  metric(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, run.strikeoutOffset, false);
  metric(HB_OT_METRICS_TAG_STRIKEOUT_SIZE, run.strikeoutThickness, true);
}

// std::partition_point over [begin, end), searched outwards from `guess` in
// growing steps and then halved: a few steps when the guess is near.
template <typename It, typename Before>
It partitionPointNear(It begin, It end, It guess, Before before) {
  if (guess != end && before(*guess)) {
    It lo = guess + 1;
    std::ptrdiff_t step = 1;
    while (end - lo > step && before(*(lo + step - 1))) {
      lo += step;
      step *= 2;
    }
    return std::partition_point(lo, end - lo > step ? lo + step : end, before);
  }
  It hi = guess;
  std::ptrdiff_t step = 1;
  while (hi - begin > step && !before(*(hi - step))) {
    hi -= step;
    step *= 2;
  }
  return std::partition_point(hi - begin > step ? hi - step : begin, hi, before);
}

// The glyphs of a shaped run that may belong to the clusters in [start,
// end): HarfBuzz keeps clusters in order along the run, ascending left to
// right and descending right to left. Each search starts where a run whose
// clusters rise evenly holds the offset: in a long run a search over the
// whole run misses the cache at every step, and line breaking searches once
// per word.
std::pair<std::size_t, std::size_t> glyphsOfRange(const ShapedRun& run, std::int32_t start, std::int32_t end) {
  const auto& c = run.clusters;
  const auto from = std::uint32_t(start), to = std::uint32_t(end);
  const bool rtl = run.direction == 2;
  const std::int64_t bytes = std::max<std::int64_t>(std::int64_t(run.end) - run.start, 1);
  const auto guess = [&](std::uint32_t offset, std::vector<std::uint32_t>::const_iterator floor) {
    const std::int64_t along = rtl ? std::int64_t(run.end) - offset : std::int64_t(offset) - run.start;
    const std::int64_t at = std::clamp<std::int64_t>(along * std::int64_t(c.size()) / bytes, floor - c.begin(),
                                                     std::int64_t(c.size()));
    return c.begin() + std::ptrdiff_t(at);
  };
  if (rtl) {
    const auto first = partitionPointNear(c.begin(), c.end(), guess(to, c.begin()), [to](std::uint32_t k) { return k >= to; });
    const auto last = partitionPointNear(first, c.end(), guess(from, first), [from](std::uint32_t k) { return k >= from; });
    return {std::size_t(first - c.begin()), std::size_t(last - c.begin())};
  }
  const auto first = partitionPointNear(c.begin(), c.end(), guess(from, c.begin()), [from](std::uint32_t k) { return k < from; });
  const auto last = partitionPointNear(first, c.end(), guess(to, first), [to](std::uint32_t k) { return k < to; });
  return {std::size_t(first - c.begin()), std::size_t(last - c.begin())};
}

// The script HarfBuzz takes for a buffer of the bytes [start, end) (clamped
// to the text): that of its first character whose script is not Common,
// Inherited or Unknown; HB_SCRIPT_INVALID when it has none.
std::uint32_t guessedScript(const std::string& text, std::int32_t start, std::int32_t end) {
  const std::int32_t n = std::int32_t(text.size());
  const std::int32_t from = std::clamp(start, 0, n);
  const std::int32_t to = std::clamp(end, from, n);
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::int32_t p = from; p < to;) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes, p, to, c);
    const hb_script_t script = hb_unicode_script(unicode, hb_codepoint_t(c));
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) {
      return std::uint32_t(script);
    }
  }
  return std::uint32_t(HB_SCRIPT_INVALID);
}

// Appends the glyphs of a shaped buffer.
void appendGlyphs(hb_buffer_t* buffer, std::vector<RunGlyph>& glyphs) {
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  glyphs.reserve(glyphs.size() + count);
  for (unsigned i = 0; i < count; ++i) {
    const bool unsafe = (hb_glyph_info_get_glyph_flags(&infos[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
    glyphs.push_back({infos[i].codepoint, infos[i].cluster, positions[i].x_advance, positions[i].y_advance,
                      positions[i].x_offset, positions[i].y_offset, unsafe});
  }
}

// The script and direction HarfBuzz takes for text[start, end).
std::pair<hb_script_t, hb_direction_t> segmentPropertiesOf(const ShapingContext& context, std::int32_t start,
                                                           std::int32_t end, hb_direction_t direction) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, context.text.data(), int(context.text.size()), unsigned(start), end - start);
  hb_buffer_guess_segment_properties(buffer);
  if (direction != HB_DIRECTION_INVALID) hb_buffer_set_direction(buffer, direction);
  const std::pair properties{hb_buffer_get_script(buffer), hb_buffer_get_direction(buffer)};
  hb_buffer_destroy(buffer);
  return properties;
}

// A very long left-to-right run with its font loaded, shaped a word at a
// time; null for any other run.
std::shared_ptr<RunGlyphs> wordByWordGlyphs(const ShapingContext& context, const ShapedRun& run,
                                            hb_direction_t direction) {
  // A run may end one past the text's bytes.
  const std::int32_t start = std::clamp(run.start, 0, std::int32_t(context.text.size()));
  const std::int32_t end = std::clamp(run.end, start, std::int32_t(context.text.size()));
  if (run.shapeData == nullptr || run.shapeData->font == nullptr || end - start < kWordShapingMinimumBytes) {
    return nullptr;
  }
  const auto [script, resolved] = segmentPropertiesOf(context, start, end, direction);
  if (resolved != HB_DIRECTION_LTR) return nullptr;
  auto shaped = std::make_shared<RunGlyphs>();
  shaped->script = std::uint32_t(script);
  shaped->glyphs = shapeWordByWord(context.text, start, end,
                                   [&](std::int32_t from, std::int32_t to, std::vector<RunGlyph>& glyphs) {
                                     hb_buffer_t* buffer = shapeRange(context, run, from, to, resolved, script);
                                     appendGlyphs(buffer, glyphs);
                                     hb_buffer_destroy(buffer);
                                   });
  return shaped;
}

// HarfBuzz's glyphs for the run's bytes in the direction.
std::shared_ptr<const RunGlyphs> harfBuzzGlyphs(const ShapingContext& context, const ShapedRun& run,
                                                std::uint8_t direction) {
  if (auto byWords = wordByWordGlyphs(context, run, shapingDirection(direction))) return byWords;
  hb_buffer_t* buffer = shapeRange(context, run, run.start, run.end, shapingDirection(direction));
  auto shaped = std::make_shared<RunGlyphs>();
  shaped->script = std::uint32_t(hb_buffer_get_script(buffer));
  appendGlyphs(buffer, shaped->glyphs);
  hb_buffer_destroy(buffer);
  return shaped;
}

// What the run's shaping depends on besides its font: its bytes clamped to
// the text, with 32 bytes around them (HarfBuzz reads up to five
// characters of context on each side).
RunGlyphKey glyphKeyOf(const ShapingContext& context, const ShapedRun& run, std::uint8_t direction) {
  const std::int32_t n = std::int32_t(context.text.size());
  RunGlyphKey key;
  key.start = std::clamp(run.start, 0, n);
  key.end = std::clamp(run.end, key.start, n);
  key.windowStart = std::max(key.start - 32, 0);
  const std::int32_t windowEnd = std::min(key.end + 32, n);
  key.window = std::string_view(context.text).substr(std::size_t(key.windowStart), std::size_t(windowEnd - key.windowStart));
  key.direction = direction;
  for (std::size_t i = 0; i < context.features.features.size() && i < 32; ++i) {
    if (context.features.features[i].value != 0) key.features |= 1u << i;
  }
  return key;
}

// The run's glyphs: those kept from shaping the same long run before, else
// HarfBuzz's (kept when the run is long and its font loaded).
std::shared_ptr<const RunGlyphs> glyphsOf(const ShapingContext& context, const ShapedRun& run, std::uint8_t direction) {
  const bool keep = context.glyphCache != nullptr && run.shapeData != nullptr && run.shapeData->complete &&
                    run.shapeData->font != nullptr && run.end - run.start >= RunGlyphCache::kMinimumBytes;
  if (!keep) return harfBuzzGlyphs(context, run, direction);
  const RunGlyphKey key = glyphKeyOf(context, run, direction);
  if (auto kept = context.glyphCache->find(run.shapeData, key)) return kept;
  std::shared_ptr<const RunGlyphs> shaped = harfBuzzGlyphs(context, run, direction);
  context.glyphCache->store(run.shapeData, key, shaped);
  return shaped;
}

// Makes the run's glyphs, clusters, pen positions (pixels, from the run's
// origin) and advances from the shaped glyphs [first, last).
void placeGlyphs(const ShapingContext& context, ShapedRun& run, const RunGlyphs& shaped, std::size_t first,
                 std::size_t last) {
  const std::size_t count = last - first;
  run.glyphs.clear();
  run.positions.clear();
  run.clusters.clear();
  run.advances.clear();
  run.advances.reserve(count);
  run.glyphs.reserve(count);
  run.positions.reserve(count);
  run.clusters.reserve(count);
  const float s = emScaleOf(run);
  const float spacing = spacingOf(run);
  float x = 0.0f, y = 0.0f;
  for (std::size_t i = first; i < last; ++i) {
    const RunGlyph& glyph = shaped.glyphs[i];
    run.glyphs.push_back(glyph.glyph);
    // The glyph sits at the pen moved by its offset (marks over their
    // bases, Arabic and Indic marks where the font puts them).
    run.positions.push_back({x + float(glyph.xOffset) * s, y + float(glyph.yOffset) * s});
    run.clusters.push_back(glyph.cluster);
    if (advances(context.text, glyph.cluster)) {
      const float advance = std::fabs(float(glyph.xAdvance) * s) + spacing;
      run.advances.push_back(advance);
      x += advance;
      y += float(glyph.yAdvance) * s;
    } else {
      run.advances.push_back(0.0f);
    }
  }
  const float width = x > 0.0f ? x - spacing : x;
  run.bounds = {0.0f, 0.0f, width, run.ascender - run.descender};
}

}  // namespace

std::shared_ptr<const RunGlyphs> shapeRun(const ShapingContext& context, ShapedRun& run, std::uint8_t direction) {
  std::shared_ptr<const RunGlyphs> shaped = glyphsOf(context, run, direction);
  placeGlyphs(context, run, *shaped, 0, shaped->glyphs.size());
  return shaped;
}

bool cutShapedRun(const ShapingContext& context, const ShapedRun& whole, const RunGlyphs& shaped, ShapedRun& piece) {
  const std::size_t count = whole.glyphs.size();
  if (shaped.glyphs.size() != count || whole.clusters.size() != count || piece.direction != whole.direction ||
      piece.start < whole.start || piece.end > whole.end) {
    return false;
  }
  const auto n = std::int32_t(context.text.size());
  // A cut inside the run is allowed where a glyph starts the cluster there
  // and HarfBuzz marked none of that cluster's glyphs unsafe to break at.
  // Past the last byte nothing is cut.
  const auto cutAllowed = [&](std::int32_t at) {
    if (at <= whole.start || at >= whole.end || at >= n) return true;
    const auto [from, to] = glyphsOfRange(whole, at, at + 1);
    if (from == to) return false;
    for (std::size_t g = from; g < to; ++g) {
      if (shaped.glyphs[g].unsafeToBreak) return false;
    }
    return true;
  };
  if (!cutAllowed(piece.start) || !cutAllowed(piece.end)) return false;
  if (guessedScript(context.text, piece.start, piece.end) != shaped.script) return false;
  const auto [first, last] = glyphsOfRange(whole, piece.start, piece.end);
  placeGlyphs(context, piece, shaped, first, last);
  return true;
}

RangeSpacing spacingOfRuns(std::span<const ShapedRun> runs) {
  RangeSpacing spacing;
  for (const ShapedRun& run : runs) {
    const float s = spacingOf(run);
    spacing.anyNegative = spacing.anyNegative || s < 0.0f;
    spacing.margin = std::max(spacing.margin, 2.0f * s);
  }
  return spacing;
}

float measureRange(const ShapingContext& context, std::span<const ShapedRun> runs,
                   std::pair<std::int32_t, std::int32_t> range, bool includeTrailingSpacing, float limit,
                   std::optional<RangeSpacing> known) {
  const auto [a, b] = range;
  // Once the sum passes the limit by more than the trailing spacing it may
  // lose, it is known to stay above it when no run of the range has a
  // negative spacing (every advance is at least 0).
  bool stopsEarly = limit < std::numeric_limits<float>::infinity();
  float margin = 0.0f;
  if (stopsEarly && known) {
    stopsEarly = !known->anyNegative;
    margin = known->margin;
  }
  for (const ShapedRun& run : runs) {
    if (!stopsEarly || known) break;
    if (std::max(a, run.start) >= std::min(b, run.end)) continue;
    const float spacing = spacingOf(run);
    stopsEarly = spacing >= 0.0f;
    margin = std::max(margin, 2.0f * spacing);
  }
  const float stop = limit + margin + std::fabs(limit) * 1e-5f;
  float total = 0.0f, trailing = 0.0f;
  for (const ShapedRun& run : runs) {
    const std::int32_t start = std::max(a, run.start);
    const std::int32_t end = std::min(b, run.end);
    if (start >= end) continue;
    const float spacing = spacingOf(run);
    if (run.advances.size() == run.glyphs.size() && !run.glyphs.empty()) {
      // The run is shaped already: its glyphs' advances add up (shaping
      // every range anew costs a HarfBuzz call per word).
      float sum = 0.0f;
      const auto [first, last] = glyphsOfRange(run, start, end);
      for (std::size_t g = first; g < last; ++g) {
        const auto cluster = std::int32_t(run.clusters[g]);
        if (cluster >= start && cluster < end) sum += run.advances[g];
        if (stopsEarly && total + sum > stop) return std::numeric_limits<float>::infinity();
      }
      total += sum;
      if (sum > 0.0f) trailing = spacing;
      continue;
    }
    hb_buffer_t* buffer = shapeRange(context, run, start, end, shapingDirection(run.direction));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    const float s = emScaleOf(run);
    float sum = 0.0f;
    for (unsigned i = 0; i < count; ++i) {
      if (advances(context.text, infos[i].cluster)) sum += std::fabs(float(positions[i].x_advance) * s) + spacing;
    }
    hb_buffer_destroy(buffer);
    total += sum;
    if (sum > 0.0f) trailing = spacing;
    if (stopsEarly && total > stop) return std::numeric_limits<float>::infinity();
  }
  if (includeTrailingSpacing) return total;
  return total > 0.0f ? total - trailing : total;
}

std::pair<float, float> measureRangeFullAndTrimmed(const ShapingContext& context, const std::vector<ShapedRun>& runs,
                                                   std::pair<std::int32_t, std::int32_t> range) {
  const auto [a, b] = range;
  const float full = measureRange(context, runs, range, true);
  const std::int32_t n = std::int32_t(context.text.size());
  std::int32_t end = b;
  while (end > a && (end - 1 >= n || isTrailingSpace(context.text[std::size_t(end - 1)]))) --end;
  if (end == b) return {full, measureRange(context, runs, range, false)};
  return {full, measureRange(context, runs, {a, end}, false)};
}

namespace {

// The pieces in the order of their starts (pieces of one start in their
// order), and their glyphs in the same order.
std::vector<ShapedRun> sortedByStart(std::vector<ShapedRun> pieces, std::vector<std::shared_ptr<const RunGlyphs>>& shaped) {
  std::vector<std::size_t> order(pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return pieces[x].start < pieces[y].start; });
  std::vector<ShapedRun> runs;
  runs.reserve(pieces.size());
  std::vector<std::shared_ptr<const RunGlyphs>> glyphs;
  glyphs.reserve(pieces.size());
  for (const std::size_t i : order) {
    runs.push_back(std::move(pieces[i]));
    glyphs.push_back(std::move(shaped[i]));
  }
  shaped = std::move(glyphs);
  return runs;
}

}  // namespace

ShapedTextBlock shapeTextBlock(core::ServiceRegistry& services, const std::shared_ptr<FT_LibraryRec_>& library, const ShapedTextBlock& input,
                               const ShapingOptions& options) {
  ShapedTextBlock result = input;
  ShapingContext context;
  context.text = input.text;
  std::replace(context.text.begin(), context.text.end(), '\t', ' ');
  context.glyphCache = options.glyphCache;
  const std::int32_t n = std::int32_t(context.text.size());
  if (result.runs.empty()) result.runs.emplace_back();
  if (result.runs.size() == 1 && result.runs[0].start == 0 && result.runs[0].end == 0) result.runs[0].end = n + 1;

  const ShapedRun& first = result.runs.front();
  context.features = makeFeatures(first);
  const hb_direction_t blockDirection = extentsDirection(first.direction);
  for (ShapedRun& run : result.runs) {
    // A record already holding this font needs no new face. Records may be
    // shared with other blocks, so another font goes into a new record.
    const TextShapeData* data = run.shapeData.get();
    const bool current = data != nullptr && data->font != nullptr && data->complete &&
                         data->fontUri == run.fontFileUri && data->library == library;
    if (!current) {
      std::shared_ptr<TextShapeData> shared = options.loadedFont ? options.loadedFont(run.fontFileUri) : nullptr;
      if (shared != nullptr) {
        run.shapeData = std::move(shared);
      } else {
        run.shapeData = std::make_shared<TextShapeData>();
        loadFontFace(*run.shapeData, services, run.fontFileUri, library);
      }
    }
    loadRunMetrics(run, blockDirection, options.fontLineGapEnabled);
    run.start = std::clamp(run.start, 0, n + 1);
    run.end = std::clamp(run.end, 0, n + 1);
  }

  std::string language = primaryLanguageSubtag(first.language);
  if (language.empty()) language = "en";
  // The breaks are those of the text as written: a tab is shaped as a space
  // but breaks as a tab (a mark after it stays with it).
  result.lineBreaks = lineBreakCodes(input.text, language);
  result.caretPositions =
      options.graphemes != nullptr ? options.graphemes->boundaries(input.text) : graphemeBoundaries(input.text);
  const std::vector<std::int32_t> clusterStarts = result.caretPositions;
  keepBreaksAtClusterStarts(result.lineBreaks, clusterStarts);
  // Inside an atomic range only its first boundary stays.
  for (const AtomicRange& range : result.atomicRanges) {
    bool seen = false;
    std::erase_if(result.caretPositions, [&](std::int32_t b) {
      if (b < range.offset || b >= range.offset + range.length) return false;
      if (!seen) {
        seen = true;
        return false;
      }
      return true;
    });
  }

  const std::vector<BidiRun> bidiRuns = getBidiRuns(context.text, {0, n + 1});
  const BidiRunsByStart bidiByStart(bidiRuns);
  std::vector<ShapedRun> pieces;
  std::vector<std::shared_ptr<const RunGlyphs>> shaped;
  for (const ShapedRun& run : result.runs) {
    bool any = false;
    for (const std::size_t crossed : bidiByStart.crossing(run.start, run.end)) {
      const BidiRun& bidi = bidiRuns[crossed];
      std::int32_t start = std::max(run.start, bidi.start);
      std::int32_t end = std::min(run.end, bidi.end);
      if (start >= end) continue;
      const auto& bounds = result.caretPositions;
      if (!bounds.empty()) {
        auto below = std::upper_bound(bounds.begin(), bounds.end(), start);
        if (below != bounds.begin()) start = *std::prev(below);
        auto above = std::lower_bound(bounds.begin(), bounds.end(), end);
        if (above != bounds.end()) end = *above;
      }
      if (start >= end) continue;
      any = true;
      ShapedRun piece = run;
      piece.lineIndex = -1;
      piece.start = start;
      piece.end = end;
      piece.direction = bidi.direction == 1 ? 2 : 1;
      shaped.push_back(shapeRun(context, piece, piece.direction));
      pieces.push_back(std::move(piece));
    }
    if (!any) {
      ShapedRun piece = run;
      piece.lineIndex = -1;
      shaped.push_back(shapeRun(context, piece, piece.direction));
      pieces.push_back(std::move(piece));
    }
  }
  result.runs = sortedByStart(std::move(pieces), shaped);
  layoutLines(context, result, options, clusterStarts, shaped);
  return result;
}

}  // namespace qor::text::harfbuzz
