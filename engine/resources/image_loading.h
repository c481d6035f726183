// Getting images by URI: from the image cache, else from the resource
// registry (starting the load), decoded once and cached under the URI.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/resources/image_decoder.h"
#include "engine/resources/reduced_pictures.h"
#include "engine/resources/resource.h"
#include "engine/resources/resource_status.h"

namespace qor::compute {

class IImage;

struct ImageLoadResult {
  // Null unless the status is ready.
  std::shared_ptr<IImage> image;
  std::string uri;
  // Ready: draw it. Pending: ask again in a later frame. Failed: the
  // reason says why (Unsupported for a blank URI, ImageDecodingFailed for
  // bytes that do not decode).
  ResourceStatus status;
};

// Empty or only whitespace.
bool isBlankUri(const std::string& uri);

// The image of `uri` now, or the status of its load. A cache hit touches
// nothing else. A ready resource is decoded (see decodeImage; `maxSize` 0
// means only the engine's limit) and cached; one that does not decode marks
// the registry's entry failed with ImageDecodingFailed, so it is not decoded
// again until the registry reloads it.
ImageLoadResult getImage(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime,
                         int maxSize = 0);

// As getImage, for a caller about to draw the image: a raster whose pixels
// decode on first use (getImage reads only its header) is decoded now, or,
// when it is large, on a thread of its own (BackgroundImageDecodes), the
// result pending until a later call finds its pixels there; and when its
// pixels do not decode (a file cut short, damaged data) it fails as bytes
// that do not decode at all: the result and the registry's entry fail with
// ImageDecodingFailed and the image leaves the cache. With a `drawn` size
// the image is the picture for that size (pictureForDrawnSize: a decode at
// a reduced scale when that keeps enough pixels); a drawing that must hold
// the picture's own pixels (a PDF page) asks for none.
ImageLoadResult getDecodedImage(core::ServiceRegistry& services, const std::string& uri,
                                resource::ResourceLifetime lifetime, DrawnSize drawn = {});

// As getImage (at the engine's size limit), except that bytes which do not
// decode leave the resource as it is, for the drawing to report: for
// questions about a picture, such as its size, that must not change what
// an archive of the scene holds.
ImageLoadResult peekImage(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime);

// Whether `uri` has a ready resource; starts no load.
bool isImageReady(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime);

// Calls `callback` once with the image of `uri`, or why there is none (the
// fetch's reason, or decodeImage's): at once for a cache hit, a blank URI
// or a finished resource, else when the load ends (during a later update of
// the resource registry).
void getImageAsync(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime,
                   std::function<void(DecodedImage)> callback);

}  // namespace qor::compute
