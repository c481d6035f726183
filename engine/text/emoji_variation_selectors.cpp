#include "engine/text/emoji_variation_selectors.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/text/text_service.h"
#include "engine/utils/emoji.h"

namespace qor::utils {

namespace {

// Whether the boundaries start at 0, ascend and end at the text's length.
bool boundariesCover(const std::vector<std::int32_t>& boundaries, std::size_t length) {
  if (boundaries.empty() || boundaries.front() != 0 || static_cast<std::size_t>(boundaries.back()) != length) {
    return false;
  }
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    if (boundaries[i] < boundaries[i - 1]) return false;
  }
  return true;
}

// The cluster without a trailing variation selector that only keeps it from
// being an emoji.
void dropStraySelector(icu::UnicodeString& cluster) {
  const std::int32_t units = cluster.length();
  if (units < 2 || isEmoji(cluster)) return;
  // The code point that holds the last unit (a lone low surrogate stands
  // for itself and is no selector).
  if (!u_hasBinaryProperty(cluster.char32At(units - 1), UCHAR_VARIATION_SELECTOR)) return;
  const icu::UnicodeString shorter(cluster, 0, units - 1);
  if (isEmoji(shorter)) cluster.truncate(units - 1);
}

}  // namespace

std::string sanitizeEmojiVariationSelectors(text::ITextService& textService, std::string_view utf8) {
  const std::string input(utf8);
  const std::vector<std::int32_t> boundaries = textService.getGraphemeBoundaries(input);
  // Without a usable cluster table there is nothing to judge clusters by.
  if (!boundariesCover(boundaries, input.size())) return input;
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const auto start = static_cast<std::size_t>(boundaries[i]);
    const auto end = static_cast<std::size_t>(boundaries[i + 1]);
    // A cluster of one ASCII character holds no selector.
    if (end - start == 1 && static_cast<unsigned char>(input[start]) < 0x80) {
      out.push_back(input[start]);
      continue;
    }
    icu::UnicodeString cluster = icu::UnicodeString::fromUTF8(icu::StringPiece(input.data() + start, end - start));
    dropStraySelector(cluster);
    cluster.toUTF8String(out);
  }
  return out;
}

}  // namespace qor::utils
