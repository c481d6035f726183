/*
 * Keeps the styling of a text as a list of runs over byte offsets, where a run covers runStart up
 * to but not including runEnd. Changing a range follows one pattern: give a text without runs a
 * single one, split at both ends of the range, change the runs inside, then merge equal
 * neighbours. The functions take the runs to be ascending and free of overlap, and neither check
 * nor sort them.
 */
#include "engine/editor/text_runs.h"

#include <iterator>

namespace qor::editor {

// The last entry, the end of the text, counts as an index too; an empty table accepts none.
bool isGraphemeIndex(const std::vector<std::int32_t>& graphemeOffsets, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(graphemeOffsets.size());
}

TextRunProps makeDefaultTextRun(const Text& text) {
  TextRunProps run;
  run.typeface = text.typeface;
  run.runStart = 0;
  run.runEnd = static_cast<std::int32_t>(text.text.size());
  return run;
}

bool ensureDefaultTextRun(Text& text) {
  if (!text.textRuns.empty()) return false;
  text.textRuns.push_back(makeDefaultTextRun(text));
  return true;
}

// Splitting a run 0–10 at 4 gives 0–4 and 4–10 with the same properties. An offset on an existing
// boundary or outside the runs changes nothing.
void splitTextRunAt(Text& text, std::int32_t byteOffset) {
  auto& runs = text.textRuns;
  for (auto it = runs.begin(); it != runs.end(); ++it) {
    if (it->runStart == byteOffset) return;
    if (it->runStart < byteOffset && byteOffset < it->runEnd) {
      TextRunProps left = *it;
      left.runEnd = byteOffset;
      it->runStart = byteOffset;
      // The insert may invalidate `it`, so the loop must end here.
      runs.insert(it, left);
      return;
    }
  }
}

// The bounds are left out on purpose of merging. A property missing from this comparison would be
// lost when runs that differ in it are merged.
bool sameTextRunProps(const TextRunProps& a, const TextRunProps& b) {
  return a.color == b.color && a.font == b.font && a.typeface == b.typeface &&
         a.externalReference == b.externalReference && a.fontSize == b.fontSize && a.textCase == b.textCase &&
         a.textDecorationLine == b.textDecorationLine && a.textDecorationStyle == b.textDecorationStyle &&
         a.textDecorationUnderlineColor == b.textDecorationUnderlineColor &&
         a.textDecorationThickness == b.textDecorationThickness &&
         a.textDecorationUnderlineOffset == b.textDecorationUnderlineOffset &&
         a.textDecorationSkipInk == b.textDecorationSkipInk && a.kerning == b.kerning;
}

void mergeEqualTextRuns(Text& text) {
  auto& runs = text.textRuns;
  if (runs.size() < 2) return;
  std::vector<TextRunProps> merged;
  merged.reserve(runs.size());
  merged.push_back(runs.front());
  for (auto it = std::next(runs.begin()); it != runs.end(); ++it) {
    TextRunProps& current = merged.back();
    // Runs with a gap between them stay apart even when equal. Red 0–4, red 4–9 and blue 9–12
    // become red 0–9 and blue 9–12.
    if (current.runEnd == it->runStart && sameTextRunProps(current, *it)) {
      current.runEnd = it->runEnd;
    } else {
      merged.push_back(*it);
    }
  }
  runs = std::move(merged);
}

// The end of the text belongs to no run, so that offset gives -1, as does a text without runs.
std::int32_t findTextRunAt(const Text& text, std::int32_t byteOffset) {
  for (std::size_t i = 0; i < text.textRuns.size(); ++i) {
    const TextRunProps& run = text.textRuns[i];
    if (run.runStart <= byteOffset && byteOffset < run.runEnd) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool forEachTextRunInRange(Text& text, std::int32_t fromByte, std::int32_t toByte,
                           const std::function<void(TextRunProps&)>& visitor) {
  // An empty range returns before the default run is added, so the text stays untouched.
  if (fromByte == toByte) return false;
  ensureDefaultTextRun(text);
  splitTextRunAt(text, fromByte);
  splitTextRunAt(text, toByte);
  // For a run 0–10 and the range 3–7, the splits leave 0–3, 3–7 and 7–10, and the visitor gets
  // just 3–7. It works on a reference into the list, so it must not add or remove runs.
  for (TextRunProps& run : text.textRuns) {
    if (run.runEnd > fromByte && run.runStart < toByte) visitor(run);
  }
  mergeEqualTextRuns(text);
  if (text.textRuns.size() == 1 && text.textRuns.front().font) text.fontFileUri = *text.textRuns.front().font;
  return true;
}

void applyTextRunPropsToRange(Text& text, const TextRunProps& patch) {
  ensureDefaultTextRun(text);
  splitTextRunAt(text, patch.runStart);
  splitTextRunAt(text, patch.runEnd);
  for (TextRunProps& run : text.textRuns) {
    if (run.runEnd <= patch.runStart || run.runStart >= patch.runEnd) continue;
    if (patch.color) run.color = patch.color;
    if (patch.font) {
      run.font = patch.font;
      run.typeface = patch.typeface;
    }
    if (patch.fontSize) run.fontSize = patch.fontSize;
    // Normal case here, and zero decoration lines below, mean "not given": a patch cannot set a
    // run back to either.
    if (patch.textCase != text::TextCase::Normal) run.textCase = patch.textCase;
    if (patch.textDecorationLine != 0) {
      run.textDecorationLine = patch.textDecorationLine;
      run.textDecorationStyle = patch.textDecorationStyle;
      run.textDecorationUnderlineColor = patch.textDecorationUnderlineColor;
      run.textDecorationThickness = patch.textDecorationThickness;
      run.textDecorationUnderlineOffset = patch.textDecorationUnderlineOffset;
      run.textDecorationSkipInk = patch.textDecorationSkipInk;
    }
  }
  mergeEqualTextRuns(text);
}

}  // namespace qor::editor
