// Short plain labels (page titles) as shaped text: set in the label font,
// with the emoji the label font cannot show set in the emoji font.
#pragma once

#include <string>

#include "engine/core/core_fwd.h"

namespace qor::text {
class ITextService;
class ShapedTextBlock;
struct TextShapingRequest;
}  // namespace qor::text

namespace qor::utils {

// A description of the label whose runs alternate between the label font and
// the emoji font (only for emoji clusters the label font lacks glyphs for).
// An empty emoji font URI keeps everything in the label font.
text::TextShapingRequest makeTextWithEmojiFallback(core::ServiceRegistry& services, text::ITextService& textService,
                                                   const std::string& text, const std::string& fontUri,
                                                   const std::string& emojiFontUri, float fontSize);

// Lays the description out on one line (frame 10000 by 0), through the
// shaped-text cache when the registry has one.
text::ShapedTextBlock shapeTextWithCache(core::ServiceRegistry& services, text::ITextService& textService,
                                         const text::TextShapingRequest& request);

}  // namespace qor::utils
