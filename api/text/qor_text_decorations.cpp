// Decoration lines (underline, strikethrough, overline) of ranges of a text
// block's text.
#include <algorithm>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/text/qor_text_context.h"
#include "api/text/qor_text_editing_style.h"
#include "api/text/qor_text_range_scan.h"
#include "engine/editor/text/text_runs.h"
#include "engine/model/text/text_decoration.h"

namespace qor {

namespace {

using designblocks::TextRunProps;
using text::TextDecorationConfig;
using textrange::resolveByteRange;
using textrange::runMeetsRange;

// Compares whole configurations, so two underlines that differ in colour alone count as two
// entries.
bool listed(const std::vector<TextDecorationConfig>& list, const TextDecorationConfig& config) {
  return std::find(list.begin(), list.end(), config) != list.end();
}

}  // namespace

// Decides once for the whole range: the line is removed when each run that meets the range has it,
// and added otherwise. With one underlined and one plain run, the first toggle underlines both and
// the second clears both.
QORResult<void> toggleTextDecorationLine(QOR& api, Block block, text::TextDecorationLine line, std::int32_t from,
                                         std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(api, block, from, to, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const auto bits = static_cast<std::uint8_t>(line);
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  const auto [s, e] = resolveByteRange(context, from, to);
  // Needed because allHave starts as true and stays so when no run is visited; without this flag,
  // text without runs would take the remove path.
  bool anyRun = false;
  bool allHave = true;
  textrange::forEachRunMeetingRange(storedText(api, context).textRuns, s, e, [&](const TextRunProps& run) {
    anyRun = true;
    allHave = allHave && (run.textDecorationLine & bits) == bits;
  });
  const bool remove = anyRun && allHave;
  // Has to come before the change below, which would otherwise write into a style left over from
  // another range.
  prepareTextEditingStyle(api, context, range, false);
  changeTextEditingStyle(api, block, [&](text::SelectedTextEditingStyle& style) {
    // Style and runs follow the same decision, and the mask leaves the other decoration lines as
    // they are.
    style.decoration.lines = remove ? static_cast<std::uint8_t>(style.decoration.lines & ~bits)
                                    : static_cast<std::uint8_t>(style.decoration.lines | bits);
  });
  editRunsOfRange(api, context, s, e, [&](TextRunProps& run) {
    run.textDecorationLine = remove ? static_cast<std::uint8_t>(run.textDecorationLine & ~bits)
                                    : static_cast<std::uint8_t>(run.textDecorationLine | bits);
  });
  // Only a call with both ends negative is marked for style sync. The redo passes 0 as its start,
  // so it fails this test and doesn't mark the other block in turn.
  if (from < 0 && to < 0) {
    markTextStyleSynced(api, block, "typeface", [&api, line, to](Block other) {
      (void)toggleTextDecorationLine(api, other, line, 0, to);
    });
  }
  return {};
}

QORResult<void> QORTextApi::setTextDecoration(Block block, const TextDecorationConfig& given, std::int32_t from,
                                              std::int32_t to) {
  // What a document could not hold is refused: a colour it could not keep,
  // a thickness or offset that is not finite; the colour keeps only what
  // its space uses, as its document does.
  TextDecorationConfig config = given;
  if (config.underlineColor) {
    if (auto error = hasInvalidColorRange(facade(), *config.underlineColor)) return std::move(*error);
    config.underlineColor = keptColor(*config.underlineColor);
  }
  for (const float value : {config.underlineThickness, config.underlineOffset}) {
    if (auto error = isNotFinite(value)) return std::move(*error);
  }
  // The range is prepared after the value checks, so a refused configuration has changed neither
  // the editing style nor a run.
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  const auto [s, e] = resolveByteRange(context, from, to);
  prepareTextEditingStyle(facade(), context, range, false);
  // Replaces the whole decoration, unlike the toggle, which changes the bits of one line.
  changeTextEditingStyle(facade(), block, [&](text::SelectedTextEditingStyle& style) { style.decoration = config; });
  editRunsOfRange(facade(), context, s, e, [&](TextRunProps& run) { text::setDecoration(run, config); });
  if (from < 0 && to < 0) {
    markTextStyleSynced(facade(), block, "typeface",
                        [this, config, to](Block other) { (void)setTextDecoration(other, config, 0, to); });
  }
  return {};
}

// Collects the distinct decorations of the range in run order. Bytes that no run covers count as
// undecorated, so a gap adds the default configuration unless it is already listed.
QORResult<std::vector<TextDecorationConfig>> QORTextApi::getTextDecorations(Block block, std::int32_t from,
                                                                            std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const designblocks::Text& stored = storedText(facade(), context);
  const auto [s, e] = resolveByteRange(context, from, to);
  std::vector<TextDecorationConfig> list;
  std::int64_t covered = 0;
  bool runAtStart = false;
  for (const TextRunProps& run : stored.textRuns) {
    if (!runMeetsRange(run, s, e)) continue;
    const TextDecorationConfig config = text::decorationOf(run);
    if (!listed(list, config)) list.push_back(config);
    // Adds the overlap of run and range: a run [2, 8) in the range [5, 10) gives 8 - 5 = 3 of 5
    // bytes, which leaves a gap. The sum finds gaps only as long as runs don't overlap each other.
    covered += std::min(run.runEnd, e) - std::max(run.runStart, s);
    if (run.runStart <= s) runAtStart = true;
  }
  // For an empty range 0 == 0 holds trivially, so there a found run is also required before the
  // list is taken as complete.
  if (!stored.textRuns.empty() && covered == e - s && (s < e || !list.empty())) return list;
  const TextDecorationConfig none;
  if (listed(list, none)) return list;
  // Places the default by where the gap lies. For the range [0, 10), an underlined run [0, 4)
  // gives underline, then none; a run [4, 10) gives none, then underline.
  if (runAtStart) list.push_back(none);
  else list.insert(list.begin(), none);
  return list;
}

}  // namespace qor
