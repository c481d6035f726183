// The asset records that documents carry: an asset as a source stores it
// (AssetDefinition, with its typed payload), and the uploaded images that
// older scene documents list (ImageAsset). Plain values: every record owns
// its data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::assets {

// A spot colour with the process colour that represents it.
struct AssetSpotColor {
  std::string name;
  std::string externalReference;
  std::variant<types::RGBColor, types::CMYKColor> representation;
  bool operator==(const AssetSpotColor&) const = default;
};

using AssetColor = std::variant<types::RGBColor, types::CMYKColor, AssetSpotColor>;

struct Font {
  std::string uri;
  std::string subFamily;
  std::uint16_t weight = 400;  // 100 … 900
  std::uint8_t style = 0;      // 0 normal, 1 italic
  bool operator==(const Font&) const = default;
};

struct Typeface {
  std::string name;
  std::vector<Font> fonts;
  bool operator==(const Typeface&) const = default;
};

struct AssetFixedAspectRatio {
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const AssetFixedAspectRatio&) const = default;
};
struct AssetFreeAspectRatio {
  bool operator==(const AssetFreeAspectRatio&) const = default;
};
// The ratio follows the content.
struct AssetContentAspectRatio {
  bool operator==(const AssetContentAspectRatio&) const = default;
};
struct AssetFixedSize {
  float width = 0.0f;
  float height = 0.0f;
  types::DesignUnit designUnit = types::DesignUnit::Pixel;
  bool operator==(const AssetFixedSize&) const = default;
};

using AssetTransformPreset =
    std::variant<AssetFixedAspectRatio, AssetFreeAspectRatio, AssetContentAspectRatio, AssetFixedSize>;

// The typed content of an asset; an asset carries the members that fit its
// kind.
struct AssetPayload {
  std::optional<AssetColor> color;
  std::optional<std::vector<types::Source>> sourceSet;
  std::optional<Typeface> typeface;
  std::optional<AssetTransformPreset> transformPreset;
  bool operator==(const AssetPayload&) const = default;
};

struct AssetResultCredits {
  std::string name;
  std::string url;
  bool operator==(const AssetResultCredits&) const = default;
};

struct AssetResultLicense {
  std::string name;
  std::string url;
  bool operator==(const AssetResultLicense&) const = default;
};

struct AssetResultUTM {
  std::string source;
  std::string medium;
  bool operator==(const AssetResultUTM&) const = default;
};

// An asset with its texts in every locale.
struct AssetDefinition {
  std::string id;
  std::vector<std::string> groups;
  std::unordered_map<std::string, std::string> meta;
  AssetPayload payload;
  std::unordered_map<std::string, std::string> label;              // by locale
  std::unordered_map<std::string, std::vector<std::string>> tags;  // by locale
  AssetResultCredits credits;
  AssetResultLicense license;
  AssetResultUTM utm;
  bool operator==(const AssetDefinition&) const = default;
};

// An uploaded image that older scene documents list.
struct ImageAsset {
  std::string id;
  std::string imageFileURI;
  std::string thumbPath;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ImageAsset&) const = default;
};

}  // namespace qor::assets
