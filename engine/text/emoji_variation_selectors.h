// The clean-up of variation selectors that new text gets before a text
// block stores it.
#pragma once

#include <string>
#include <string_view>

namespace qor::text {
class ITextService;
}

namespace qor::utils {

// The text rebuilt grapheme cluster by grapheme cluster (boundaries from the
// text service): a cluster of more than one UTF-16 unit that is not an emoji
// as a whole, ends in a variation selector of the Basic Multilingual Plane
// and is an emoji without it loses that selector (so "😀" followed by the
// text-presentation selector U+FE0E is the emoji alone, while "©" with the
// emoji-presentation selector U+FE0F, an emoji sequence of its own, stays).
// Every other cluster is copied; ill-formed UTF-8 comes out as U+FFFD.
std::string sanitizeEmojiVariationSelectors(text::ITextService& textService, std::string_view utf8);

}  // namespace qor::utils
