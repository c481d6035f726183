/*
 * Converts an asset's colour to the engine's form and writes it to one place on a block. A block
 * with FillColor is handled in applyColorAssetToEntity itself; for others paintFirstTarget walks a
 * fixed order of targets and stops at the first match. Fill colours are written to the separate
 * fill block that the block refers to, the other colours to the block's own components.
 */
#include "engine/assetapply/color_asset_application.h"

#include <variant>

#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_fill_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"

namespace qor::assetapply {

namespace {

using designblocks::Fill;
using designblocks::SolidColor;
using designblocks::SolidColorFillProps;

// The live fill block the block names, or null.
ecs::Entity liveFillBlock(const ecs::Registry& registry, ecs::Entity block) {
  // The reference can outlive the fill it names, so the fill is checked before use.
  const Fill* fill = registry.tryGet<Fill>(block);
  if (fill == nullptr || !registry.valid(fill->value)) return ecs::nullEntity;
  return fill->value;
}

// Paints the first target of a block without a text colour; false when it
// has none.
bool paintFirstTarget(ecs::Registry& registry, ecs::Entity block, const types::Color& color) {
  // A live fill without a colour component, such as an image, does not end the search. A block
  // with an image fill, a disabled stroke and an enabled shadow gets its shadow painted.
  if (const ecs::Entity fill = liveFillBlock(registry, block); fill != ecs::nullEntity) {
    if (registry.allOf<SolidColor>(fill)) {
      registry.patch<SolidColor>(fill, [&](SolidColor& c) { c.value = color; });
      return true;
    }
    if (registry.allOf<SolidColorFillProps>(fill)) {
      registry.patch<SolidColorFillProps>(fill, [&](SolidColorFillProps& c) { c.color = color; });
      return true;
    }
  }
  // Having the component is not enough, it must also be enabled: painting a disabled stroke would
  // report success with nothing to see. Only the colour changes, the other stroke settings stay.
  if (const auto* stroke = registry.tryGet<types::Stroke>(block); stroke != nullptr && stroke->enabled) {
    registry.patch<types::Stroke>(block, [&](types::Stroke& s) { s.color = color; });
    return true;
  }
  if (const auto* shadow = registry.tryGet<types::DropShadow>(block); shadow != nullptr && shadow->enabled) {
    registry.patch<types::DropShadow>(block, [&](types::DropShadow& s) { s.color = color; });
    return true;
  }
  if (const auto* background = registry.tryGet<types::BackgroundColor>(block);
      background != nullptr && background->enabled) {
    registry.patch<types::BackgroundColor>(block, [&](types::BackgroundColor& b) { b.color = color; });
    return true;
  }
  return false;
}

}  // namespace

types::Color toEngineColor(const assets::AssetColor& color) {
  // Starts with zero components and a tint of 1. A spot colour keeps those zeros, since it is
  // identified by its name and reference.
  types::Color out{types::ColorSpace::sRGB, {0.0f, 0.0f, 0.0f, 0.0f}, {}, 1.0f, {}};
  if (const auto* rgb = std::get_if<assets::AssetRGBColor>(&color)) {
    out.components = {rgb->r, rgb->g, rgb->b, 1.0f};
  } else if (const auto* cmyk = std::get_if<assets::AssetCMYKColor>(&color)) {
    out.colorSpace = types::ColorSpace::CMYK;
    // The four components hold c, m, y and k in this order, so the last one is black here and not
    // alpha as in the sRGB case.
    out.components = {cmyk->c, cmyk->m, cmyk->y, cmyk->k};
  } else {
    const auto& spot = std::get<assets::AssetSpotColor>(color);
    out.colorSpace = types::ColorSpace::SpotColor;
    out.spotColorName = spot.name;
    out.externalReference = spot.externalReference;
  }
  return out;
}

Result<void> applyColorAssetToEntity(entities::SceneEntitiesService& scene, const assets::FindAssetResult& asset,
                                     ecs::Entity block) {
  if (!asset.payload.color) return makeError(ErrorId::ASSET_COLOR_MISSING);
  const types::Color color = toEngineColor(*asset.payload.color);
  ecs::Registry& registry = scene.registry;
  // Text keeps its colour in FillColor and may also have a colour fill. Both are written so that
  // they agree, and the stroke, shadow and background are not considered.
  if (registry.allOf<types::FillColor>(block)) {
    registry.patch<types::FillColor>(block, [&](types::FillColor& c) { c.value = color; });
    if (const ecs::Entity fill = liveFillBlock(registry, block);
        fill != ecs::nullEntity && registry.allOf<SolidColor>(fill)) {
      registry.patch<SolidColor>(fill, [&](SolidColor& c) { c.value = color; });
    }
    return {};
  }
  if (paintFirstTarget(registry, block, color)) return {};
  // Reached only when no target matched, so the block is unchanged. The error carries the block's
  // number.
  return makeError(ErrorId::ASSET_CANNOT_APPLY_COLOR_NO_TARGET, {{"block", static_cast<std::int64_t>(block)}});
}

}  // namespace qor::assetapply
