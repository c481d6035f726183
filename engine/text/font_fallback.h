// Font fallback: characters a run's font has no glyph for are set in the
// first fallback font that has one.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core_fwd.h"

namespace qor::text {

class ITextService;
struct TextShapingRequest;

// The description with every run split where its grapheme clusters need
// another font: a cluster whose first character the run's font lacks goes
// to the first font of `fallbackFontUris` that has it (it stays when none
// has). White space and control characters never switch fonts. Fonts that
// are not loaded yet are skipped.
TextShapingRequest applyFontFallback(core::ServiceRegistry& services, ITextService& textService,
                                     const TextShapingRequest& request, const std::vector<std::string>& fallbackFontUris);

}  // namespace qor::text
