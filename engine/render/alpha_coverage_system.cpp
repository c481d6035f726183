#include "engine/render/alpha_coverage_system.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/blocks/fills/fill_maths.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/gfx/scale/image.h"
#include "engine/hittest/alpha_coverage.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/render/effected_coverage.h"
#include "engine/resources/background_image_decodes.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_cache.h"
#include "engine/resources/image_decoder.h"
#include "engine/resources/raster_image.h"
#include "engine/resources/reduced_pictures.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/svg_image.h"

namespace qor::hittest {

namespace {

namespace db = designblocks;
using ecs::Entity;

constexpr std::uint32_t kCoverageWidth = 256;

// Whether an enabled effect or the blur of the block changes its alpha.
bool alphaChangedByEffects(entities::SceneEntitiesService& entities, db::DesignBlocksRegistry& types, Entity block) {
  auto& reg = entities.registry;
  if (const auto* stack = reg.tryGet<db::DesignBlockEffectsStack>(block)) {
    for (const Entity effect : stack->effects) {
      if (!reg.valid(effect) || reg.allOf<db::DisabledTag>(effect)) continue;
      const auto* type = reg.tryGet<db::DesignBlockType>(effect);
      db::IDesignBlock* effectType = type != nullptr ? types.tryGet(type->key) : nullptr;
      if (effectType != nullptr && !effectType->isNoOp(effect, entities) && effectType->affectsAlpha(effect, entities)) {
        return true;
      }
    }
  }
  const auto* blur = reg.tryGet<db::Blur>(block);
  return blur != nullptr && blur->enabled && reg.valid(blur->value);
}

// The picture of a drawn raster image whose full pixels are not decoded:
// the reduced decode a drawing made of it, or the full one a drawing or a
// job of its own decodes; where nothing decodes it yet, the reduced decode
// that a drawing of the block at its own size takes (which such a drawing
// then shares), of at least the mask's size.
std::shared_ptr<gfx::Image> drawnPicture(core::ServiceRegistry& services, const std::string& uri,
                                         const std::shared_ptr<compute::RasterImage>& raster, compute::DrawnSize shown) {
  if (raster->reduced() && raster->reduced()->image()) return raster->reduced()->image();
  const auto* background = services.getService<compute::BackgroundImageDecodes>();
  if (background != nullptr && background->isDecoding(uri)) return raster->image();
  const float longer = std::max(shown.width, shown.height);
  const float least = static_cast<float>(kCoverageWidth) / 2.0f;
  if (!(longer > 0.0f)) return raster->image();
  const float scale = std::max(1.0f, least / longer);
  const auto& settings =
      getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
  const auto picture = compute::pictureForDrawnSize(raster, {shown.width * scale, shown.height * scale}, settings);
  return picture ? picture->image() : raster->image();
}

// The picture whose alpha is sampled: the drawn image when drawing decoded
// it already or is decoding it (its reduced decode where the drawing made
// one and the full picture is not decoded: a mask has at most 256 pixels a
// side), else a decode of its own at most 256 pixels on the longer side
// (SVGs rendered at that size), which leaves the resource, its state and
// the image cache as they are. Null while the resource loads, while a
// large picture's pixels decode on a thread of their own (under the URI for
// the drawn one, the URI and "#coverage" for the system's own), or when it
// does not decode. Unless `pixelsNeeded`, an opaque picture (a JPEG, a PNG
// whose header has no alpha) comes back as it is, decoded or not: its mask
// is full without its pixels. `shown` is the size at which the block shows
// the whole picture, in design units.
std::shared_ptr<gfx::Image> coverageImage(core::ServiceRegistry& services, const std::string& uri,
                                          AlphaCoverageUpdateSystem::PictureLookups& lookups, bool pixelsNeeded,
                                          compute::DrawnSize shown) {
  if (uri.empty()) return nullptr;
  std::shared_ptr<compute::IImage> image;
  std::string decodeKey = uri;
  if (auto hit = services.get<compute::ImageCache>().get(uri); hit && *hit) image = *hit;
  if (const auto own = lookups.decoding.find(uri); !image && own != lookups.decoding.end()) {
    image = std::make_shared<compute::RasterImage>(own->second);
    decodeKey = uri + "#coverage";
  }
  if (!image) {
    const resource::Resource loaded = services.get<resource::ResourceRegistry>().getResource(
        services, uri, resource::ResourceLifetime::Referenced, false);
    if (loaded.state != resource::ResourceState::Ready) return nullptr;
    // A resource that did not decode is tried again only with other bytes.
    const auto failed = lookups.undecodable.find(uri);
    if (failed != lookups.undecodable.end() && failed->second == loaded.data.get()) return nullptr;
    const auto& settings =
        getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
    auto decoded = compute::decodeImage(services, loaded, settings, static_cast<int>(kCoverageWidth));
    if (!decoded) {
      lookups.undecodable[uri] = loaded.data.get();
      return nullptr;
    }
    image = std::move(*decoded);
    lookups.undecodable.erase(uri);
    decodeKey = uri + "#coverage";
  }
  if (image->getType() == compute::ImageType::Raster) {
    const auto raster = std::static_pointer_cast<compute::RasterImage>(image);
    std::shared_ptr<gfx::Image> picture = raster->image();
    auto* background = services.getService<compute::BackgroundImageDecodes>();
    const bool own = decodeKey != uri;
    // A JPEG, or a PNG whose header has no alpha, is opaque: its plain mask
    // needs none of its pixels (makeAlphaCoverageMask), and a drawing
    // decodes it for its own size.
    if (!pixelsNeeded && picture && picture->encodedOpaque()) return picture;
    if (!own && picture && !picture->isDecoded()) picture = drawnPicture(services, uri, raster, shown);
    if (background != nullptr && picture && !background->pixelsReady(decodeKey, picture)) {
      if (own) lookups.decoding[uri] = picture;
      return nullptr;
    }
    if (own) lookups.decoding.erase(uri);
    return picture;
  }
  if (image->getType() == compute::ImageType::SVG) {
    const auto& svg = static_cast<const compute::SVGImage&>(*image);
    const float w = svg.getWidth();
    const float h = svg.getHeight();
    const float m = std::max(w, h);
    const float scale = m > 0.0f ? std::min(static_cast<float>(kCoverageWidth) / m, 1.0f) : 1.0f;
    return svg.rasterize(std::max(1, static_cast<int>(std::lround(w * scale))),
                         std::max(1, static_cast<int>(std::lround(h * scale))));
  }
  return nullptr;
}

// The size at which the block shows its fill's whole picture, in design
// units.
compute::DrawnSize shownSize(const types::Crop& crop, const types::Size2& size) {
  const glm::vec2 shown = designblocks::displayedFillSize({size.width, size.height}, glm::mat3(1.0f), &crop);
  return {shown.x, shown.y};
}

bool sameGeometry(const HitTestAlphaCoverage& c, const types::Crop& crop, const types::Size2& size) {
  return c.crop == crop && c.frameSize == size;
}

bool allTransparent(const AlphaCoverageMask& mask) {
  return std::all_of(mask.alpha.begin(), mask.alpha.end(), [](std::uint8_t a) { return a == 0; });
}

// A block whose effects or blur change alpha: its own mask of the image
// after them, kept while the URI, the effects and the blur stay the same.
void updateEffectedCoverage(core::ServiceRegistry& services, ecs::Registry& reg, Entity block, const std::string& uri,
                            const types::Crop& crop, const types::Size2& size,
                            AlphaCoverageUpdateSystem::PictureLookups& lookups) {
  const std::uint64_t hash = effectedCoverageHash(services, block, uri);
  const auto* current = reg.tryGet<HitTestAlphaCoverage>(block);
  if (current != nullptr && current->mask && current->uri == uri && current->effectsHash == hash) {
    if (!sameGeometry(*current, crop, size)) {
      reg.replace<HitTestAlphaCoverage>(block, HitTestAlphaCoverage{current->mask, uri, crop, size, hash});
    }
    return;
  }
  const std::shared_ptr<gfx::Image> picture = coverageImage(services, uri, lookups, true, shownSize(crop, size));
  if (!picture) return;  // still loading: what the block has stays until it loads
  AlphaCoverageMask built = effectedCoverageMask(services, block, picture);
  if (built.empty() || allTransparent(built)) {
    reg.remove<HitTestAlphaCoverage>(block);
    return;
  }
  reg.emplaceOrReplace<HitTestAlphaCoverage>(
      block, HitTestAlphaCoverage{std::make_shared<const AlphaCoverageMask>(std::move(built)), uri, crop, size, hash});
}

}  // namespace

AlphaCoverageUpdateSystem::AlphaCoverageUpdateSystem() { maskCache_.max_load_factor(1.0f); }

std::string AlphaCoverageUpdateSystem::coverageUri(const types::SourceSet& sources, const std::string& imageFileURI) {
  if (sources.empty()) return imageFileURI;
  for (const types::Source& source : sources) {
    if (source.width >= kCoverageWidth) return source.uri;
  }
  return sources.rbegin()->uri;
}

void AlphaCoverageUpdateSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& types = registry.get<db::DesignBlocksRegistry>();
  auto& reg = entities.registry;
  const auto& settings = getSingletonComponent<settings::QORSettings>(registry.get<entities::MainEntitiesService>().registry);
  if (!settings.features.transparentClickThroughEnabled) {
    reg.clear<HitTestAlphaCoverage>();
    maskCache_.clear();
    return;
  }
  // Without an image fill and without a mask, every block's look finds no
  // picture and takes no mask away: no block need be looked at.
  const auto* imageFills = std::as_const(reg).findStorage<db::ImageFill>();
  const auto* masks = std::as_const(reg).findStorage<HitTestAlphaCoverage>();
  if ((imageFills == nullptr || imageFills->empty()) && (masks == nullptr || masks->empty())) {
    std::erase_if(maskCache_, [](const auto& entry) { return entry.second.expired(); });
    return;
  }
  std::vector<Entity> blocks;
  reg.view<db::DesignBlockTag, db::DesignBlockFrame, db::Fill>(ecs::exclude<db::GeneratedDesignBlockTag, db::Camera>)
      .each([&blocks](Entity e, db::DesignBlockFrame&, db::Fill&) { blocks.push_back(e); });
  for (const Entity block : blocks) {
    const Entity fill = reg.get<db::Fill>(block).value;
    const auto* image = reg.valid(fill) ? reg.tryGet<db::ImageFill>(fill) : nullptr;
    const std::string uri = image != nullptr ? coverageUri(image->sourceSet, image->imageFileURI) : std::string();
    if (uri.empty()) {
      reg.remove<HitTestAlphaCoverage>(block);
      continue;
    }
    const auto* cropComponent = reg.tryGet<types::Crop>(block);
    const types::Crop crop = cropComponent != nullptr ? *cropComponent : types::Crop{};
    const auto& dims = reg.get<db::DesignBlockFrame>(block).dimensions;
    const types::Size2 size{dims.x, dims.y};
    if (alphaChangedByEffects(entities, types, block)) {
      updateEffectedCoverage(registry, reg, block, uri, crop, size, lookups_);
      continue;
    }
    const auto* current = reg.tryGet<HitTestAlphaCoverage>(block);
    if (current != nullptr && current->mask && current->effectsHash == 0 && current->uri == uri) {
      if (!sameGeometry(*current, crop, size)) {
        reg.replace<HitTestAlphaCoverage>(block, HitTestAlphaCoverage{current->mask, uri, crop, size, 0});
      }
      continue;
    }
    if (current != nullptr && current->uri != uri) reg.remove<HitTestAlphaCoverage>(block);
    std::shared_ptr<const AlphaCoverageMask> mask;
    if (auto it = maskCache_.find(uri); it != maskCache_.end()) mask = it->second.lock();
    if (!mask) {
      const std::shared_ptr<gfx::Image> picture = coverageImage(registry, uri, lookups_, false, shownSize(crop, size));
      if (!picture) continue;  // still loading: a later run, after the load, builds it
      AlphaCoverageMask built = makeAlphaCoverageMask(*picture);
      if (built.empty()) continue;
      mask = std::make_shared<const AlphaCoverageMask>(std::move(built));
      maskCache_[uri] = mask;
    }
    if (allTransparent(*mask)) {
      reg.remove<HitTestAlphaCoverage>(block);
    } else {
      reg.emplaceOrReplace<HitTestAlphaCoverage>(block, HitTestAlphaCoverage{mask, uri, crop, size, 0});
    }
  }
  std::erase_if(maskCache_, [](const auto& entry) { return entry.second.expired(); });
}

}  // namespace qor::hittest
