/*
 * Turns a font URI into a typeface: the part before the fragment names the file, taken from the
 * resource registry, and the fragment's weight and italic pick a variation of it. Results are
 * cached under the whole URI, so variations share a file but not an entry. Until the file is ready
 * nothing is cached, and a later call tries again.
 */
#include "engine/resources/typeface_cache.h"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/gfx/text/typeface.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/resource_registry.h"
#include "engine/text/font_variation_uri.h"

namespace qor::compute {

FontUriParts splitFontUri(const std::string& uri) {
  text::FontVariationUri parsed = text::parseFontVariationUri(uri);
  return FontUriParts{std::move(parsed.baseUri), parsed.weight, parsed.italic};
}

std::shared_ptr<const gfx::Typeface> getTypeface(core::ServiceRegistry& services, const std::string& uri,
                                                 resource::ResourceLifetime lifetime) {
  auto& cache = services.get<SkTypefaceCache>();
  // An entry may hold a null typeface, for bytes that made none; that is a hit too and returns
  // null.
  if (auto hit = cache.get(uri); hit && *hit) return (*hit)->typeface;
  if (isBlankUri(uri)) return nullptr;
  const FontUriParts parts = splitFontUri(uri);
  const resource::Resource file =
      services.get<resource::ResourceRegistry>().getResource(services, parts.fileUri, lifetime, false);
  if (file.state != resource::ResourceState::Ready || !file.data) return nullptr;
  auto data = file.data->getData();
  if (!data || !data->bytes || data->size == 0) return nullptr;

  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data->bytes.get()), data->size);
  std::shared_ptr<const gfx::Typeface> typeface =
      gfx::Typeface::makeFromData(std::shared_ptr<const void>(data->bytes), bytes, 0);
  if (typeface && (parts.weight || parts.italic)) {
    std::vector<gfx::VariationCoordinate> position;
    if (parts.weight) position.push_back({gfx::fontTag('w', 'g', 'h', 't'), float(*parts.weight)});
    if (parts.italic) position.push_back({gfx::fontTag('i', 't', 'a', 'l'), *parts.italic ? 1.0f : 0.0f});
    // If no clone can be made, the file's default instance is used and cached under this URI.
    if (auto clone = typeface->makeClone(position)) typeface = std::move(clone);
  }
  cache.add(uri, std::make_shared<CachedTypeface>(CachedTypeface{typeface, *data}));
  return typeface;
}

}  // namespace qor::compute
