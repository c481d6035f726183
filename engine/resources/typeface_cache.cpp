#include "engine/resources/typeface_cache.h"

#include <charconv>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/gfx/typeface.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/resource_registry.h"

namespace qor::compute {

namespace {

// The whole text as an integer, or nothing.
std::optional<long> wholeInteger(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

FontUriParts splitFontUri(const std::string& uri) {
  FontUriParts parts;
  const std::size_t hash = uri.find('#');
  parts.fileUri = uri.substr(0, hash);
  if (hash == std::string::npos) return parts;
  std::string_view fragment = std::string_view(uri).substr(hash + 1);
  while (true) {
    const std::size_t amp = fragment.find('&');
    const std::string_view parameter = fragment.substr(0, amp);
    if (parameter.starts_with("wght=")) {
      const auto value = wholeInteger(parameter.substr(5));
      if (value && *value >= 100 && *value <= 900 && *value % 100 == 0) parts.weight = int(*value);
    } else if (parameter.starts_with("ital=")) {
      if (const auto value = wholeInteger(parameter.substr(5))) parts.italic = *value != 0;
    }
    if (amp == std::string_view::npos) break;
    fragment.remove_prefix(amp + 1);
  }
  return parts;
}

std::shared_ptr<const gfx::Typeface> getTypeface(core::ServiceRegistry& services, const std::string& uri,
                                                 resource::ResourceLifetime lifetime) {
  auto& cache = services.get<SkTypefaceCache>();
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
    if (auto clone = typeface->makeClone(position)) typeface = std::move(clone);
  }
  cache.add(uri, std::make_shared<CachedTypeface>(CachedTypeface{typeface, *data}));
  return typeface;
}

}  // namespace qor::compute
