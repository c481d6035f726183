// The props of the scene block: the document-wide settings (design unit
// and resolution, page format, page arrangement, design or video mode, the
// font-size unit), the key of its type, the resolution computed with, and
// the tags of scenes read from older documents.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs/storage.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/types/component_values.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {

inline constexpr const char* kSceneTypeKey = "//velmar.qor/scene";

struct SceneProps : BaseDesignBlockProps {
  types::DesignUnit designUnit = types::DesignUnit::Pixel;
  types::FontUnit fontSizeUnit = types::FontUnit::Point;  // not reflected
  float dpi = 300.0f;
  float pixelScaleFactor = 1.0f;
  std::string pageFormatId;
  types::Size2 pageDimensions{1.0f, 1.0f};
  bool aspectRatioLock = true;
  std::vector<assets::ImageAsset> externalImageAssets;
  types::SceneLayout layout = types::SceneLayout::Free;
  bool extendedPanningArea = false;
  std::optional<types::SceneMode> mode;
  bool operator==(const SceneProps&) const = default;
};

// The resolution to compute with: `dpi` when it is a positive finite
// number, else the default 300.
inline float usableDpi(float dpi) { return std::isfinite(dpi) && dpi > 0.0f ? dpi : 300.0f; }

// Put on a scene block read from an older document; the loader's
// migrations consume them.
struct IsLegacyVideoSceneTag {};
struct NeedsBlockDurationMigrationTag {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::SceneProps>;
