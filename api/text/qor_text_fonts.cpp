// The font weight, slant and size of ranges of a text block's text, and the
// bold and italic toggles.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "api/text/qor_text_context.h"
#include "api/text/qor_text_editing_style.h"
#include "api/text/qor_text_range_scan.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/editor/text/font_size_range.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/editor/text/text_runs.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/text/font_style.h"
#include "engine/model/text/text_editing_components.h"

namespace qor {

namespace {

using designblocks::Text;
using designblocks::TextRunProps;
using textrange::resolveByteRange;
using textrange::runMeetsRange;
using textrange::scanRuns;

// The weight and slant of the font a run is set in: its own font, else the
// block's, as listed in the document's typefaces; 400 upright when the font
// is not listed.
struct RunFace {
  std::uint16_t weight = 400;
  bool italic = false;
};

// The font URI and the typeface it is looked up under come from the same place: both from the run
// when it has its own font, both from the block otherwise.
RunFace faceOf(assets::AssetRegistry& assets, const std::string& blockTypeface, const std::string& blockFont,
               const TextRunProps& run) {
  const std::optional<assets::Font> font = run.font ? editor::findFontByUri(assets, run.typeface, *run.font)
                                                    : editor::findFontByUri(assets, blockTypeface, blockFont);
  // An unlisted font gives the default RunFace, so a weight change on such a run asks for the new
  // weight upright, and a slant change asks for weight 400.
  if (!font) return {};
  return {font->weight, font->style == 1};
}

// The font entry of a run that has its own font, or of the block.
std::optional<assets::Font> runFontEntry(assets::AssetRegistry& assets, const TextRunProps& run) {
  // A run without its own font yields nothing here, not the block's font. The callers look the
  // block's font up themselves for the text that such runs leave open.
  if (!run.font) return std::nullopt;
  return editor::findFontByUri(assets, run.typeface, *run.font);
}

// Gives every run of the range the font of its typeface (the run's, else
// the block's) with `face` applied to the run's own weight and slant. False
// when some run's typeface has no such font (that run keeps its font).
template <typename Face>
bool setRunFonts(assets::AssetRegistry& assets, Text& text, std::int32_t s, std::int32_t e, Face face,
                 bool& anyFound) {
  // The two flags answer different questions. With one run whose typeface has the wanted font and
  // one whose typeface lacks it, the function returns false and `anyFound` is true. `anyFound` is
  // only ever raised here, so the caller has to start it at false.
  bool allFound = true;
  // Taken as a copy because the walk below writes into `text` while the lambda still reads this
  // value.
  const std::string blockTypeface = text.typeface;
  // The block's font as it was before the walk (which may make the one run
  // left give it its font).
  const std::string blockFont = text.fontFileUri;
  editor::forEachTextRunInRange(text, s, e, [&](TextRunProps& run) {
    RunFace wanted = faceOf(assets, blockTypeface, blockFont, run);
    // `face` overwrites only the weight or only the slant, and the other half stays the run's own.
    // A run in 700 upright that is made italic arrives as {700, false}, becomes {700, true}, and
    // is looked up as 700 italic.
    face(wanted);
    const std::string typeface = run.typeface.empty() ? blockTypeface : run.typeface;
    const std::optional<assets::Font> font = editor::findFontForStyle(assets, typeface, wanted.weight, wanted.italic);
    if (!font) {
      // The walk goes on after a miss, so later runs still get their font. A false result
      // therefore does not mean that nothing changed.
      allFound = false;
      return;
    }
    anyFound = true;
    run.font = font->uri;
    // faceOf and runFontEntry look a run's font up under the run's own typeface, so a run that is
    // given a font must carry the typeface that font was found in.
    if (run.typeface.empty()) run.typeface = blockTypeface;
  });
  return allFound;
}

assets::AssetRegistry& assetsOf(QOR& api) { return servicesOf(api).get<assets::AssetRegistry>(); }

// Whether every font of the range passes `test`: the fonts of the runs with
// a listed font of their own, and the block's font where they do not cover
// the range (always for an empty range).
template <typename Test>
bool allFontsInRangeSatisfy(assets::AssetRegistry& assets, const Text& text, std::int32_t s, std::int32_t e,
                            Test test) {
  // Bytes of the range that lie in runs with a listed font. For the range 2 to 10 a run from 0 to
  // 6 adds min(6, 10) - max(0, 2) = 4, which leaves 4 bytes for the block's font to answer for.
  std::int64_t covered = 0;
  bool all = true;
  textrange::forEachRunMeetingRange(text.textRuns, s, e, [&](const TextRunProps& run) {
    // The callback has no way to end the walk, so after the first failed test the remaining runs
    // skip the lookup and leave `all` at false.
    const std::optional<assets::Font> font = all ? runFontEntry(assets, run) : std::nullopt;
    if (!font) return;
    covered += std::min(run.runEnd, e) - std::max(run.runStart, s);
    all = test(*font);
  });
  if (!all) return false;
  // The check on s < e is needed because an empty range has 0 covered bytes out of 0 and would
  // otherwise pass as fully covered without any font being tested.
  if (s < e && covered == e - s) return true;
  const auto font = editor::findFontByUri(assets, text.typeface, text.fontFileUri);
  // A block font that is not listed fails the test, so uncovered text in an unknown font never
  // counts as bold or italic.
  return font && test(*font);
}

// Whether a typeface offers the other weight (bold) or the other slant
// (italic) for a font.
bool offersBold(const assets::Typeface& typeface, bool italic) {
  // Only fonts of the given slant count, and the weights must be exactly 400 and 700. A typeface
  // with 400 upright, 700 upright and 400 italic offers bold for upright text but not for italic
  // text.
  bool regular = false;
  bool bold = false;
  for (const assets::Font& font : typeface.fonts) {
    if ((font.style == 1) != italic) continue;
    regular = regular || font.weight == 400;
    bold = bold || font.weight == 700;
  }
  return regular && bold;
}
// Both slants must exist at the same weight, and any style other than 1 counts as upright. With
// 400 upright, 400 italic and 700 upright the answer is true for weight 400 and false for 700.
bool offersItalic(const assets::Typeface& typeface, std::uint16_t weight) {
  bool upright = false;
  bool italic = false;
  for (const assets::Font& font : typeface.fonts) {
    if (font.weight != weight) continue;
    upright = upright || font.style != 1;
    italic = italic || font.style == 1;
  }
  return upright && italic;
}

// Can-toggle: the first run with its own font whose typeface offers the
// pair decides; runs that do not offer it count as covered; uncovered text
// asks the block's typeface.
QORResult<bool> canToggle(QOR& api, Block block, std::int32_t from, std::int32_t to, bool bold) {
  auto prepared = validateAndPrepareForTextRunsAPI(api, block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  // A refused permission is an answer here, not an error: the host is told false. The toggle
  // itself passes the same scope to its prepare call and returns the error from there.
  if (checkPermission(api, block, "text/character")) return false;
  const editor::TextRangeView& context = prepared.value();
  const designblocks::Text& stored = storedText(api, context);
  auto& assets = assetsOf(api);
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  const auto [s, e] = resolveByteRange(context, from, to);
  // The reference font supplies the half that the toggle leaves alone: its slant when asking for
  // bold, its weight when asking for italic. Without a listed reference that is upright, or weight
  // 400.
  auto offers = [&](const assets::Typeface& typeface, const std::optional<assets::Font>& reference) {
    if (bold) return offersBold(typeface, reference && reference->style == 1);
    return offersItalic(typeface, reference ? reference->weight : 400);
  };
  // At the caret the typeface that typing would use decides: bold answers
  // there in every case, italic looks at the text when the style's typeface
  // gives no pair.
  if (const auto* style = caretTextEditingStyle(api, range, block)) {
    // An empty typeface in the style skips the lookup and leaves `pair` false.
    const std::optional<assets::Typeface> typeface =
        style->typeface.empty() ? std::nullopt : editor::findDocumentTypeface(assets, style->typeface);
    const bool pair = typeface && (bold ? offersBold(*typeface, style->italic)
                                        : offersItalic(*typeface, static_cast<std::uint16_t>(style->fontWeight)));
    if (bold || pair) return pair;
  }
  std::int64_t covered = 0;
  for (const TextRunProps& run : stored.textRuns) {
    // Runs that lack a font or a typeface of their own are passed over without adding to
    // `covered`, so their text is left to the block's typeface at the end.
    if (!runMeetsRange(run, s, e) || !run.font || run.typeface.empty()) continue;
    const std::optional<assets::Typeface> typeface = editor::findDocumentTypeface(assets, run.typeface);
    if (!typeface) return false;
    // One run that offers the pair settles the answer as true. The runs after it are not looked
    // at.
    if (offers(*typeface, editor::findFontByUri(assets, run.typeface, *run.font))) return true;
    covered += std::min(run.runEnd, e) - std::max(run.runStart, s);
  }
  // Equality means that runs which do not offer the pair fill the whole range, so the block's
  // typeface has no text to speak for. If such runs cover 5 bytes of a range of 8, the other 3
  // bytes send the question on to the block.
  if (!stored.textRuns.empty() && covered == e - s) return false;
  if (stored.typeface.empty()) return false;
  const std::optional<assets::Typeface> typeface = editor::findDocumentTypeface(assets, stored.typeface);
  if (!typeface || typeface->fonts.empty()) return false;
  return offers(*typeface, editor::findFontByUri(assets, stored.typeface, stored.fontFileUri));
}

// The direction depends on the whole range: only when every font in it already has the property is
// it taken away, otherwise it is given to all. With one run at 700 and one at 400, the first call
// asks for 700 everywhere, and a second call, finding 700 throughout, asks for 400.
QORResult<void> toggle(QOR& api, Block block, std::int32_t from, std::int32_t to, bool bold) {
  auto prepared = validateAndPrepareForTextRunsAPI(api, block, from, to, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  auto& assets = assetsOf(api);
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  const auto [s, e] = resolveByteRange(context, from, to);
  // This has to be read before the editing style and the runs change, since both changes below are
  // steered by `all`.
  const bool all = allFontsInRangeSatisfy(assets, storedText(api, context), s, e, [bold](const assets::Font& font) {
    return bold ? font.weight == 700 : font.style == 1;
  });
  prepareTextEditingStyle(api, context, range, true);
  changeTextEditingStyle(api, block, [&](text::SelectedTextEditingStyle& style) {
    if (bold) style.fontWeight = static_cast<text::FontWeight>(all ? 400 : 700);
    else style.italic = !all;
  });
  if (s < e) {
    // The runs are walked on a copy of the text: a toggle that no run can
    // take is refused with the text as it was, not with its runs split at
    // the range's bounds (which the saved document would hold).
    bool anyFound = false;
    Text toggled = storedText(api, context);
    setRunFonts(assets, toggled, s, e,
                [&](RunFace& face) {
                  if (bold) face.weight = all ? 400 : 700;
                  else face.italic = !all;
                },
                anyFound);
    // One run that could take the new face is enough for success, and the others keep their font.
    // The return value of setRunFonts, which is false as soon as one run misses, is not used here,
    // unlike in setTextFontWeight.
    if (!anyFound) {
      return Error(bold ? ErrorId::BLOCK_TEXT_CANNOT_TOGGLE_BOLD : ErrorId::BLOCK_TEXT_CANNOT_TOGGLE_ITALIC);
    }
    // The finished copy replaces the stored text in one step. `toggled` is moved from and must not
    // be read afterwards.
    editStoredText(api, context, [&](Text& text) { text = std::move(toggled); });
  }
  // Only a call with both bounds negative registers a callback for other blocks. The callback
  // passes 0 for `from`, so this condition is false when it runs and it does not register again.
  if (from < 0 && to < 0) {
    markTextStyleSynced(api, block, "typeface", [&api, to, bold](Block other) {
      (void)(bold ? api.toggleBoldFont(other, 0, to) : api.toggleItalicFont(other, 0, to));
    });
  }
  return {};
}

}  // namespace

// Each run keeps its slant and looks for the new weight in its own typeface. Runs that can take
// the weight are changed in the stored text even when another run cannot and the call ends in an
// error.
QORResult<void> QORTextApi::setTextFontWeight(Block block, text::FontWeight weight, std::int32_t from,
                                              std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  const auto [s, e] = resolveByteRange(context, from, to);
  prepareTextEditingStyle(facade(), context, range, true);
  bool allFound = true;
  // For an empty range no run is touched and `allFound` stays true, so the call only sets the
  // weight of the editing style.
  if (s < e) {
    bool anyFound = false;
    editStoredText(facade(), context, [&](Text& text) {
      allFound = setRunFonts(
          assetsOf(facade()), text, s, e,
          [weight](RunFace& face) { face.weight = static_cast<std::uint16_t>(weight); }, anyFound);
    });
  }
  // The style takes the weight only when every run could; its listeners
  // hear of the call either way.
  changeTextEditingStyle(facade(), block, [weight, allFound](text::SelectedTextEditingStyle& style) {
    if (allFound) style.fontWeight = weight;
  });
  // The return comes before the sync step, so a weight that some run could not take is not passed
  // on to other blocks.
  if (!allFound) return Error(ErrorId::BLOCK_TEXT_UNSUPPORTED_FONT_WEIGHT);
  if (from < 0 && to < 0) {
    markTextStyleSynced(facade(), block, "typeface",
                        [this, weight, to](Block other) { (void)setTextFontWeight(other, weight, 0, to); });
  }
  return {};
}

QORResult<std::vector<text::FontWeight>> QORTextApi::getTextFontWeights(Block block, std::int32_t from,
                                                                        std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const designblocks::Text& stored = storedText(facade(), context);
  // At the caret: the weight typing would use.
  if (const auto* style = caretTextEditingStyle(facade(), editor::resolveTextCallRange(context, from, to), block)) {
    return std::vector<text::FontWeight>{style->fontWeight};
  }
  auto& assets = assetsOf(facade());
  // A run without a listed font of its own reports no value. The block's weight is added below
  // when the scan asks for a default.
  auto scan = scanRuns<text::FontWeight>(context, stored, from, to, [&](const TextRunProps& run) {
    const auto font = runFontEntry(assets, run);
    return font ? std::optional(static_cast<text::FontWeight>(font->weight)) : std::nullopt;
  });
  if (scan.needsDefault) {
    // If the block's font is not listed either, nothing is added, so the result can be empty.
    if (auto font = editor::findFontByUri(assets, stored.typeface, stored.fontFileUri)) {
      scan.addDefaultInPlace(static_cast<text::FontWeight>(font->weight));
    }
  }
  // The explicit move is needed because a member of a local object is not moved implicitly on
  // return, and the vector would be copied.
  return std::move(scan.values);
}

// Works like setTextFontWeight with the halves swapped: each run keeps its weight and only the
// slant is replaced. A run at 700 looks for 700 italic and counts as a miss if its typeface has
// only 400 italic.
QORResult<void> QORTextApi::setTextFontStyle(Block block, text::FontStyle style, std::int32_t from, std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  const auto [s, e] = resolveByteRange(context, from, to);
  prepareTextEditingStyle(facade(), context, range, true);
  // Any style other than Italic is treated as upright.
  const bool italic = style == text::FontStyle::Italic;
  bool allFound = true;
  if (s < e) {
    bool anyFound = false;
    editStoredText(facade(), context, [&](Text& text) {
      allFound = setRunFonts(
          assetsOf(facade()), text, s, e, [italic](RunFace& face) { face.italic = italic; }, anyFound);
    });
  }
  changeTextEditingStyle(facade(), block, [italic, allFound](text::SelectedTextEditingStyle& editing) {
    if (allFound) editing.italic = italic;
  });
  if (!allFound) return Error(ErrorId::BLOCK_TEXT_UNSUPPORTED_FONT_STYLE);
  if (from < 0 && to < 0) {
    markTextStyleSynced(facade(), block, "typeface",
                        [this, style, to](Block other) { (void)setTextFontStyle(other, style, 0, to); });
  }
  return {};
}

QORResult<std::vector<text::FontStyle>> QORTextApi::getTextFontStyles(Block block, std::int32_t from, std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const designblocks::Text& stored = storedText(facade(), context);
  if (const auto* style = caretTextEditingStyle(facade(), editor::resolveTextCallRange(context, from, to), block)) {
    return std::vector<text::FontStyle>{style->italic ? text::FontStyle::Italic : text::FontStyle::Normal};
  }
  auto& assets = assetsOf(facade());
  // Shared by the runs and the block's font, so that both map a font to a style by the same rule.
  auto styleOf = [](const assets::Font& font) {
    return font.style == 1 ? text::FontStyle::Italic : text::FontStyle::Normal;
  };
  auto scan = scanRuns<text::FontStyle>(context, stored, from, to, [&](const TextRunProps& run) {
    const auto font = runFontEntry(assets, run);
    return font ? std::optional(styleOf(*font)) : std::nullopt;
  });
  if (scan.needsDefault) {
    if (auto font = editor::findFontByUri(assets, stored.typeface, stored.fontFileUri)) {
      scan.addDefaultInPlace(styleOf(*font));
    }
  }
  return std::move(scan.values);
}

QORResult<void> QORTextApi::setTextFontSize(Block block, float size, std::int32_t from, std::int32_t to) {
  // The negated comparison also catches NaN, for which every comparison is false. Infinity passes
  // it and needs the second test.
  if (!(size > 0.0f) || !std::isfinite(size)) return Error(ErrorId::BLOCK_TEXT_INVALID_FONT_SIZE);
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const std::optional<float> dpi = textPixelFontDpi(facade());
  // With a dpi set, `size` is in pixels and is converted at 72 points to the inch: 32 pixels at 96
  // dpi are 32 * 72 / 96 = 24 points. Everything stored from here on is in points.
  const float points = dpi ? size * 72.0f / *dpi : size;
  // Runs before the style and the text are touched, so a refused size leaves both as they were.
  if (auto refused = editor::checkFontSizeRange("text/fontSize", size, points, dpi)) return std::move(*refused);
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  const auto [s, e] = resolveByteRange(context, from, to);
  prepareTextEditingStyle(facade(), context, range, false);
  // The style is changed first because the changed style it returns is what carries the new size
  // to the runs below.
  const text::SelectedTextEditingStyle style = changeTextEditingStyle(
      facade(), block, [points](text::SelectedTextEditingStyle& changed) { changed.fontSize = points; });
  auto& assets = servicesOf(facade()).get<assets::AssetRegistry>();
  editStoredText(facade(), context, [&](Text& text) {
    // When the range spans the whole text the block's own size follows, which is the value
    // getTextFontSizes falls back to. An empty text with the range 0 to 0 meets the condition too.
    if (s == 0 && e == static_cast<std::int32_t>(text.text.size())) text.fontSize = points;
    // Takes the range's own start and end together with the grapheme boundaries, not the byte
    // offsets `s` and `e`.
    editor::applyEditingStyleToTextRange(assets, style, range.start(), range.end(), context.graphemeBoundaries(), true,
                                         false, false, text);
  });
  if (from < 0 && to < 0) {
    markTextStyleSynced(facade(), block, "fontSize", [this, size, points, to](Block other) {
      (void)setTextFontSize(other, size, 0, to);
      // The registry is fetched when the callback runs, and the check for Text comes before the
      // patch because the callback is handed a different block from the one this call was made
      // for.
      auto& registry = servicesOf(facade()).get<entities::SceneEntitiesService>().registry;
      if (registry.allOf<Text>(toEntity(other))) {
        // The block-level size is written whatever setTextFontSize returned just before, since
        // that result is dropped.
        registry.patch<Text>(toEntity(other), [points](Text& text) { text.fontSize = points; });
      }
    });
  }
  return {};
}

QORResult<std::vector<float>> QORTextApi::getTextFontSizes(Block block, std::int32_t from, std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const designblocks::Text& stored = storedText(facade(), context);
  auto scan = scanRuns<float>(context, stored, from, to, [](const TextRunProps& run) { return run.fontSize; });
  // The order of the cases matters: the editing style at the caret wins over the scan, a text
  // without runs has just the block's size, and otherwise the block's size is added only if the
  // scan asks for it.
  if (const auto* style = caretTextEditingStyle(facade(), editor::resolveTextCallRange(context, from, to), block)) {
    scan.values = {style->fontSize};
  } else if (stored.textRuns.empty()) {
    scan.values = {stored.fontSize};
  } else if (scan.needsDefault) {
    scan.addDefaultInPlace(stored.fontSize);
  }
  // Undoes the conversion of setTextFontSize, so the host reads the unit it writes: 24 points at
  // 96 dpi come back as 24 * 96 / 72 = 32 pixels.
  if (const std::optional<float> dpi = textPixelFontDpi(facade())) {
    for (float& value : scan.values) value = value * *dpi / 72.0f;
  }
  return std::move(scan.values);
}

QORResult<bool> QORTextApi::canToggleBoldFont(Block block, std::int32_t from, std::int32_t to) {
  return canToggle(facade(), block, from, to, true);
}
QORResult<bool> QORTextApi::canToggleItalicFont(Block block, std::int32_t from, std::int32_t to) {
  return canToggle(facade(), block, from, to, false);
}
QORResult<void> QORTextApi::toggleBoldFont(Block block, std::int32_t from, std::int32_t to) {
  return toggle(facade(), block, from, to, true);
}
QORResult<void> QORTextApi::toggleItalicFont(Block block, std::int32_t from, std::int32_t to) {
  return toggle(facade(), block, from, to, false);
}

}  // namespace qor
