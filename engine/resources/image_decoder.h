// Turning a loaded resource into an image: raster formats through the
// codecs (decoded on first use, straight into the size limit when they are
// larger), SVG documents through the SVG module.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/gfx/codec/image_decoding.h"

namespace qor::settings {
struct QORSettings;
}
namespace qor::resource {
struct Resource;
}

namespace qor::gfx {
class Image;
}

namespace qor::compute {

class IImage;

// An image, or why the resource holds none the engine can draw (a text
// that stands inside a message: "the file is image/heic, which the engine
// does not read as an image", the codec's "Unknown image format").
using DecodedImage = std::expected<std::shared_ptr<IImage>, std::string>;

// The image of a ready resource whose header reads. The larger side of
// a raster image is limited to `maxImageSize`, or to the smaller of it and
// `maxSize` when that is at least 1. A raster image decodes its pixels on
// first use (gfx::Image), within the settings' "imageDecoding" budget (an
// image beyond it is refused here, from its header; a JPEG may decode at a
// smaller DCT scale to fit; a PNG or WebP above the limit decodes straight
// into the limit's size, image_decoding.h). Failures are logged as errors
// through the registry's logger: "Image data not available.", "Failed to
// decode image.", "Unsupported image mime type: {}", "SVG data not
// available.", "Failed to parse SVG.".
DecodedImage decodeImage(core::ServiceRegistry& services, const resource::Resource& resource,
                         const settings::QORSettings& settings, int maxSize);

// `image` with the mipmaps the settings ask for: debug levels, which show
// their level by colour; high-quality levels, resampled with the decoder's
// cubic filter (decoding a lazy image now); otherwise none, and the image
// builds box-filtered levels when a drawing first needs them.
std::shared_ptr<gfx::Image> withMipmaps(std::shared_ptr<gfx::Image> image, const settings::QORSettings& settings);

// The decode budget of the settings ("imageDecoding/..."); a side above 0
// lets formats that can decode reduced do so. Media containers that decode
// frames (GIF, animated PNG) hold their canvases and frames to it too.
gfx::DecodeLimits decodeLimits(const settings::QORSettings& settings, int maxSide);

}  // namespace qor::compute
