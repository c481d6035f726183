// Line-break opportunities, grapheme cluster and word boundaries of UTF-8
// text, from ICU's line, character and word iterators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::text {

// One LineBreakCode per byte plus one: the value after byte i. The last
// entry (the end of the text) is kBreakEndOfText; a break at the end of the
// text is mandatory only after a line break character.
std::vector<std::uint8_t> lineBreakCodes(const std::string& text, const std::string& language);

// Leaves out the break opportunities inside a grapheme cluster (`clusterStarts`
// as graphemeBoundaries gives them): a cluster never spans two lines, where
// the line rules alone would part a space from its combining mark or a letter
// from its skin tone modifier.
void keepBreaksAtClusterStarts(std::vector<std::uint8_t>& codes, const std::vector<std::int32_t>& clusterStarts);

// Byte offsets of the grapheme cluster starts, from 0, ending with the text
// length (an empty text gives 0 alone).
std::vector<std::int32_t> graphemeBoundaries(const std::string& text);

// The word-break boundaries of the text as byte offsets, 0 and the end
// included; empty when ICU cannot iterate.
std::vector<std::int32_t> wordBoundaries(const std::string& text);

}  // namespace qor::text
