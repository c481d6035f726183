/*
 * Fills in migrated LUT and duotone effects from the asset they name, one attempt per call. Each
 * lookup returns at once without its tag, searches by the stored id, writes the asset's values
 * only if all of them can be read, and hands the outcome to settle. That shared ending either
 * keeps the effect pending for another try or removes the tag, after which later calls do nothing.
 */
#include "engine/designblocks/blocks/effects/legacy_effect_lookups.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"
#include "engine/designblocks/blocks/legacy/legacy_props.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/types/color.h"

namespace qor::designblocks {

namespace {

// The whole text must be a number that fits: "12" gives 12, while an empty text, "12x", " 12",
// "+12" and "99999999999" give nothing. A minus sign is accepted.
std::optional<std::int32_t> parseInt(const std::string& text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value, 10);
  if (error != std::errc() || next != end || text.empty()) return std::nullopt;
  return value;
}

// The pending mark while waiting, else the end of the lookup: the tag and
// the pending mark go, the deadline stays.
template <typename Tag>
void settle(core::ServiceRegistry& services, ecs::Registry& registry, Entity effect, bool found) {
  const auto* timeout = std::as_const(registry).tryGet<assets::LegacyAssetLookupTimeout>(effect);
  // Waiting needs a deadline that still lies ahead. An effect without the timeout component, or
  // one exactly at its deadline, ends its lookup now even if nothing was found.
  const bool waiting = !found && timeout != nullptr && elapsedEngineTime(services) < timeout->value;
  if (waiting) {
    if (registry.allOf<PendingState>(effect)) {
      // An existing mark is reset to a default one, so nothing from an earlier pending state is
      // carried over.
      registry.replace<PendingState>(effect, PendingState{});
    } else {
      registry.emplace<PendingState>(effect);
    }
    return;
  }
  if (registry.allOf<PendingState>(effect)) registry.remove<PendingState>(effect);
  // Removing the tag is what ends the lookup for good, after success and after giving up alike.
  if (registry.allOf<Tag>(effect)) registry.remove<Tag>(effect);
}

}  // namespace

void performLegacyLutLookup(core::ServiceRegistry& services, Entity effect) {
  auto& registry = services.get<SceneEntitiesService>().registry;
  if (!registry.allOf<NeedsLegacyLUTAssetLookupTag>(effect)) return;
  const auto* props = std::as_const(registry).tryGet<LUTFilter>(effect);
  bool found = false;
  // Missing props count as not found and still reach settle, so the tag cannot outlive the
  // deadline.
  if (props != nullptr) {
    const auto meta =
        findLegacyAssetById(services, props->lutFileURI, {"horizontalTileCount", "verticalTileCount", "uri"});
    if (meta) {
      const auto across = parseInt(meta->at("horizontalTileCount"));
      const auto down = parseInt(meta->at("verticalTileCount"));
      // Both counts must be readable before anything is written. With "8" and "x" the effect keeps
      // its old values and settle decides whether to try again.
      if (across && down) {
        const std::string uri = meta->at("uri");
        // lutFileURI held the asset's id until now and is overwritten with the real URI. The tag
        // has to go afterwards, or the next call would search for that URI as an id.
        registry.patch<LUTFilter>(effect, [&](LUTFilter& lut) {
          lut.lutFileURI = uri;
          lut.horizontalTileCount = *across;
          lut.verticalTileCount = *down;
        });
        found = true;
      }
    }
  }
  settle<NeedsLegacyLUTAssetLookupTag>(services, registry, effect, found);
}

void performLegacyDuoToneLookup(core::ServiceRegistry& services, Entity effect) {
  auto& registry = services.get<SceneEntitiesService>().registry;
  if (!registry.allOf<NeedsLegacyDuoToneAssetLookupTag>(effect)) return;
  const auto* props = std::as_const(registry).tryGet<DuoToneFilter>(effect);
  bool found = false;
  if (props != nullptr) {
    // The id comes from a field of its own, which the patch below leaves untouched, unlike the
    // LUT's.
    const auto meta = findLegacyAssetById(services, props->legacyAssetReference, {"lightColor", "darkColor"});
    if (meta) {
      const auto light = types::colorFromHexString(meta->at("lightColor"));
      const auto dark = types::colorFromHexString(meta->at("darkColor"));
      // The two colours are replaced together or not at all, so an effect never mixes one asset
      // colour with one loaded colour.
      if (light && dark) {
        registry.patch<DuoToneFilter>(effect, [&](DuoToneFilter& duoTone) {
          duoTone.lightColor = *light;
          duoTone.darkColor = *dark;
        });
        found = true;
      }
    }
  }
  settle<NeedsLegacyDuoToneAssetLookupTag>(services, registry, effect, found);
}

}  // namespace qor::designblocks
