// Turning a loaded resource into a media container without a service: the
// MIME type the resource loaders detected chooses Lottie, MP3, WAV,
// animated PNG or GIF. Everything else (MP4 included) is refused, so the
// video load service falls back to the MP4 demuxer.
#pragma once

#include <memory>

#include "engine/gfx/image_codec.h"
#include "engine/media/av_container.h"
#include "engine/resources/resource.h"

namespace qor::compute {

// "ASSET.RESOURCE_NOT_READY", "ASSET.RESOURCE_DATA_UNAVAILABLE",
// "ASSET.UNSUPPORTED_MIME_TYPE" or the loader's own error. GIF and animated
// PNG frames decode within `limits`.
Result<std::shared_ptr<IAVContainer>> loadWithoutService(const resource::Resource& resource,
                                                         const gfx::DecodeLimits& limits);
// The same from the file's bytes (on any thread: it touches nothing else).
Result<std::shared_ptr<IAVContainer>> loadContainerBytes(types::MimeType mimeType, const types::Data& bytes,
                                                         const gfx::DecodeLimits& limits);
// Whether files of this type are opened here; a failure then is the file's,
// not a cue to try the MP4 demuxer.
bool loadsWithoutService(types::MimeType mimeType);

}  // namespace qor::compute
