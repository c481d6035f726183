// The props of the scene block: the document-wide settings (design unit
// and resolution, page format, page arrangement, design or video mode, the
// font-size unit), and the tags of scenes read from older documents.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/model/assets/image_asset.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {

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

// Put on a scene block read from an older document; the loader's
// migrations consume them.
struct IsLegacyVideoSceneTag {};
struct NeedsBlockDurationMigrationTag {};

}  // namespace qor::designblocks
