// Props and working components of the gradient, image, video and
// pixel-stream fill blocks.
#pragma once

#include <memory>
#include <string>

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::compute {
class IImage;
}  // namespace qor::compute

namespace qor::designblocks {

// Points as fractions of the owner's frame width and height; the colour
// stops are the fill's types::GradientBase.
struct LinearGradient : BaseDesignBlockProps {
  float startPointX = 0.5f;
  float startPointY = 0.0f;
  float endPointX = 0.5f;
  float endPointY = 1.0f;
  bool operator==(const LinearGradient&) const = default;
};

// Centre as fractions of the owner's frame; radius as a fraction of its
// shorter side.
struct RadialGradient : BaseDesignBlockProps {
  float centerPointX = 0.0f;
  float centerPointY = 0.0f;
  float radius = 1.0f;
  bool operator==(const RadialGradient&) const = default;
};

struct ImageFill : BaseDesignBlockProps {
  std::string imageFileURI;
  std::string previewFileURI;
  std::string externalReference;  // asset the picture came from (old documents)
  types::SourceSet sourceSet;
  bool operator==(const ImageFill&) const = default;
};

struct VideoFill : BaseDesignBlockProps {
  std::string fileURI;
  types::SourceSet sourceSet;
  bool operator==(const VideoFill&) const = default;
};

// Which source of a video fill is shown, which feeds its thumbnails, and
// the encoding waiting to replace the shown one. Not part of documents.
struct VideoFillSource {
  std::string currentURI;
  std::string thumbnailURI;
  std::string pendingURI;
  std::shared_ptr<compute::IImage> lastImage;  // last decoded frame
  types::SourceSet knownSourceSet;             // sourceSet as last seen
  bool hasKnownSourceSet = false;
  bool operator==(const VideoFillSource&) const = default;
};

// The fill of a block whose pixels the host streams in.
struct PixelStreamFill : BaseDesignBlockProps {
  std::shared_ptr<compute::IImage> image;  // the current image; not reflected
  types::ExifOrientation orientation = types::ExifOrientation::Up;
  bool operator==(const PixelStreamFill&) const = default;
};

// The scene renderer draws no loading or error overlay for the owner.
struct DisableBlockOverlayTag {};
// The loading overlay of the owner shows only its moving band, without the
// grey veil.
struct DontDarkenBlockWhilePendingTag {};
// The image fill still refers to a legacy asset by its externalReference.
struct NeedsLegacyImageAssetLookupTag {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::ImageFill>;
extern template class qor::ecs::Storage<qor::designblocks::VideoFill>;
extern template class qor::ecs::Storage<qor::designblocks::VideoFillSource>;
extern template class qor::ecs::Storage<qor::designblocks::PixelStreamFill>;
extern template class qor::ecs::Storage<qor::designblocks::RadialGradient>;
extern template class qor::ecs::Storage<qor::designblocks::LinearGradient>;
