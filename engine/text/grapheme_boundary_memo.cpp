/*
 * Answers from a short queue of long texts, matched by their full content. A hit does not move its
 * entry, so even a text in steady use leaves in its turn.
 */
#include "engine/text/grapheme_boundary_memo.h"

#include "engine/text/text_breaks.h"

namespace qor::text {

std::vector<std::int32_t> GraphemeBoundaryMemo::boundaries(const std::string& text) {
  if (text.size() < kMinimumBytes) return graphemeBoundaries(text);
  for (const Entry& entry : entries_) {
    if (entry.text == text) return entry.boundaries;
  }
  std::vector<std::int32_t> found = graphemeBoundaries(text);
  if (entries_.size() >= kTexts) entries_.pop_front();
  entries_.push_back({text, found});
  return found;
}

}  // namespace qor::text
