// Props of the legacy sticker and image blocks of older documents, and the
// marks of blocks and render blocks that still wait for a legacy asset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/designblocks/block_identity.h"
#include "engine/types/color.h"

namespace qor::designblocks {

struct LegacySticker : BaseDesignBlockProps {
  std::string imageFileURI;
  std::string previewFileURI;
  std::string externalReference;  // asset URI of documents up to version 6
  bool operator==(const LegacySticker&) const = default;
};

// One property of a legacy effect or blur, by its member name, as read from
// the document through the component's reflection data.
struct LegacyEffectProperty {
  std::string member;
  double number = 0.0;
  bool operator==(const LegacyEffectProperty&) const = default;
};

// The filter settings that old image blocks kept in themselves.
struct LegacyImageFilters {
  bool filterEnabled = true;
  struct DuoTone {
    bool enabled = false;
    float intensity = 0.0f;
    types::Color lightColor{types::ColorSpace::sRGB, {0.0f, 0.0f, 0.0f, 0.0f}, {}, 1.0f, {}};
    types::Color darkColor{types::ColorSpace::sRGB, {0.0f, 0.0f, 0.0f, 0.0f}, {}, 1.0f, {}};
    std::string externalReference;
    bool operator==(const DuoTone&) const = default;
  } duoToneFilter;
  struct Lut {
    bool enabled = false;
    std::string lutFileURI;
    std::string externalReference;
    float intensity = 0.0f;
    std::int32_t horizontalTileCount = 5;
    std::int32_t verticalTileCount = 5;
    bool operator==(const Lut&) const = default;
  } lutFilter;
  struct AdjustmentValues {
    bool enabled = true;
    // brightness, saturation, exposure, contrast, gamma, shadows, highlights,
    // whites, blacks, clarity, temperature, sharpness
    float values[12] = {};
    bool operator==(const AdjustmentValues&) const = default;
  } adjustments;
  struct Selective {
    bool enabled = true;
    float values[24] = {};  // eight hues, eight saturations, eight brightnesses
    bool operator==(const Selective&) const = default;
  } hspSelectiveAdjustments;
  // The chosen blur (0 none, 1 uniform, 2 extrude, 3 linear, 4 mirrored,
  // 5 radial) and effect (0 none, 1 … 23) with the properties read for it.
  struct Choice {
    bool enabled = true;
    std::uint32_t type = 0;
    std::vector<LegacyEffectProperty> properties;
    bool operator==(const Choice&) const = default;
  };
  Choice blur;
  float uniformBlurIntensity = 0.0f;
  Choice effect;
  bool operator==(const LegacyImageFilters&) const = default;
};

struct LegacyImage : BaseDesignBlockProps {
  std::string imageFileURI;
  std::string previewFileURI;
  std::string externalReference;  // asset URI of documents up to version 12
  LegacyImageFilters filters;
  bool operator==(const LegacyImage&) const = default;
};

struct NeedsLegacyStickerAssetLookupTag {};
struct NeedsLegacyLUTAssetLookupTag {};
struct NeedsLegacyDuoToneAssetLookupTag {};

}  // namespace qor::designblocks
