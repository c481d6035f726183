// The shaped-text cache declared in text_service.h. It keeps nothing until
// the text area's shaping is built.
#include <optional>

#include "engine/core/engine_cleanup_service.h"
#include "engine/text/text_service.h"

namespace qor::text {

TextShapeCacheService::TextShapeCacheService(core::EngineCleanupService&) {}
TextShapeCacheService::~TextShapeCacheService() = default;

std::optional<ShapedTextBlock> TextShapeCacheService::find(const TextShapeCacheKey&) const { return std::nullopt; }

void TextShapeCacheService::insert(core::ServiceRegistry&, const TextShapeCacheKey&, const ShapedTextBlock&) {}

}  // namespace qor::text
