// Fonts for every byte of a text block's resolved text: runs split where a
// grapheme cluster needs a fallback font (one the run's font lacks) or the
// emoji font. Run ranges are byte offsets into the resolved text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/model/designblocks/text_run_props.h"

namespace qor::settings {
struct QORSettings;
}
namespace qor::text {
class ITextService;
}

namespace qor::designblocks {

struct Text;

// The process-wide fallback-font table, inflated on first use; empty when
// it cannot be inflated.
std::span<const std::uint32_t> fontLookupTable();

// The run `run` over `runText` (its bytes of the resolved text) split into
// pieces: clusters its font (or, while that is not loaded, the fallback or
// default font) cannot show go to "fallbackFontUri" when that has them, else
// to the numbered fallback font of the table when "useSystemFontFallback" is
// on, else to "defaultFontFileUri". Emoji are left to the emoji pass. Every
// piece is a copy of the run with its own range and font.
std::vector<TextRunProps> applyFontFallback(core::ServiceRegistry& services, text::ITextService& textService,
                                            std::string_view runText, const TextRunProps& run,
                                            std::span<const std::uint32_t> table, const Text& props,
                                            const settings::QORSettings& settings);

// The run split into emoji and other pieces: emoji clusters the run's font
// does not cover (every emoji when `force` is set) get `emojiFontUri` and no
// typeface; a run already in the emoji font gives it up on its other pieces.
std::vector<TextRunProps> applyEmojiFont(core::ServiceRegistry& services, text::ITextService& textService,
                                         std::string_view runText, const TextRunProps& run,
                                         const std::string& emojiFontUri, bool force, const Text& props);

}  // namespace qor::designblocks
