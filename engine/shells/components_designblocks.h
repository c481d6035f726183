// Block components and block props named by the main module's reflection
// records. Owed by the design-block model and the fill, scene and camera
// blocks: until they are built these are the plain records. Every props
// component derives from BaseDesignBlockProps, through which code that acts
// on all props components finds them.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/designblocks/components.h"
#include "engine/ecs/entity.h"
#include "engine/shells/components_assets.h"
#include "engine/shells/components_types.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::compute {
class IImage;
}  // namespace qor::compute

namespace qor::designblocks {

struct SolidColor : BaseDesignBlockProps {
  types::Color value = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  bool operator==(const SolidColor&) const = default;
};

struct LinearGradient : BaseDesignBlockProps {
  float startPointX = 0.5f;
  float startPointY = 0.0f;
  float endPointX = 0.5f;
  float endPointY = 1.0f;
  bool operator==(const LinearGradient&) const = default;
};

struct RadialGradient : BaseDesignBlockProps {
  float centerPointX = 0.0f;
  float centerPointY = 0.0f;
  float radius = 1.0f;
  bool operator==(const RadialGradient&) const = default;
};

struct ConicalGradient : BaseDesignBlockProps {
  float centerPointX = 0.0f;
  float centerPointY = 0.0f;
  bool operator==(const ConicalGradient&) const = default;
};

struct ImageFill : BaseDesignBlockProps {
  std::string imageFileURI;
  std::string previewFileURI;
  std::string externalReference;
  std::set<types::Source, types::SourceWidthCmp> sourceSet;
  bool operator==(const ImageFill&) const = default;
};

struct VideoFill : BaseDesignBlockProps {
  std::string fileURI;
  std::set<types::Source, types::SourceWidthCmp> sourceSet;
  bool operator==(const VideoFill&) const = default;
};

// The fill of a block whose pixels the host streams in.
struct PixelStreamFill : BaseDesignBlockProps {
  std::shared_ptr<compute::IImage> image;  // the current image; not reflected
  types::ExifOrientation orientation = types::ExifOrientation::Up;
  bool operator==(const PixelStreamFill&) const = default;
};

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

struct Camera : BaseDesignBlockProps {
  types::Size2 resolution{1.0f, 1.0f};
  float zoomLevel = 1.0f;
  float pixelRatio = 1.0f;
  bool operator==(const Camera&) const = default;
};

}  // namespace qor::designblocks
