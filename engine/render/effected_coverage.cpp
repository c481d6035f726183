/*
 * Works out which parts of an image fill remain opaque once effects and blur have run, and a hash
 * by which a stored result can be recognised as stale. The hash folds the URI and the serialized
 * props of the effects and blur into one seed, without touching pixels. The mask draws the picture
 * small, reads it back into a bitmap, runs the block's effects on that and takes the alpha. Both
 * read the same components, so an input added to the mask also belongs in the hash.
 */
#include "engine/render/effected_coverage.h"

#include <functional>
#include <unordered_map>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/effects/effect_stack.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/sampling.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/hittest/alpha_coverage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/render/color_resolution.h"
#include "engine/render/effect_image_lookup.h"
#include "engine/render/effect_shader_lookup.h"
#include "engine/render/lut_identification.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/types/json_forms.h"

namespace qor::hittest {

namespace {

namespace db = designblocks;
using ecs::Entity;

// Folds one value into a running hash. The seed is shifted and mixed in again at each step, so
// order counts: the same two effects in another order are meant to hash differently.
std::uint64_t combine(std::uint64_t seed, std::uint64_t value) {
  return seed ^ (value + 2654435769ULL + (seed << 6) + (seed >> 2));
}

// `std::hash` promises equal results only within one run of the program, so these hashes are for
// comparison in memory, not for storing.
std::uint64_t hashOf(const std::string& text) { return std::hash<std::string>{}(text); }

// Mixes in one effect or blur block: its type key and, for a registered
// type, its props as that type writes them into a document.
std::uint64_t mixBlockProps(std::uint64_t seed, core::ServiceRegistry& services, Entity block) {
  // Each early return keeps what has been mixed so far: an invalid or typeless block leaves the
  // seed as it was, and an unregistered type, or one whose props fail to serialize, adds only its
  // key.
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const auto* type = reg.valid(block) ? reg.tryGet<db::DesignBlockType>(block) : nullptr;
  if (type == nullptr) return seed;
  seed = combine(seed, hashOf(type->key));
  db::IDesignBlock* blockType = services.get<db::DesignBlocksRegistry>().tryGet(type->key);
  if (blockType == nullptr) return seed;
  const auto text = types::writeJsonObject(
      [&](cereal::JSONOutputArchive& archive) { blockType->serialize(services, archive, block); });
  return text ? combine(seed, hashOf(text.value())) : seed;
}

}  // namespace

std::uint64_t effectedCoverageHash(core::ServiceRegistry& services, Entity block, const std::string& uri) {
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  std::uint64_t seed = combine(0, hashOf(uri));
  if (const auto* stack = reg.tryGet<db::DesignBlockEffectsStack>(block)) {
    // The length is mixed in as well, so an entry that `mixBlockProps` passes over, such as an
    // invalid entity, still changes the hash.
    seed = combine(seed, stack->effects.size());
    for (const Entity effect : stack->effects) seed = mixBlockProps(seed, services, effect);
  }
  if (const auto* blur = reg.tryGet<db::Blur>(block)) {
    // The flag goes in even when the blur is off, so switching it changes the hash; the props of a
    // blur that is off do not count, and editing them keeps the mask current.
    seed = combine(seed, blur->enabled ? 1 : 0);
    if (blur->enabled && reg.valid(blur->value)) seed = mixBlockProps(seed, services, blur->value);
  }
  return seed;
}

AlphaCoverageMask effectedCoverageMask(core::ServiceRegistry& services, Entity block,
                                       const std::shared_ptr<const gfx::Image>& picture) {
  if (!picture || picture->width() < 1 || picture->height() < 1) return {};
  // Everything from here on works at mask size, so the effects process the reduced picture and not
  // the full one.
  const glm::ivec2 size = coverageMaskSize(picture->width(), picture->height());
  auto surface = gfx::Surface::makeRaster(size.x, size.y);
  auto pixels = gfx::Bitmap::allocate(gfx::ImageInfo::makeN32Premul(size.x, size.y));
  if (!surface || surface->getCanvas() == nullptr || !pixels) return {};
  surface->getCanvas()->drawImageRect(picture, gfx::Rect{0.0f, 0.0f, float(picture->width()), float(picture->height())},
                                      gfx::Rect{0.0f, 0.0f, float(size.x), float(size.y)},
                                      gfx::SamplingOptions::linear());
  if (!surface->readPixels(pixels->pixmap())) return {};
  // The tables of LUT filters, each loaded once for this mask.
  std::unordered_map<std::string, render::LoadedEffectImage> tables;
  // Handed to the effects as their source of tables. It returns pointers into `tables`, which stay
  // valid as more entries are added because `unordered_map` does not move its elements; the map
  // only has to outlive the `applyBlockEffects` call. Loads that failed or are pending are kept
  // too, so a URI is asked for once.
  const db::EffectImageLookup lookupTable = [&](const std::string& uri) -> db::EffectImageLoad {
    auto found = tables.find(uri);
    if (found == tables.end()) found = tables.emplace(uri, render::loadEffectImage(services, uri)).first;
    return {found->second.status, found->second.image ? &*found->second.image : nullptr};
  };
  // Runs before the effects are applied, so that they see the LUT filters as this call leaves
  // them.
  render::identifyLutFilters(services, block);
  auto effected = db::applyBlockEffects(services, block, pixels->pixmap(), lookupTable,
                                        render::effectShaderLookup(services),
                                        render::spotColorLookup(services.getService<scene::SpotColorRegistry>()));
  if (!effected) return {};
  const auto image = gfx::Image::makeFromBitmap(std::move(*effected));
  return image ? makeAlphaCoverageMask(*image) : AlphaCoverageMask{};
}

}  // namespace qor::hittest
