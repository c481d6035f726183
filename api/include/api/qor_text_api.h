// The facade's text: ranges, styles, typefaces, paragraphs, lines, font
// metrics and text on a path.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORTextApi : public QORFacadeBase<QORTextApi> {
 public:
  // ---- Text ranges (qor_text_ranges.cpp) ----
  // Ranges are grapheme indices of the block's text, [from, to); -1 leaves a
  // bound open. replaceText: both open = the whole text, only `to` open =
  // insert at `from`, only `from` open = from the start (scope "text/edit").
  QORResult<void> replaceText(Block block, const std::string& text, std::int32_t from, std::int32_t to);
  // Removes [from, to); an open `from` is 0, an open `to` the text end; an
  // empty range removes the grapheme before it (scope "text/edit").
  QORResult<void> removeText(Block block, std::int32_t from, std::int32_t to);
  // Colour of a range (scope "fill/change"); both open = the whole text.
  QORResult<void> setTextColor(Block block, const types::Color& color, std::int32_t from, std::int32_t to);
  // The distinct colours of a range, in text order.
  QORResult<std::vector<types::Color>> getTextColors(Block block, std::int32_t from, std::int32_t to);
  // Case of a range (scope "text/character"); text no run covers reads Normal.
  QORResult<void> setTextCase(Block block, text::TextCase textCase, std::int32_t from, std::int32_t to);
  QORResult<std::vector<text::TextCase>> getTextCases(Block block, std::int32_t from, std::int32_t to);
  // Kerning of a range (finite, checked first; scope "text/character"); a
  // range no run covers reads [0].
  QORResult<void> setTextKerning(Block block, float kerning, std::int32_t from, std::int32_t to);
  QORResult<std::vector<float>> getTextKernings(Block block, std::int32_t from, std::int32_t to);

  // ---- Text styles, typefaces, paragraphs and lines ----
  // (qor_text_fonts.cpp, qor_text_typefaces.cpp, qor_text_decorations.cpp,
  // qor_text_paragraphs.cpp, qor_text_lines.cpp, qor_text_font_metrics.cpp)
  // Ranges as for the text ranges above. Fonts come from the typefaces of
  // the document typeface source: a weight or slant the run's typeface has
  // no font for is an error ("BLOCK.TEXT_UNSUPPORTED_FONT_WEIGHT" / "..._STYLE")
  // after the runs that have one were changed.
  QORResult<void> setTextFontWeight(Block block, text::FontWeight weight, std::int32_t from, std::int32_t to);
  QORResult<std::vector<text::FontWeight>> getTextFontWeights(Block block, std::int32_t from, std::int32_t to);
  QORResult<void> setTextFontStyle(Block block, text::FontStyle style, std::int32_t from, std::int32_t to);
  QORResult<std::vector<text::FontStyle>> getTextFontStyles(Block block, std::int32_t from, std::int32_t to);
  // Sizes in the scene's font size unit (pixels when the root scene's unit
  // is Pixel, else points); positive and finite, checked first. Over the
  // whole text the block's own size changes too.
  QORResult<void> setTextFontSize(Block block, float size, std::int32_t from, std::int32_t to);
  QORResult<std::vector<float>> getTextFontSizes(Block block, std::int32_t from, std::int32_t to);
  // Bold (weight 700 against 400) and italic toggles of a range, decided by
  // the fonts of the range; can-toggle answers false where the scope
  // "text/character" is denied.
  QORResult<bool> canToggleBoldFont(Block block, std::int32_t from, std::int32_t to);
  QORResult<bool> canToggleItalicFont(Block block, std::int32_t from, std::int32_t to);
  QORResult<void> toggleBoldFont(Block block, std::int32_t from, std::int32_t to);
  QORResult<void> toggleItalicFont(Block block, std::int32_t from, std::int32_t to);
  // The refusal of a typeface of `count` fonts beyond the list budget
  // ("documents/maxListLength", and the entries of an archive), for the
  // binding to ask before it reads them.
  QORResult<void> checkTypefaceFontCount(std::size_t count);
  // The whole block in the font file of the typeface; runs lose their own.
  QORResult<void> setFont(Block block, const std::string& fontFileUri, const assets::Typeface& typeface);
  // The typeface on a range, each run keeping its weight and slant where the
  // typeface has them (else the nearest font).
  QORResult<void> setTypeface(Block block, const assets::Typeface& typeface, std::int32_t from, std::int32_t to);
  QORResult<assets::Typeface> getTypeface(Block block);
  QORResult<std::vector<assets::Typeface>> getTypefaces(Block block, std::int32_t from, std::int32_t to);
  QORResult<void> setTextDecoration(Block block, const text::TextDecorationConfig& config, std::int32_t from,
                                    std::int32_t to);
  QORResult<std::vector<text::TextDecorationConfig>> getTextDecorations(Block block, std::int32_t from,
                                                                       std::int32_t to);
  // Paragraphs are the pieces of the text between line feeds. A negative
  // index addresses every paragraph (setters) or is refused (getters).
  QORResult<void> setTextListStyle(Block block, text::ListStyle style, std::int32_t paragraphIndex,
                                   std::optional<std::int32_t> listLevel);
  QORResult<text::ListStyle> getTextListStyle(Block block, std::int32_t paragraphIndex);
  QORResult<void> setTextListLevel(Block block, std::int32_t listLevel, std::int32_t paragraphIndex);
  QORResult<std::int32_t> getTextListLevel(Block block, std::int32_t paragraphIndex);
  QORResult<void> setTextHorizontalAlignment(Block block, std::optional<types::HorizontalTextAlignment> alignment,
                                             std::int32_t paragraphIndex);
  QORResult<std::optional<types::HorizontalTextAlignment>> getTextHorizontalAlignment(Block block,
                                                                                      std::int32_t paragraphIndex);
  QORResult<void> setTextLineHeight(Block block, std::optional<float> lineHeight, std::int32_t paragraphIndex);
  QORResult<float> getTextLineHeight(Block block, std::int32_t paragraphIndex);
  QORResult<std::vector<std::int32_t>> getTextParagraphIndices(Block block, std::int32_t from, std::int32_t to);
  // The drawn lines of the block's text as laid out in its frame: line i is
  // the i-th line that is not hidden outside the frame, for all three.
  QORResult<std::int32_t> getTextVisibleLineCount(Block block);
  QORResult<std::array<float, 4>> getTextVisibleLineGlobalBoundingBoxXYWH(Block block, std::int32_t lineIndex);
  QORResult<std::string> getTextVisibleLineContent(Block block, std::int32_t lineIndex);
  QORResult<types::HorizontalTextAlignment> getTextEffectiveHorizontalAlignment(Block block);
  // Whether the text cursor lies in the input method's composition; false
  // while no text block is edited.
  bool unstable_isTextCursorInCompositionRange();
  // The vertical metrics of a font file in font units; `callback` runs once,
  // at once when the font is loaded, else during a later update().
  void getFontMetrics(const std::string& fontFileUri, std::function<void(QORResult<text::FontMetrics>)> callback);

  // ---- Text on a path (qor_text_on_path.cpp) ----
  // The path is SVG path data of exactly one contour with a length
  // ("BLOCK.TEXT_ON_PATH_INVALID_SVG_PATH" for empty or malformed data,
  // "BLOCK.TEXT_ON_PATH_NO_MEASURABLE_CONTOUR", "..._MULTIPLE_SUBPATHS");
  // setting one sizes the block to the path's extent where it has both a
  // width and a height. No value lays the text out in lines again. The
  // offset moves the text along the path by a fraction of its length,
  // within [-1, 1]; flipped runs the text the other way along the path.
  QORResult<void> setTextOnPath(Block block, std::optional<std::string> svgPath);
  QORResult<std::optional<std::string>> getTextOnPath(Block block);
  QORResult<void> setTextOnPathOffset(Block block, float offset);
  QORResult<float> getTextOnPathOffset(Block block);
  QORResult<void> setTextOnPathFlipped(Block block, bool flipped);
  QORResult<bool> getTextOnPathFlipped(Block block);

 protected:
  QORTextApi() = default;
  ~QORTextApi() = default;
};

// Switches the lines of `line` on over [from, to) of a text block's text, or
// off when every run of the range already has them (scope "text/character").
QORResult<void> toggleTextDecorationLine(QOR& api, Block block, text::TextDecorationLine line, std::int32_t from,
                                         std::int32_t to);

}  // namespace qor
