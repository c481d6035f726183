// Turning a loaded resource into an image: raster formats through the
// codecs (downscaled once to the size limit, else decoded lazily on first
// use), SVG documents through the SVG module.
#pragma once

#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/gfx/image_codec.h"

namespace qor::settings {
struct QORSettings;
}
namespace qor::resource {
struct Resource;
}

namespace qor::compute {

class IImage;

// Null unless `resource` is ready and decodes. The larger side of a raster
// image is limited to `maxImageSize`, or to the smaller of it and
// `maxSize` when that is at least 1. Decoding keeps to the settings'
// "imageDecoding" budget (an image beyond it does not decode; a JPEG may
// decode at a smaller DCT scale to fit; a PNG or WebP above the limit
// decodes straight into the limit's size, image_codec.h). Failures are logged as errors through
// the registry's logger: "Image data not available.", "Failed to decode
// image.", "Failed to scale image.", "Unsupported image mime type: {}",
// "SVG data not available.", "Failed to parse SVG.".
std::shared_ptr<IImage> decodeImage(core::ServiceRegistry& services, const resource::Resource& resource,
                                    const settings::QORSettings& settings, int maxSize);

// The decode budget of the settings ("imageDecoding/..."); a side above 0
// lets formats that can decode reduced do so. Media containers that decode
// frames (GIF, animated PNG) hold their canvases and frames to it too.
gfx::DecodeLimits decodeLimits(const settings::QORSettings& settings, int maxSide);

}  // namespace qor::compute
