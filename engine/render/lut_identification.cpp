/*
 * Gives LUT filters their identifier by hashing the bytes of their image and looking up the
 * digest. identifyLutFilters walks a block's effects and passes identifyLut a callback that reads
 * the file, which is called only when the shared cache has no answer for the URI. Unreadable bytes
 * leave no entry behind, while an unknown digest is stored as an empty answer.
 */
#include "engine/render/lut_identification.h"

#include <array>
#include <cstdio>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/render/effect_image_lookup.h"
#include "engine/resources/resource.h"
#include "engine/serialize/text_envelope.h"
#include "engine/utils/sha256.h"

namespace qor::render {

namespace {

// Digest of a built-in LUT image file to the LUT's identifier. The rows come
// with the filter bundle; this engine ships no built-in LUT images, so no
// file is identified as one yet.
constexpr std::array<std::pair<std::string_view, std::string_view>, 0> kBuiltInLuts{};

// The mutex guards ids for lookups and insertions alike. A stored empty string means "not built
// in", which differs from a URI that has no entry yet.
struct UriCache {
  std::mutex mutex;
  std::unordered_map<std::string, std::string> ids;
};

// A function-local static is initialised once even when several threads make the first call
// together.
UriCache& uriCache() {
  static UriCache cache;
  return cache;
}

}  // namespace

std::optional<std::string_view> builtInLutForDigest(std::string_view digest) {
  for (const auto& [key, id] : kBuiltInLuts) {
    if (key == digest) return id;
  }
  return std::nullopt;
}

std::optional<std::string> identifyLut(const std::string& uri,
                                       const std::function<std::optional<std::string>()>& readBytes) {
  UriCache& cache = uriCache();
  {
    // The lock ends with this scope, so reading and hashing the file do not hold up other threads.
    // The price is that two threads may both hash the same URI, which the insertion below settles.
    std::lock_guard lock(cache.mutex);
    if (auto found = cache.ids.find(uri); found != cache.ids.end()) return found->second;
  }
  // Calling an empty std::function would throw, so a missing reader counts as bytes that cannot be
  // read.
  const std::optional<std::string> bytes = readBytes ? readBytes() : std::nullopt;
  if (!bytes) return std::nullopt;
  const auto digest = utils::sha256(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  const std::string text = serialize::encodeBase64(digest.data(), digest.size());
  const auto builtIn = builtInLutForDigest(text);
  // Held until the return, so the entry is also copied out under the lock.
  std::lock_guard lock(cache.mutex);
  // Another engine may have answered meanwhile: the first answer stays,
  // and the message is printed once.
  auto [entry, added] = cache.ids.emplace(uri, builtIn ? std::string(*builtIn) : std::string());
  if (added && !builtIn) {
    std::printf("Missing LUT filter hash. Add this line to LUTFilterHashToID: {\"%s\", \"%s\"},\n", text.c_str(),
                uri.c_str());
    std::fflush(stdout);
  }
  return entry->second;
}

void identifyLutFilters(core::ServiceRegistry& services, ecs::Entity block) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* stack = registry.tryGet<designblocks::DesignBlockEffectsStack>(block);
  if (stack == nullptr) return;
  // Copied so that the loop does not depend on the component staying in place while images load
  // and filters are patched.
  const std::vector<ecs::Entity> effects = stack->effects;
  for (const ecs::Entity effect : effects) {
    if (!registry.valid(effect) || registry.allOf<designblocks::DisabledTag>(effect)) continue;
    const auto* lut = registry.tryGet<designblocks::LUTFilter>(effect);
    if (lut == nullptr || !lut->filterId.empty()) continue;
    const std::string uri = lut->lutFileURI;
    if (!loadEffectImage(services, uri).image) continue;  // identified once the table is decoded
    const auto id = identifyLut(uri, [&]() -> std::optional<std::string> {
      auto data = resource::Resource::getData(services, uri);
      if (!data.hasValue() || !data.value().bytes) return std::nullopt;
      const auto* bytes = reinterpret_cast<const char*>(data.value().bytes.get());
      // The size is passed explicitly because image bytes may contain zeros, at which a plain C
      // string would end and change the digest.
      return std::string(bytes, data.value().size);
    });
    // A filter whose LUT is not built in keeps an empty filterId, so later calls come here for it
    // again; the cache then answers without reading the file.
    registry.patch<designblocks::LUTFilter>(effect, [&](designblocks::LUTFilter& props) {
      if (id) props.filterId = *id;
    });
  }
}

}  // namespace qor::render
