// The text of a glyph run as Cairo's text clusters take it. Cairo refuses
// UTF-8 that is malformed or that holds a noncharacter (U+FDD0 to U+FDEF
// and the last two code points of each plane), and the refusal puts the
// whole context into an error state, so that nothing more of the page is
// drawn; a block's text may hold noncharacters all the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::gfx {

struct ClusterText {
  // The run's text with each noncharacter as U+FFFD.
  std::string text;
  // The run's cluster offsets as offsets into `text`.
  std::vector<std::uint32_t> clusters;
};

// Nothing when `text` is not well-formed UTF-8. `clusters` are byte offsets
// into `text`, each at the start of a character or at its end.
std::optional<ClusterText> clusterTextOf(std::string_view text, std::span<const std::uint32_t> clusters);

}  // namespace qor::gfx
